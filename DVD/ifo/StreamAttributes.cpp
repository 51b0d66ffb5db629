/*
 * Holds the stream attributes of a menu or title set (video, audio, sub-picture) and moves them
 * between memory, the IFO attribute block and the project record. The IFO and project paths share
 * one block layout: Load feeds a stored image through ReadImage, as ReadIfo does with a disc
 * block, and Save stores what WriteIfo produces. Counts are checked or clamped before entries are
 * touched, so entry offsets stay within the block. The free functions below map coding modes and
 * track numbers to PES and sub-stream ids, recover them from raw packets, and pack or unpack the
 * playback mode byte.
 */
#include "DVD/ifo/StreamAttributes.h"

#include <algorithm>
#include <cstring>

#include "DVD/node/DvdVisitor.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"

namespace {

// Private stream 1 sub-stream bases by audio coding mode.
const std::uint8_t kSubstreamBase[8] = {0x80, 0x00, 0xC0, 0xD0, 0xA0, 0x00, 0x88, 0x90};

// Payload of a PES packet: 9 header bytes plus the header data length in byte 8.
bool PayloadByte(const std::uint8_t* packet, std::size_t size, std::uint8_t* b) {
  // Byte 8 must exist before it can be read as the header data length.
  if (size < 9) return false;
  // With a header data length of 5 the payload starts at byte 14, so the packet needs at least 15
  // bytes.
  std::size_t at = 9 + std::size_t(packet[8]);
  if (at >= size) return false;
  *b = packet[at];
  return true;
}

}  // namespace

// --- Records ------------------------------------------------------------------------------------

std::uint32_t CVideoAttr::GetWidth() const {
  static const std::uint32_t kWidths[4] = {720, 704, 352, 352};
  // GetResolution must stay within 0 to 3, the bounds of this table.
  return kWidths[GetResolution()];
}

std::uint32_t CVideoAttr::GetHeight() const {
  // Any standard other than NTSC counts as 576 lines. Only resolution 3 halves the height, to 240
  // or 288; resolution 2 has the same width of 352 but keeps the full height.
  bool ntsc = GetStandard() == kStandardNtsc;
  std::uint32_t full = ntsc ? 480 : 576;
  return GetResolution() == 3 ? full / 2 : full;
}

void CAudioAttr::Clear() { std::memset(m_bytes, 0, kSize); }
// The record is kept as its stored bytes, so bits without an accessor survive a read and write
// unchanged. The caller must provide kSize bytes at p.
void CAudioAttr::ReadIfo(const std::uint8_t* p) { std::memcpy(m_bytes, p, kSize); }
void CAudioAttr::WriteIfo(std::uint8_t* p) const { std::memcpy(p, m_bytes, kSize); }
// A bytewise comparison: a difference in any stored bit, reserved ones included, makes two records
// unequal.
bool CAudioAttr::Equals(const CAudioAttr& o) const { return std::memcmp(m_bytes, o.m_bytes, kSize) == 0; }

void CSubpictureAttr::Clear() { std::memset(m_bytes, 0, kSize); }
void CSubpictureAttr::ReadIfo(const std::uint8_t* p) { std::memcpy(m_bytes, p, kSize); }
void CSubpictureAttr::WriteIfo(std::uint8_t* p) const { std::memcpy(p, m_bytes, kSize); }
bool CSubpictureAttr::Equals(const CSubpictureAttr& o) const { return std::memcmp(m_bytes, o.m_bytes, kSize) == 0; }

void ClearMultichannelBlock(std::uint8_t* block) { std::memset(block, 0, kMultichannelBlockSize); }
void ReadMultichannelBlock(std::uint8_t* block, const std::uint8_t* p) { std::memcpy(block, p, kMultichannelBlockSize); }
void WriteMultichannelBlock(const std::uint8_t* block, std::uint8_t* p) { std::memcpy(p, block, kMultichannelBlockSize); }

// --- CStreamSet ---------------------------------------------------------------------------------

CStreamSet::CStreamSet(CDvdNode* parent) : CDvdNode(NODE_STREAMS, parent) {}

CStreamSet::CStreamSet(const CStreamSet& source, CDvdNode* parent)
    : CDvdNode(source),
      m_menu(source.m_menu),
      m_video(source.m_video),
      m_audio(source.m_audio),
      m_subpictures(source.m_subpictures) {
  // Replaces whatever parent the base copy left, so that the copy belongs to the node it is
  // created for.
  m_parent = parent;
  std::memcpy(m_multichannel, source.m_multichannel, kMultichannelBlockSize);
}

CStreamSet& CStreamSet::operator=(const CStreamSet& other) {
  if (this == &other) return *this;
  m_menu = other.m_menu;
  m_audio = other.m_audio;
  std::memcpy(m_multichannel, other.m_multichannel, kMultichannelBlockSize);
  m_subpictures = other.m_subpictures;
  m_video = other.m_video;
  CDvdNode::operator=(other);
  return *this;
}

CStreamSet::~CStreamSet() = default;

bool CStreamSet::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  return visitor.Visit(CFieldRef(this), problems);
}

// Drops only the stream lists. The video record, the multichannel block and the menu flag keep
// their values, and the node is not marked modified.
void CStreamSet::Clear() {
  m_audio.Clear();
  m_subpictures.Clear();
}

void CStreamSet::RemoveAudio(std::uint32_t i) {
  // An index past the end is ignored and does not mark the node modified.
  if (i >= m_audio.GetCount()) return;
  m_audio.RemoveAt(i);
  SetModified();
}

void CStreamSet::RemoveSubpicture(std::uint32_t i) {
  if (i >= m_subpictures.GetCount()) return;
  m_subpictures.RemoveAt(i);
  SetModified();
}

namespace {
// Sets the list to n records and fills every empty slot with a default one, so that no null entry
// is left among them. It does not limit n; the callers clamp it first.
template <typename Array, typename Record>
void ResizeRecords(Array& list, std::uint32_t n, bool clearAll) {
  if (clearAll && n != 0) list.SetSize(list.GetCount(), true);
  list.SetSize(n);
  for (std::uint32_t i = 0; i < n; ++i)
    if (!list[i]) list[i] = new Record();
}
}  // namespace

// A request above kMaxAudioStreams is lowered without notice, so callers should read the count
// back. The node is marked modified even when the count stays the same.
void CStreamSet::SetAudioCount(std::uint32_t n, bool clearAll) {
  ResizeRecords<CAudioAttrArray, CAudioAttr>(m_audio, std::min(n, kMaxAudioStreams), clearAll);
  SetModified();
}

// The limit is the one of this set, so a menu set takes fewer streams than a title set.
void CStreamSet::SetSubpictureCount(std::uint32_t n, bool clearAll) {
  ResizeRecords<CSubpictureAttrArray, CSubpictureAttr>(m_subpictures, std::min(n, GetSubpictureLimit()), clearAll);
  SetModified();
}

void CStreamSet::CopyAudioFrom(const CStreamSet& other) {
  if (&other != this) {
    // The multichannel block travels with the audio list, since it describes those same streams.
    m_audio = other.m_audio;
    std::memcpy(m_multichannel, other.m_multichannel, kMultichannelBlockSize);
  }
  SetModified();
}

void CStreamSet::CopySubpicturesFrom(const CStreamSet& other) {
  if (&other != this) {
    m_subpictures = other.m_subpictures;
    // The source may be a title set and this one a menu set; streams past this set's own limit are
    // dropped from the end.
    if (m_subpictures.GetCount() > GetSubpictureLimit()) m_subpictures.SetSize(GetSubpictureLimit());
  }
  SetModified();
}

bool CStreamSet::Equals(const CStreamSet& other) const {
  if (!m_video.Equals(other.m_video)) return false;
  if (m_audio.GetCount() != other.m_audio.GetCount()) return false;
  for (std::uint32_t i = 0; i < m_audio.GetCount(); ++i) {
    const CAudioAttr* a = m_audio[i];
    const CAudioAttr* b = other.m_audio[i];
    // Two empty slots count as equal, an empty and a filled one as different; records are compared
    // only when both exist.
    if (!a || !b ? a != b : !a->Equals(*b)) return false;
  }
  if (m_subpictures.GetCount() != other.m_subpictures.GetCount()) return false;
  for (std::uint32_t i = 0; i < m_subpictures.GetCount(); ++i) {
    const CSubpictureAttr* a = m_subpictures[i];
    const CSubpictureAttr* b = other.m_subpictures[i];
    if (!a || !b ? a != b : !a->Equals(*b)) return false;
  }
  return true;
}

// The strict reader: a menu block announcing more than kMaxMenuSubpictureStreams is refused here,
// whereas Load accepts it and cuts it down.
bool CStreamSet::ReadIfo(const std::uint8_t* block, std::size_t blockSize, bool menu) {
  return ReadImage(block, blockSize, menu, menu ? kMaxMenuSubpictureStreams : kMaxSubpictureStreams);
}

// On false the set is not restored: the menu flag is already changed, the old streams are gone,
// and records read before the failing check remain.
bool CStreamSet::ReadImage(const std::uint8_t* block, std::size_t blockSize, bool menu,
                           std::uint32_t subpictureLimit) {
  m_menu = menu ? 1 : 0;
  // The loops below append, so streams of an earlier read must be gone first.
  Clear();
  if (!block || blockSize < (menu ? kMenuAttributeBlockSize : kTitleAttributeBlockSize)) return false;
  m_video.ReadIfo(block + kAttrVideoOffset);
  std::uint32_t audioCount = GetBigEndian16(block + kAttrAudioCountOffset);
  // Checked before the loop, because the count comes from the file and decides how far into the
  // block the entries are read.
  if (audioCount > kMaxAudioStreams) return false;
  for (std::uint32_t i = 0; i < audioCount; ++i) {
    auto* a = new CAudioAttr();
    a->ReadIfo(block + kAttrAudioOffset + kAttrAudioEntrySize * i);
    m_audio.Add(a);
  }
  std::uint32_t subpictureCount = GetBigEndian16(block + kAttrSubpictureCountOffset);
  // Two limits apply: the caller's decides whether the block is acceptable, the set's own then
  // decides how many entries are kept. A menu record with 32 entries passes the first in Load and
  // is shortened by the second.
  if (subpictureCount > subpictureLimit) return false;
  // A record image may carry more entries than a menu keeps (older versions allowed 32).
  subpictureCount = std::min(subpictureCount, GetSubpictureLimit());
  for (std::uint32_t i = 0; i < subpictureCount; ++i) {
    auto* s = new CSubpictureAttr();
    s->ReadIfo(block + kAttrSubpictureOffset + kAttrSubpictureEntrySize * i);
    m_subpictures.Add(s);
  }
  // A menu block is only checked for the menu size, so this block is not read from it; a menu set
  // keeps the m_multichannel it had.
  if (!menu) ReadMultichannelBlock(m_multichannel, block + kAttrMultichannelOffset);
  return true;
}

// Writes only the entries in use. Bytes of unused entries stay as they are, so the caller should
// pass a zeroed block, as Save does.
bool CStreamSet::WriteIfo(std::uint8_t* block, std::size_t blockSize) const {
  if (!block || blockSize < (m_menu ? kMenuAttributeBlockSize : kTitleAttributeBlockSize)) return false;
  m_video.WriteIfo(block + kAttrVideoOffset);
  std::uint32_t audioCount = std::min(m_audio.GetCount(), kMaxAudioStreams);
  PutBigEndian16(block + kAttrAudioCountOffset, static_cast<std::uint16_t>(audioCount));
  for (std::uint32_t i = 0; i < audioCount; ++i) {
    std::uint8_t* p = block + kAttrAudioOffset + kAttrAudioEntrySize * i;
    // An empty slot is written as zeros rather than skipped, which keeps the later streams at
    // their own numbers.
    if (m_audio[i])
      m_audio[i]->WriteIfo(p);
    else
      std::memset(p, 0, kAttrAudioEntrySize);
  }
  std::uint32_t subpictureCount = std::min(m_subpictures.GetCount(), GetSubpictureLimit());
  PutBigEndian16(block + kAttrSubpictureCountOffset, static_cast<std::uint16_t>(subpictureCount));
  for (std::uint32_t i = 0; i < subpictureCount; ++i) {
    std::uint8_t* p = block + kAttrSubpictureOffset + kAttrSubpictureEntrySize * i;
    if (m_subpictures[i])
      m_subpictures[i]->WriteIfo(p);
    else
      std::memset(p, 0, kAttrSubpictureEntrySize);
  }
  if (!m_menu) WriteMultichannelBlock(m_multichannel, block + kAttrMultichannelOffset);
  return true;
}

bool CStreamSet::Load(CMessageSink& sink, CInStream& stream) {
  std::uint8_t flags = 0;
  stream.TransferValue(flags);
  if (!stream.CheckOk(sink)) return false;
  // An unknown flag bit means a record this code cannot interpret, so it is refused before the
  // image is read.
  if ((flags & ~(kStreamRecordMenu | kStreamRecordFullAudio)) != 0) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  std::uint8_t image[kAttributeImageSize] = {};
  stream.Transfer(image, sizeof image);
  if (!stream.CheckOk(sink)) return false;
  bool menu = (flags & kStreamRecordMenu) != 0;
  // The title limit is passed even for a menu, so that older menu records still load; the surplus
  // is dropped inside and reported below.
  if (!ReadImage(image, sizeof image, menu, kMaxSubpictureStreams)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  // Older versions let a menu set hold 32 sub-picture streams, more than a menu block has room for.
  if (menu && GetBigEndian16(image + kAttrSubpictureCountOffset) > kMaxMenuSubpictureStreams)
    sink.Warning(FormatText("Menu streams: only the first %u sub-picture streams are kept",
                            static_cast<unsigned>(kMaxMenuSubpictureStreams)));
  // Older records did not hold byte 7 of the audio entries; what the image has there means nothing.
  if (!(flags & kStreamRecordFullAudio))
    for (CAudioAttr* a : m_audio)
      if (a) a->m_bytes[7] = 0;
  return true;
}

bool CStreamSet::Save(CMessageSink& sink, COutStream& stream) const {
  // The full-audio flag is set in each saved record; without it Load would clear byte 7 of the
  // audio entries.
  std::uint8_t flags = static_cast<std::uint8_t>((m_menu ? kStreamRecordMenu : 0) | kStreamRecordFullAudio);
  stream.TransferValue(flags);
  // Zeroed so that unused entries, and the parts a menu set does not write, have defined contents
  // in the record.
  std::uint8_t image[kAttributeImageSize] = {};
  WriteIfo(image, sizeof image);
  stream.Transfer(image, sizeof image);
  return true;
}

// --- Naming -------------------------------------------------------------------------------------

std::string AudioFormatName(std::uint8_t c) {
  // Codes without a name, such as 1 and 5, give an empty string.
  switch (c) {
    case 0: return "AC3";
    case 2: return "Mpeg-1";
    case 3: return "Mpeg-2ext";
    case 4: return "LPCM";
    case 6: return "DTS";
    case 7: return "SDDS";
    default: return std::string();
  }
}

std::uint8_t AudioPesStreamId(std::uint8_t c, std::uint8_t n) {
  // The MPEG formats have a PES stream id per track, while the others share private stream 1 and
  // are told apart by AudioSubstreamId. The track n is added unchecked and must be 0 to 7.
  switch (c) {
    case 2: return static_cast<std::uint8_t>(mpegps::kMpegAudioStream + n);
    case 3: return static_cast<std::uint8_t>(mpegps::kMpegAudioExtensionStream + n);
    case 0:
    case 4:
    case 6:
    case 7: return mpegps::kPrivateStream1;
    default: return 0;
  }
}

std::uint8_t AudioSubstreamId(std::uint8_t c, std::uint8_t n) {
  switch (c) {
    case 0:
    case 4:
    case 6:
    // DTS (6) track 2 gives 0x88 + 2 = 0x8A. MPEG audio has no sub-stream and takes the default,
    // 0.
    case 7: return static_cast<std::uint8_t>(kSubstreamBase[c] + n);
    default: return 0;
  }
}

std::string AudioStreamIdText(std::uint8_t c, std::uint8_t n) {
  // AC3 track 1 reads "0xBD:0x81": the private stream, then the sub-stream.
  if (c == 2 || c == 3) return FormatText("0x%02X", AudioPesStreamId(c, n));
  return FormatText("0xBD:0x%02X", AudioSubstreamId(c, n));
}

std::uint8_t SubpictureSubstreamId(std::uint8_t n) { return static_cast<std::uint8_t>(0x20 + n); }

std::string SubpictureStreamIdText(std::uint8_t n) { return FormatText("0xBD:0x%02X", SubpictureSubstreamId(n)); }

std::uint8_t SubpictureSubstreamIdOrNone(int n) {
  // The range is tested before narrowing to 8 bits; otherwise 256 would wrap to 0 and pass for the
  // first stream.
  return n >= 0 && static_cast<std::uint32_t>(n) < kMaxSubpictureStreams
             ? SubpictureSubstreamId(static_cast<std::uint8_t>(n))
             : kNoSubpictureSubstreamId;
}

bool IsSubpictureSubstreamId(std::int32_t id) {
  return id >= SubpictureSubstreamId(0) &&
         id < SubpictureSubstreamId(0) + static_cast<std::int32_t>(kMaxSubpictureStreams);
}

std::string AudioCodeExtensionText(std::uint8_t v) {
  switch (v) {
    case 0: return "not specified";
    case 1: return "normal";
    case 2: return "for visually impaired";
    case 3: return "director comments";
    case 4: return "alternate director comments";
    default: return std::string();
  }
}

std::string SubpictureCodeExtensionText(std::uint8_t v) {
  // Values without a text, such as 4, 8 and 10 to 12, give an empty string.
  switch (v) {
    case 0: return "not specified";
    case 1: return "normal";
    case 2: return "large";
    case 3: return "children";
    case 5: return "normal captions";
    case 6: return "large captions";
    case 7: return "childrens captions";
    case 9: return "forced";
    case 13: return "director comments";
    case 14: return "large director comments";
    case 15: return "director comments for children";
    default: return std::string();
  }
}

// --- Packet classification ----------------------------------------------------------------------

std::uint8_t AudioTrackOfPacket(const std::uint8_t* packet, std::size_t size, std::uint8_t* coding) {
  // 255 means no audio track. Here, and for a stream id that cannot carry audio, coding is left
  // untouched, so callers should initialise it.
  if (!packet || size < 4) return 255;
  std::uint8_t id = packet[3];
  if (id >= mpegps::kMpegAudioStream && id <= mpegps::kMpegAudioStream + 7) {
    if (coding) *coding = 2;
    return static_cast<std::uint8_t>(id - mpegps::kMpegAudioStream);
  }
  if (id >= mpegps::kMpegAudioExtensionStream && id <= mpegps::kMpegAudioExtensionStream + 7) {
    if (coding) *coding = 3;
    return static_cast<std::uint8_t>(id - mpegps::kMpegAudioExtensionStream);
  }
  if (id != mpegps::kPrivateStream1) return 255;
  std::uint8_t b = 0;
  // A private stream packet that ends before its payload cannot be classified; unlike the returns
  // above, this one also sets coding to 255.
  if (!PayloadByte(packet, size, &b)) {
    if (coding) *coding = 255;
    return 255;
  }
  std::uint8_t c;
  // The upper five bits name the format and the lower three the track: 0x8A gives 0x88, DTS, and
  // track 2. Sub-picture ids (0x20 to 0x3F) match no case and end in the default.
  switch (b & 0xF8) {
    case 0x80: c = 0; break;
    case 0x88: c = 6; break;
    case 0x90: c = 7; break;
    case 0xA0: c = 4; break;
    default:
      if (coding) *coding = 255;
      return 255;
  }
  if (coding) *coding = c;
  return b & 7;
}

std::uint8_t SubpictureTrackOfPacket(const std::uint8_t* packet, std::size_t size) {
  if (!packet || size < 4 || packet[3] != mpegps::kPrivateStream1) return 255;
  std::uint8_t b = 0;
  if (!PayloadByte(packet, size, &b)) return 255;
  // Sub-stream 0x25 is track 5. The result stays within 0 to 31 and so cannot be mistaken for 255.
  if (b >= 0x20 && b <= 0x3F) return b & 0x1F;
  return 255;
}

// --- Playback mode ------------------------------------------------------------------------------

std::uint8_t PlaybackModeKind(std::uint8_t mode) {
  if (mode == 0) return PLAYBACK_SEQUENTIAL;
  return (mode & 0x80) ? PLAYBACK_SHUFFLE : PLAYBACK_RANDOM;
}

std::uint32_t PlaybackModeProgramCount(std::uint8_t mode) {
  if (mode == 0) return 0;
  // The low seven bits hold the count less one: 0x83 is a shuffle of 4 programs.
  return (mode & 0x7Fu) + 1;
}

std::string PlaybackModeText(std::uint8_t mode) {
  if (mode == 0) return "sequential";
  return FormatText("%s - %d programs", (mode & 0x80) ? "shuffle" : "random",
                    static_cast<int>(PlaybackModeProgramCount(mode)));
}

std::uint8_t MakePlaybackMode(std::uint8_t kind, std::uint32_t count) {
  if (kind == PLAYBACK_SEQUENTIAL) return 0;
  // A random mode with one program would be stored as 0, which reads back as sequential; two is
  // the smallest count that keeps its kind.
  if (count < 2) count = 2;
  // Seven bits hold counts up to 128, which callers must not exceed. Shuffle with 4 programs
  // becomes 3, then 0x83 with the top bit.
  std::uint8_t mode = static_cast<std::uint8_t>((count - 1) & 0x7F);
  if (kind == PLAYBACK_SHUFFLE) mode |= 0x80;
  return mode;
}
