#pragma once
// The pane "SubPicture Tracks" of a PGC view: the PGC's 32 sub-picture control entries, with the
// streams of the display modes the domain's video permits.
#include "DVD/tree/Pgc.h"
#include "DvdGui/structure/PgcTrackView.h"

class CPgcSubpictureView : public CPgcTrackView {
public:
  static constexpr int ID_DISABLE = 1329;
  static constexpr int ID_EDIT = 1328;
  static constexpr int ID_SELECT_ALL = 1330;

  CPgcSubpictureView();

protected:
  std::uint32_t GetRecordCount(const CAngleBlockList& list) const override;
  bool IsAvailable(std::uint32_t track) const override;
  std::string StreamsText(std::uint32_t track, const CAngleBlockList& list) const override;
  std::string InfoText(std::uint32_t track, const CAngleBlockList& list) const override;
  std::string UndefinedInfoText() const override { return " n/a"; }
  bool DisableTracks(const std::vector<std::uint32_t>& tracks) override;
  bool RunEditDialog(std::uint32_t track, const CAngleBlockList& list) override;
  bool ApplyEdit(std::uint32_t track) override;

private:
  CSubpictureControl m_edited;
};
