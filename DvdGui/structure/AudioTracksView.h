#pragma once
// The pane "Audio Tracks" of a domain view: the domain's audio attribute records, each
// with the stream the domain's PGCs map it to. Its selection notice carries the stream's
// identifiers (PES stream id, sub-stream id in the high byte) first, then the track.
#include "DVD/ifo/StreamAttributes.h"
#include "DvdGui/structure/TracksView.h"

class CAudioTracksView : public CTracksView {
public:
  static constexpr int ID_EDIT = 1379;
  static constexpr int ID_DISABLE = 1380;

  CAudioTracksView();

  // An audio record as the track panes describe it: language, coding and channels, code extension.
  static std::string InfoText(const CAudioAttr& record);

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
