/*
 * Fits the track pane of CPgcTrackView to a PGC's audio control entries. Availability and stream
 * number come from the PGC's fields, while the stream details come from the stream set of the
 * angle block list. An edit takes two calls: RunEditDialog keeps the accepted entry in m_edited
 * and ApplyEdit then writes it to the PGC, so ApplyEdit must follow a RunEditDialog that returned
 * true.
 */
#include "DvdGui/structure/PgcAudioView.h"

#include <cstdio>

#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/structure/AudioTracksView.h"
#include "DvdGui/structure/PgcASSelDlg.h"

namespace {

const CPgcTrackView::Kind kAudio = {
    "Audio Tracks", 1283, 8, "Stream", " not used", {"PCAPV_B_CW0", "PCAPV_B_CW1"}, PGC_FIELD_AUDIO,
    CPgcAudioView::ID_DISABLE, CPgcAudioView::ID_EDIT, CPgcAudioView::ID_SELECT_ALL, true};

}  // namespace

CPgcAudioView::CPgcAudioView() : CPgcTrackView(kAudio) {}

std::uint32_t CPgcAudioView::GetRecordCount(const CAngleBlockList& list) const {
  return list.GetStreamSet().GetAudioCount();
}

// The bound is tested first, so a track of 8 or more gives false without reading past the entries.
bool CPgcAudioView::IsAvailable(std::uint32_t track) const {
  return track < 8 && m_pgc->Fields().audio[track].available != 0;
}

std::string CPgcAudioView::StreamsText(std::uint32_t track, const CAngleBlockList&) const {
  char text[16];
  std::snprintf(text, sizeof text, " %d ", m_pgc->Fields().audio[track].stream);
  return text;
}

// Needs a track below GetRecordCount(list), because the record is dereferenced.
std::string CPgcAudioView::InfoText(std::uint32_t track, const CAngleBlockList& list) const {
  return CAudioTracksView::InfoText(*list.GetStreamSet().GetAudio(track));
}

bool CPgcAudioView::DisableTracks(const std::vector<std::uint32_t>& tracks) {
  return DisablePgcAudioTracks(*m_pgc, tracks);
}

bool CPgcAudioView::RunEditDialog(std::uint32_t track, const CAngleBlockList& list) {
  // A track without a record, such as track 3 when the set has 2, opens the dialog on a default
  // record.
  CAudioAttr record;
  if (track < list.GetStreamSet().GetAudioCount()) record = *list.GetStreamSet().GetAudio(track);
  std::uint8_t codings[kMaxAudioStreams] = {};
  list.GetAudioCodings(codings);
  CPgcASSelDlg dialog(record.m_bytes, codings, m_pgc->Fields().audio[track], this);
  if (dialog.exec() != QDialog::Accepted) return false;
  m_edited = dialog.m_entry;
  return true;
}

bool CPgcAudioView::ApplyEdit(std::uint32_t track) { return EditPgcAudioTrack(*m_pgc, track, m_edited); }
