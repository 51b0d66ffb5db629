#pragma once
// The pane "SubPicture Tracks" of a domain view: the domain's sub-picture attribute records, each
// with the streams of the display modes its video permits that the domain's PGCs map it to. Its
// selection notice carries the track first, then the stream.
#include "DvdGui/structure/TracksView.h"

class CSubpictureTracksView : public CTracksView {
public:
  static constexpr int ID_EDIT = 1389;
  static constexpr int ID_DISABLE = 1390;

  CSubpictureTracksView();

protected:
  std::uint32_t GetRecordCount(const CStreamSet& streams) const override;
  std::uint32_t GetRecordLimit(const CStreamSet& streams) const override;
  std::string TrackInfo(const CStreamSet& streams, std::uint32_t track) const override;
  std::string StreamIdText(const CStreamSet& streams, std::uint32_t track, std::uint32_t stream) const override;
  std::uint32_t TrackStreams(const CPgc& pgc, const CStreamSet& streams, std::uint32_t track) const override;
  std::uint64_t StreamSize(std::uint32_t stream, bool& exact) const override;
  bool RunAttributesDialog(const std::uint8_t* record, std::vector<std::uint8_t>& out) override;
  const std::uint8_t* RecordBytes(const CStreamSet& streams, std::uint32_t track) const override;
  void Copy(const CStreamSet& streams) const override;
  bool HasCopy() const override;
  void NoticeValues(std::uint32_t track, std::uint32_t stream, CTracksViewNotify& notice) const override;
};
