/*
 * Gives the audio answers that CPgcTrackView asks for through its virtual methods; the pane's
 * texts and command ids reach the base class through the constructor.
 */
#pragma once
// The pane "Audio Tracks" of a PGC view: the PGC's 8 audio control entries.
#include "DVD/tree/Pgc.h"
#include "DvdGui/structure/PgcTrackView.h"

class CPgcAudioView : public CPgcTrackView {
public:
  static constexpr int ID_DISABLE = 1319;
  static constexpr int ID_EDIT = 1318;
  static constexpr int ID_SELECT_ALL = 1320;

  CPgcAudioView();

protected:
  std::uint32_t GetRecordCount(const CAngleBlockList& list) const override;
  bool IsAvailable(std::uint32_t track) const override;
  std::string StreamsText(std::uint32_t track, const CAngleBlockList& list) const override;
  std::string InfoText(std::uint32_t track, const CAngleBlockList& list) const override;
  std::string UndefinedInfoText() const override { return std::string(); }
  bool DisableTracks(const std::vector<std::uint32_t>& tracks) override;
  bool RunEditDialog(std::uint32_t track, const CAngleBlockList& list) override;
  bool ApplyEdit(std::uint32_t track) override;

private:
  // The entry accepted in RunEditDialog, held until ApplyEdit writes it; a cancelled dialog leaves
  // it as it was.
  CAudioControl m_edited;
};
