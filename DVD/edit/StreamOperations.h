#pragma once
// The edits of a domain's stream attributes as the views offer them: each is one undo step of the
// stream set named as the history shows it, begun and ended by a scoped change (also when the edit
// throws). An edit on a disc that is not editable (a debug run) changes nothing, makes no step and
// answers false.
#include <cstdint>
#include <vector>

class CStreamSet;
class CVideoAttr;

// "edit video attributes": the two bytes of the video attribute record.
bool EditVideoAttributes(CStreamSet& streams, const std::uint8_t bytes[2]);
// "paste video attributes": the copied record, but the PAL/NTSC bits belong to the domain's
// material: the target keeps its own. otherStandard tells whether the copy's differed.
bool PasteVideoAttributes(CStreamSet& streams, const CVideoAttr& copied, bool& otherStandard);

class CAngleBlockList;

// The two kinds of tracks a domain defines (attribute records in its stream set) and its PGCs map to
// streams (control entries).
enum class TrackKind : std::uint8_t { kAudio, kSubpicture };

// The most tracks of the kind the domain may define.
std::uint32_t GetDomainTrackLimit(const CStreamSet& streams, TrackKind kind);
// "disable audio track" / "disable subpictures track": no PGC of the domain plays the track any
// more; a step of the domain's PGCs. The domain's material is marked modified too when the streams
// its PGCs use changed.
bool DisableDomainTrack(CAngleBlockList& blocks, TrackKind kind, std::uint32_t track);
// "delete audio track(s)" / "delete subpictures track(s)": the track and every later one go from
// the domain's attributes and from its PGCs' choices; a step of the domain's PGCs. The domain's
// material is marked modified too when the streams its PGCs use changed.
bool DeleteDomainTracksFrom(CAngleBlockList& blocks, TrackKind kind, std::uint32_t track);
// "add audio track" / "add subpictures track": a track with the attribute record at the end;
// refused at the limit. A step of the stream set.
bool AddDomainTrack(CAngleBlockList& blocks, TrackKind kind, const std::vector<std::uint8_t>& record);
// "edit audio track" / "edit subpicture track": the track's attribute record; a step of the stream set.
bool EditDomainTrack(CAngleBlockList& blocks, TrackKind kind, std::uint32_t track,
                     const std::vector<std::uint8_t>& record);
// "paste audio tracks info" / "paste subpicture tracks info": the tracks of the copied stream set;
// the PGCs' choices of tracks the domain no longer defines go with them. A step of the stream set.
bool PasteDomainTracks(CAngleBlockList& blocks, TrackKind kind);
