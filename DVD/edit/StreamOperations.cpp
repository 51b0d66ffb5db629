// The stream attribute edits of the views as undo steps (StreamOperations.h).
#include "DVD/edit/StreamOperations.h"

#include <algorithm>
#include <cstring>

#include "DVD/edit/Clipboard.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/vob/AngleBlock.h"

// Changes a domain's video, audio and sub-picture attributes in its stream set, together with the
// track choices of the PGCs that rely on them. Each edit checks its conditions first and answers
// false before a scoped change opens, so a refusal leaves no undo step. The track edits share one
// path for both kinds: small helpers turn the kind into the step's name, the count, the mask of
// kept streams and the right setter. Taking tracks away also clears them in the PGCs, whereas
// adding or editing one touches the stream set alone.
bool EditVideoAttributes(CStreamSet& streams, const std::uint8_t bytes[2]) {
  if (!streams.IsEditable()) return false;
  CScopedChange change(&streams, "edit video attributes");
  streams.m_video.m_bytes[0] = bytes[0];
  streams.m_video.m_bytes[1] = bytes[1];
  streams.SetModified();
  return true;
}

// otherStandard is set before the editable check, so the caller gets the answer even when the
// paste is refused.
bool PasteVideoAttributes(CStreamSet& streams, const CVideoAttr& copied, bool& otherStandard) {
  otherStandard = copied.GetStandard() != streams.m_video.GetStandard();
  if (!streams.IsEditable()) return false;
  CScopedChange change(&streams, "paste video attributes");
  // The assignment below overwrites the whole record, so the domain's own standard is saved first
  // and put back afterwards; only the other attributes come from the copy.
  const std::uint8_t standard = streams.m_video.GetStandard();
  streams.m_video = copied;
  streams.m_video.SetStandard(standard);
  streams.SetModified();
  return true;
}

namespace {

// The undo step names for one kind of track, one per edit.
struct CTrackNames {
  const char* disable;
  const char* remove;
  const char* add;
  const char* edit;
  const char* paste;
};
constexpr CTrackNames kAudioNames{"disable audio track", "delete audio track(s)", "add audio track", "edit audio track",
                                  "paste audio tracks info"};
constexpr CTrackNames kSubpictureNames{"disable subpictures track", "delete subpictures track(s)",
                                       "add subpictures track", "edit subpicture track", "paste subpicture tracks info"};

const CTrackNames& NamesOf(TrackKind kind) { return kind == TrackKind::kAudio ? kAudioNames : kSubpictureNames; }

std::uint32_t TrackCount(const CStreamSet& streams, TrackKind kind) {
  return kind == TrackKind::kAudio ? streams.GetAudioCount() : streams.GetSubpictureCount();
}

// The streams of the kind the domain's export keeps (bit n: stream n).
std::uint32_t StreamsKept(const CAngleBlockList& blocks, TrackKind kind) {
  return kind == TrackKind::kAudio ? blocks.GetAudioStreamMask() : blocks.GetSubpictureStreamMask();
}

// Every PGC of the container (a list of PGCs or of language units) stops playing the track.
void ClearControl(CDvdNode& container, TrackKind kind, std::uint32_t track) {
  // The container arrives as a plain node; the visit finds which of the two list types it is, and
  // both offer the same clearing calls.
  VisitNode(container, [kind, track](OneOf<CLanguageUnitList, CPgcList> auto& pgcs) {
    kind == TrackKind::kAudio ? pgcs.ClearAudioControl(track) : pgcs.ClearSubpictureControl(track);
  });
}

// The track must already be defined. The copy stops at the shorter of the two sizes: a long record
// is cut off, and a short one leaves the remaining bytes as they were.
void WriteRecord(CStreamSet& streams, TrackKind kind, std::uint32_t track, const std::vector<std::uint8_t>& record) {
  if (kind == TrackKind::kAudio)
    std::memcpy(streams.GetAudio(track)->m_bytes, record.data(), std::min(record.size(), CAudioAttr::kSize));
  else
    std::memcpy(streams.GetSubpicture(track)->m_bytes, record.data(), std::min(record.size(), CSubpictureAttr::kSize));
}

}  // namespace

// For sub-pictures the stream set can lower the limit below the general maximum; for audio the
// maximum is fixed.
std::uint32_t GetDomainTrackLimit(const CStreamSet& streams, TrackKind kind) {
  return kind == TrackKind::kAudio ? kMaxAudioStreams : std::min(kMaxSubpictureStreams, streams.GetSubpictureLimit());
}

bool DisableDomainTrack(CAngleBlockList& blocks, TrackKind kind, std::uint32_t track) {
  CDvdNode* container = blocks.GetPgcContainer();
  if (!container || !blocks.IsEditable()) return false;
  // Taken before the PGCs change, as the later comparison needs the old mask.
  const std::uint32_t before = StreamsKept(blocks, kind);
  CScopedChange change(container, NamesOf(kind).disable);
  ClearControl(*container, kind, track);
  blocks.InvalidateCache();
  // A mask going from 101 to 001 in binary marks the blocks modified; if another choice still
  // keeps the stream, the mask is equal and they stay unmarked.
  if (StreamsKept(blocks, kind) != before) blocks.SetModified();
  return true;
}

// Removes the given track and every one behind it, not just one.
bool DeleteDomainTracksFrom(CAngleBlockList& blocks, TrackKind kind, std::uint32_t track) {
  CDvdNode* container = blocks.GetPgcContainer();
  CStreamSet& streams = blocks.GetStreamSet();
  if (!container || !blocks.IsEditable() || track >= TrackCount(streams, kind)) return false;
  const std::uint32_t before = StreamsKept(blocks, kind);
  CScopedChange change(container, NamesOf(kind).remove);
  // Runs from the last track down, so a removal never shifts one still to come: with 5 tracks and
  // track 2 given, it takes 4, 3, 2. Testing before the decrement lets the unsigned counter end
  // properly at track 0.
  for (std::uint32_t t = TrackCount(streams, kind); t-- > track;) {
    ClearControl(*container, kind, t);
    kind == TrackKind::kAudio ? streams.RemoveAudio(t) : streams.RemoveSubpicture(t);
  }
  // As for a disabled track: material that loses streams is written anew by an export of the
  // modified files.
  blocks.InvalidateCache();
  if (StreamsKept(blocks, kind) != before) blocks.SetModified();
  return true;
}

bool AddDomainTrack(CAngleBlockList& blocks, TrackKind kind, const std::vector<std::uint8_t>& record) {
  CStreamSet& streams = blocks.GetStreamSet();
  const std::uint32_t count = TrackCount(streams, kind);
  if (!blocks.IsEditable() || count >= GetDomainTrackLimit(streams, kind)) return false;
  CScopedChange change(&streams, NamesOf(kind).add);
  // The old count is the new track's index: with 2 tracks the count becomes 3 and the record goes
  // to track 2. The count must grow first, so that the track exists when it is written.
  kind == TrackKind::kAudio ? streams.SetAudioCount(count + 1, false) : streams.SetSubpictureCount(count + 1, false);
  WriteRecord(streams, kind, count, record);
  streams.SetModified();
  return true;
}

bool EditDomainTrack(CAngleBlockList& blocks, TrackKind kind, std::uint32_t track,
                     const std::vector<std::uint8_t>& record) {
  CStreamSet& streams = blocks.GetStreamSet();
  if (!blocks.IsEditable() || track >= TrackCount(streams, kind)) return false;
  CScopedChange change(&streams, NamesOf(kind).edit);
  WriteRecord(streams, kind, track, record);
  streams.SetModified();
  return true;
}

bool PasteDomainTracks(CAngleBlockList& blocks, TrackKind kind) {
  const bool copied = kind == TrackKind::kAudio ? g_copiedStreams.HasAudio() : g_copiedStreams.HasSubpictures();
  if (!blocks.IsEditable() || !copied) return false;
  CStreamSet& streams = blocks.GetStreamSet();
  CDvdNode* container = blocks.GetPgcContainer();
  CScopedChange change(&streams, NamesOf(kind).paste);
  // Read before the copy replaces the tracks; the loop below needs the old count.
  const std::uint32_t before = TrackCount(streams, kind);
  if (kind == TrackKind::kAudio)
    streams.CopyAudioFrom(g_copiedStreams.GetSet());
  else
    streams.CopySubpicturesFrom(g_copiedStreams.GetSet());
  // The PGCs' choices of tracks the domain no longer defines go with them.
  for (std::uint32_t t = TrackCount(streams, kind); t < before && container; ++t) ClearControl(*container, kind, t);
  blocks.InvalidateCache();
  return true;
}
