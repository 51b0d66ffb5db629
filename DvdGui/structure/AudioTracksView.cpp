/*
 * Supplies the audio side of a CTracksView pane. The constructor passes the base a fixed
 * description of the pane, and the overrides answer its questions about a track out of the
 * CStreamSet they are handed; StreamSize and NoticeValues read m_blocks instead. Copying goes
 * through g_copiedStreams, which HasCopy asks as well.
 */
#include "DvdGui/structure/AudioTracksView.h"

#include <QDialog>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DVD/edit/Clipboard.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/structure/AudioAttributesDlg.h"

namespace {

const CTracksView::Kind kAudio = {"Audio Tracks",
                                  1378,
                                  kMaxAudioStreams,
                                  {"SAV_B_CW0", "SAV_B_CW1", "SAV_B_CW2"},
                                  2,
                                  CAudioTracksView::ID_DISABLE,
                                  "Disable track in all P&GC",
                                  TrackKind::kAudio,
                                  false};

}  // namespace

CAudioTracksView::CAudioTracksView() : CTracksView(kAudio) {}

std::uint32_t CAudioTracksView::GetRecordCount(const CStreamSet& streams) const { return streams.GetAudioCount(); }

std::uint32_t CAudioTracksView::GetRecordLimit(const CStreamSet&) const { return kMaxAudioStreams; }

// Bytes 2 and 3 of the record hold the language code. For a code FindLanguage does not know the
// index is negative and the text starts with the coding; the code extension is added only when it
// is not 0.
std::string CAudioTracksView::InfoText(const CAudioAttr& record) {
  std::string text;
  const int language = FindLanguage(record.m_bytes + 2);
  if (language >= 0) text = " " + GetLanguageName(language);
  if (!text.empty()) text += ", ";
  char format[64];
  std::snprintf(format, sizeof format, " %s %u-ch", AudioFormatName(record.GetCodingMode()).c_str(),
                record.GetChannelCount());
  text += format;
  if (record.GetCodeExtension() != 0) text += ", " + AudioCodeExtensionText(record.GetCodeExtension());
  return text;
}

std::string CAudioTracksView::TrackInfo(const CStreamSet& streams, std::uint32_t track) const {
  return InfoText(*streams.GetAudio(track));
}

std::string CAudioTracksView::StreamIdText(const CStreamSet& streams, std::uint32_t track, std::uint32_t stream) const {
  return AudioStreamIdText(streams.GetAudio(track)->GetCodingMode(), static_cast<std::uint8_t>(stream));
}

// Gives the track's stream as a bit mask, so stream 3 becomes 0x8. A track out of range, one the
// PGC marks unavailable, or a stream number past the limit gives 0.
std::uint32_t CAudioTracksView::TrackStreams(const CPgc& pgc, const CStreamSet&, std::uint32_t track) const {
  if (track >= kMaxAudioStreams || !pgc.Fields().audio[track].available) return 0;
  const std::uint8_t stream = pgc.Fields().audio[track].stream;
  return stream < kMaxAudioStreams ? 1u << stream : 0;
}

std::uint64_t CAudioTracksView::StreamSize(std::uint32_t stream, bool& exact) const {
  return m_blocks->GetAudioStreamSize(static_cast<int>(stream), exact);
}

bool CAudioTracksView::RunAttributesDialog(const std::uint8_t* record, std::vector<std::uint8_t>& out) {
  std::uint8_t bytes[CAudioAttributesDlg::kRecordSize] = {};
  // Without a record the dialog starts from seven zero bytes. A cancelled dialog leaves out
  // unchanged.
  if (record) std::memcpy(bytes, record, sizeof bytes);
  CAudioAttributesDlg dialog(bytes, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  out.assign(dialog.GetRecord(), dialog.GetRecord() + CAudioAttributesDlg::kRecordSize);
  return true;
}

const std::uint8_t* CAudioTracksView::RecordBytes(const CStreamSet& streams, std::uint32_t track) const {
  return streams.GetAudio(track)->m_bytes;
}

void CAudioTracksView::Copy(const CStreamSet& streams) const { g_copiedStreams.CopyAudio(streams); }

bool CAudioTracksView::HasCopy() const { return g_copiedStreams.HasAudio(); }

void CAudioTracksView::NoticeValues(std::uint32_t track, std::uint32_t stream, CTracksViewNotify& notice) const {
  const CStreamSet* streams = m_blocks ? &m_blocks->GetStreamSet() : nullptr;
  // The PES id fills the low byte and the sub-stream id the next: 0xBD and 0x81 give 0x81BD.
  // Without blocks, or for a track past the audio count, the ids stay 0 while the track is still
  // reported.
  std::int32_t ids = 0;
  if (streams && track < streams->GetAudioCount()) {
    const std::uint8_t coding = streams->GetAudio(track)->GetCodingMode();
    const auto n = static_cast<std::uint8_t>(stream);
    ids = AudioPesStreamId(coding, n) | (AudioSubstreamId(coding, n) << 8);
  }
  notice.first = ids;
  notice.second = static_cast<std::int32_t>(track);
}
