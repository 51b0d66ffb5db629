/*
 * Supplies what the shared track list needs to show and edit sub-picture tracks: record counts and
 * limits, texts, the streams a PGC maps a track to, stream sizes, the attribute dialog and the
 * clipboard. The base class drives everything; it calls these overrides while it fills rows,
 * refreshes sizes and runs commands. The only state used here is the base's m_blocks and the
 * global g_copiedStreams.
 */
#include "DvdGui/structure/SubpictureTracksView.h"

#include <QDialog>

#include <algorithm>
#include <cstring>

#include "DVD/edit/Clipboard.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/structure/SubpictureAttributesDlg.h"

namespace {

const CTracksView::Kind kSubpictures = {"SubPicture Tracks",
                                        1388,
                                        kMaxSubpictureStreams,
                                        {"SSV_B_CW0", "SSV_B_CW1", "SSV_B_CW2"},
                                        3,
                                        CSubpictureTracksView::ID_DISABLE,
                                        "&Disable track in all PGC",
                                        TrackKind::kSubpicture,
                                        true};

}  // namespace

CSubpictureTracksView::CSubpictureTracksView() : CTracksView(kSubpictures) {}

std::uint32_t CSubpictureTracksView::GetRecordCount(const CStreamSet& streams) const {
  return streams.GetSubpictureCount();
}

// The smaller of the two bounds wins, so Add track stops at kMaxSubpictureStreams even if the
// stream set would allow more.
std::uint32_t CSubpictureTracksView::GetRecordLimit(const CStreamSet& streams) const {
  return std::min(kMaxSubpictureStreams, streams.GetSubpictureLimit());
}

// The language code lies in bytes 2 and 3 of the record. An unknown code adds no text, and the
// comma appears only when both a language and a code extension are present.
std::string CSubpictureTracksView::TrackInfo(const CStreamSet& streams, std::uint32_t track) const {
  const CSubpictureAttr& record = *streams.GetSubpicture(track);
  std::string text;
  const int language = FindLanguage(record.m_bytes + 2);
  if (language >= 0) text = " " + GetLanguageName(language);
  if (record.GetCodeExtension() != 0) {
    if (!text.empty()) text += ", ";
    text += SubpictureCodeExtensionText(record.GetCodeExtension());
  }
  return text;
}

std::string CSubpictureTracksView::StreamIdText(const CStreamSet&, std::uint32_t, std::uint32_t stream) const {
  return SubpictureStreamIdText(static_cast<std::uint8_t>(stream));
}

// Returns a mask with bit s set for each stream s that the PGC plays for this track. With video
// byte 0x0E the aspect bits are 3, bit 0 is clear and bit 1 is set, so streams[1] and streams[2]
// count; if they hold 1 and 2, the mask is 6.
std::uint32_t CSubpictureTracksView::TrackStreams(const CPgc& pgc, const CStreamSet& streams,
                                                  std::uint32_t track) const {
  // The PGC has 32 sub-picture control entries, so the index is checked before the array is read.
  if (track >= 32 || !pgc.Fields().subpictures[track].available) return 0;
  const CSubpictureControl& entry = pgc.Fields().subpictures[track];
  const std::uint8_t video = streams.m_video.m_bytes[0];
  // 0xFF marks a display mode that does not apply; it is no valid stream number, so the loop below
  // drops it.
  std::uint8_t modes[3] = {0xFF, 0xFF, 0xFF};
  // Any aspect other than 3 (16:9) has a single mode, held in the first entry. Wide video uses the
  // second entry, and the two low bits of the video byte each forbid one of the remaining modes.
  if (((video >> 2) & 3) != 3) {
    modes[0] = entry.streams[0];
  } else {
    modes[0] = entry.streams[1];
    if (!(video & 0x01)) modes[1] = entry.streams[2];
    if (!(video & 0x02)) modes[2] = entry.streams[3];
  }
  std::uint32_t mask = 0;
  for (std::uint8_t stream : modes)
    if (stream < kMaxSubpictureStreams) mask |= 1u << stream;
  return mask;
}

// Needs m_blocks to be set; RefreshSizes checks that before it asks for any size.
std::uint64_t CSubpictureTracksView::StreamSize(std::uint32_t stream, bool& exact) const {
  return m_blocks->GetSubpictureStreamSize(static_cast<int>(stream), exact);
}

// The dialog edits a local copy, all zero when there is no record to start from. After Cancel, out
// is left as it was.
bool CSubpictureTracksView::RunAttributesDialog(const std::uint8_t* record, std::vector<std::uint8_t>& out) {
  std::uint8_t bytes[CSubpictureAttributesDlg::kRecordSize] = {};
  if (record) std::memcpy(bytes, record, sizeof bytes);
  CSubpictureAttributesDlg dialog(bytes, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  out.assign(dialog.GetRecord(), dialog.GetRecord() + CSubpictureAttributesDlg::kRecordSize);
  return true;
}

const std::uint8_t* CSubpictureTracksView::RecordBytes(const CStreamSet& streams, std::uint32_t track) const {
  return streams.GetSubpicture(track)->m_bytes;
}

// The copy is global, so HasCopy answers the same for every pane of this class, whichever domain
// it shows.
void CSubpictureTracksView::Copy(const CStreamSet& streams) const { g_copiedStreams.CopySubpictures(streams); }

bool CSubpictureTracksView::HasCopy() const { return g_copiedStreams.HasSubpictures(); }

void CSubpictureTracksView::NoticeValues(std::uint32_t track, std::uint32_t stream, CTracksViewNotify& notice) const {
  notice.first = static_cast<std::int32_t>(track);
  notice.second = static_cast<std::int32_t>(stream);
}
