/*
 * Supplies the sub-picture side of the shared track pane: the texts of its rows, which tracks are
 * enabled, and the edits. The base class decides when each override runs and calls them with a PGC
 * set, which is why m_pgc is used here without a check. An edit takes two steps: RunEditDialog
 * leaves the result in m_edited, and ApplyEdit then writes it to the PGC.
 */
#include "DvdGui/structure/PgcSubpictureView.h"

#include <cstdio>

#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/structure/PgcSSSelDlg.h"

namespace {

const CPgcTrackView::Kind kSubpictures = {
    "SubPicture Tracks", 1284, 32, "Streams", " not used ", {"PCSPV_B_CW0", "PCSPV_B_CW1"}, PGC_FIELD_SUBPICTURE,
    CPgcSubpictureView::ID_DISABLE, CPgcSubpictureView::ID_EDIT, CPgcSubpictureView::ID_SELECT_ALL, false};

// Stream numbers of a sub-picture control entry.
enum Mode { kNormalStream = 0, kWideStream = 1, kLetterboxStream = 2, kPanScanStream = 3 };

}  // namespace

CPgcSubpictureView::CPgcSubpictureView() : CPgcTrackView(kSubpictures) {}

std::uint32_t CPgcSubpictureView::GetRecordCount(const CAngleBlockList& list) const {
  return list.GetStreamSet().GetSubpictureCount();
}

// The range test comes first because the control entries are an array of 32.
bool CPgcSubpictureView::IsAvailable(std::uint32_t track) const {
  return track < 32 && m_pgc->Fields().subpictures[track].available != 0;
}

// Lists the streams in the order wide, letterbox, pan-scan, or the normal stream alone for 4:3.
// With streams {0, 1, 2, 3}, a video byte of 0x0C gives "1, 2, 3", and 0x0D, which forbids
// letterbox, gives "1, 3".
std::string CPgcSubpictureView::StreamsText(std::uint32_t track, const CAngleBlockList& list) const {
  const CSubpictureControl& entry = m_pgc->Fields().subpictures[track];
  const std::uint8_t video = list.GetStreamSet().m_video.m_bytes[0];
  std::vector<int> streams;
  if (((video >> 2) & 3) != 3) {
    streams.push_back(entry.streams[kNormalStream]);
  } else {
    streams.push_back(entry.streams[kWideStream]);
    if (!(video & 0x01)) streams.push_back(entry.streams[kLetterboxStream]);
    if (!(video & 0x02)) streams.push_back(entry.streams[kPanScanStream]);
  }
  std::string text;
  char number[16];
  for (int stream : streams) {
    std::snprintf(number, sizeof number, text.empty() ? "%d" : ", %d", stream);
    text += number;
  }
  return text;
}

std::string CPgcSubpictureView::InfoText(std::uint32_t track, const CAngleBlockList& list) const {
  // The record is dereferenced unchecked, so track must be below GetRecordCount; Fill keeps to
  // that and uses UndefinedInfoText for the rest.
  const CSubpictureAttr& record = *list.GetStreamSet().GetSubpicture(track);
  std::string text = " n/a";
  // The language code starts at byte 2 of the record. A negative result means it was not found and
  // " n/a" stays, though a code extension can still be appended.
  const int language = FindLanguage(record.m_bytes + 2);
  if (language >= 0) text = " " + GetLanguageName(language);
  if (record.GetCodeExtension() != 0) text += ", " + SubpictureCodeExtensionText(record.GetCodeExtension());
  return text;
}

bool CPgcSubpictureView::DisableTracks(const std::vector<std::uint32_t>& tracks) {
  return DisablePgcSubpictureTracks(*m_pgc, tracks);
}

bool CPgcSubpictureView::RunEditDialog(std::uint32_t track, const CAngleBlockList& list) {
  CPgcSSSelDlg dialog(list.GetStreamSet().m_video.m_bytes, list.GetSubpictureStreamsPresent(),
                      m_pgc->Fields().subpictures[track], this);
  if (dialog.exec() != QDialog::Accepted) return false;
  m_edited = dialog.m_entry;
  return true;
}

bool CPgcSubpictureView::ApplyEdit(std::uint32_t track) {
  return EditPgcSubpictureTrack(*m_pgc, track, m_edited);
}
