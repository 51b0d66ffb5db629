#pragma once
// Stream attributes of a domain (video, audio, sub-picture, multichannel), the stream naming and
// numbering functions, PES packet classification and the PGC playback-mode byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "Shared/ByteOrder.h"
#include "Shared/DynArray.h"

class CMessageSink;
class CInStream;
class COutStream;

// Limits of a stream set.
inline constexpr std::uint32_t kMaxAudioStreams = 8;
inline constexpr std::uint32_t kMaxSubpictureStreams = 32;
// A menu attribute block ends where the next block of the IFO begins: room for 28 entries only.
inline constexpr std::uint32_t kMaxMenuSubpictureStreams = 28;
// What the attribute form of a menu domain (VMGM, VTSM) describes: one audio stream and one
// sub-picture stream. A set read from a disc keeps what it was read with; an edit declares no more.
inline constexpr std::uint32_t kMenuFormAudioStreams = 1;
inline constexpr std::uint32_t kMenuFormSubpictureStreams = 1;

// Layout of an IFO attribute block (offsets from the start of the block, numbers big-endian).
inline constexpr std::size_t kAttrVideoOffset = 0;
inline constexpr std::size_t kAttrAudioCountOffset = 2;
inline constexpr std::size_t kAttrAudioOffset = 4;
inline constexpr std::size_t kAttrAudioEntrySize = 8;
inline constexpr std::size_t kAttrSubpictureCountOffset = 84;
inline constexpr std::size_t kAttrSubpictureOffset = 86;
inline constexpr std::size_t kAttrSubpictureEntrySize = 6;
inline constexpr std::size_t kAttrMultichannelOffset = 280;
inline constexpr std::size_t kMultichannelBlockSize = 192;
// Bytes a block occupies: a menu block has 256 bytes of room, a title block ends after the
// multichannel block.
inline constexpr std::size_t kMenuAttributeBlockSize = 256;
inline constexpr std::size_t kTitleAttributeBlockSize = kAttrMultichannelOffset + kMultichannelBlockSize;
// Size of the attribute image in a project record.
inline constexpr std::size_t kAttributeImageSize = 768;

// Where the blocks sit inside VMGI_MAT / VTSI_MAT.
inline constexpr std::size_t kIfoMenuAttributeBlockOffset = 256;
inline constexpr std::size_t kIfoTitleAttributeBlockOffset = 512;

// The video attribute word, bytes in file order.
class CVideoAttr {
public:
  void Clear() { m_bytes[0] = m_bytes[1] = 0; }
  void ReadIfo(const std::uint8_t* p) {
    m_bytes[0] = p[0];
    m_bytes[1] = p[1];
  }
  void WriteIfo(std::uint8_t* p) const {
    p[0] = m_bytes[0];
    p[1] = m_bytes[1];
  }
  bool Equals(const CVideoAttr& o) const { return m_bytes[0] == o.m_bytes[0] && m_bytes[1] == o.m_bytes[1]; }

  // The video standard, bits 5-4 of the first byte.
  static constexpr std::uint8_t kStandardNtsc = 0;  // 525 lines
  static constexpr std::uint8_t kStandardPal = 1;   // 625 lines
  std::uint8_t GetStandard() const { return (m_bytes[0] >> 4) & 3; }
  void SetStandard(std::uint8_t s) { m_bytes[0] = static_cast<std::uint8_t>((m_bytes[0] & ~0x30) | ((s & 3) << 4)); }
  bool IsPal() const { return GetStandard() == kStandardPal; }
  void SetPal(bool pal) { SetStandard(pal ? kStandardPal : kStandardNtsc); }
  // 3 = 16:9, anything else 4:3.
  std::uint8_t GetAspectRatio() const { return (m_bytes[0] >> 2) & 3; }
  bool IsWide() const { return GetAspectRatio() == 3; }
  std::uint8_t GetDisplayConversions() const { return m_bytes[0] & 3; }
  std::uint8_t GetResolution() const { return (m_bytes[1] >> 2) & 3; }
  bool IsLetterboxed() const { return (m_bytes[1] & 0x02) != 0; }
  std::uint32_t GetWidth() const;
  // Standards other than NTSC are taken as PAL.
  std::uint32_t GetHeight() const;

  std::uint8_t m_bytes[2] = {0, 0};
};

// One audio stream attribute entry, all 8 bytes of the IFO entry.
class CAudioAttr {
public:
  static constexpr std::size_t kSize = 8;
  void Clear();
  void ReadIfo(const std::uint8_t* p);
  void WriteIfo(std::uint8_t* p) const;
  bool Equals(const CAudioAttr& o) const;

  // Bits 7-5 of byte 0 (names in AudioFormatName).
  std::uint8_t GetCodingMode() const { return m_bytes[0] >> 5; }
  std::uint32_t GetChannelCount() const { return (m_bytes[1] & 7u) + 1; }
  // Two letters, the first in the high byte.
  std::uint16_t GetLanguageCode() const { return GetBigEndian16(m_bytes + 2); }
  std::uint8_t GetCodeExtension() const { return m_bytes[5]; }

  std::uint8_t m_bytes[kSize] = {};
};

// One sub-picture stream attribute entry, held whole.
class CSubpictureAttr {
public:
  static constexpr std::size_t kSize = 6;
  void Clear();
  void ReadIfo(const std::uint8_t* p);
  void WriteIfo(std::uint8_t* p) const;
  bool Equals(const CSubpictureAttr& o) const;

  std::uint16_t GetLanguageCode() const { return GetBigEndian16(m_bytes + 2); }
  std::uint8_t GetCodeExtension() const { return m_bytes[5]; }

  std::uint8_t m_bytes[kSize] = {};
};

// Owning lists of attribute records; assignment replaces every record by copies.
class CAudioAttrArray : public COwningArray<CAudioAttr> {};
class CSubpictureAttrArray : public COwningArray<CSubpictureAttr> {};

void ClearMultichannelBlock(std::uint8_t* block);
void ReadMultichannelBlock(std::uint8_t* block, const std::uint8_t* p);
void WriteMultichannelBlock(const std::uint8_t* block, std::uint8_t* p);

// The stream attributes of one domain.
class CStreamSet : public CDvdNode {
public:
  explicit CStreamSet(CDvdNode* parent = nullptr);
  CStreamSet(const CStreamSet& source, CDvdNode* parent);
  CStreamSet(const CStreamSet& source) : CStreamSet(source, nullptr) {}
  CStreamSet& operator=(const CStreamSet& other);
  ~CStreamSet() override;

  CStreamSet* Self() override { return this; }
  const CStreamSet* SelfConst() const override { return this; }
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }

  // Deletes every audio and sub-picture record.
  void Clear();
  void RemoveAudio(std::uint32_t i);
  void RemoveSubpicture(std::uint32_t i);
  // Counts above the limit of the set (8 audio; 32 sub-pictures, 28 in a menu set) are cut to it.
  void SetAudioCount(std::uint32_t n, bool clearAll);
  void SetSubpictureCount(std::uint32_t n, bool clearAll);
  void CopyAudioFrom(const CStreamSet& other);
  // A menu set takes at most 28 of the other set's records.
  void CopySubpicturesFrom(const CStreamSet& other);
  bool Equals(const CStreamSet& other) const;

  // Reads an attribute block of blockSize bytes. False when the block is too small for its kind or
  // holds more streams than the kind allows (the set then keeps what was read before the fault).
  bool ReadIfo(const std::uint8_t* block, std::size_t blockSize, bool menu);
  // Writes the covered fields into a block of blockSize bytes (other bytes untouched). A menu set
  // writes at most 28 sub-picture entries and no multichannel block. False when the block is too small.
  bool WriteIfo(std::uint8_t* block, std::size_t blockSize) const;

  // Project record: a flag byte and the 768-byte attribute image.
  bool Load(CMessageSink& sink, CInStream& stream);
  bool Save(CMessageSink& sink, COutStream& stream) const;

  bool IsMenu() const { return m_menu != 0; }
  void SetMenu(bool menu) { m_menu = menu ? 1 : 0; }
  std::uint32_t GetSubpictureLimit() const { return m_menu ? kMaxMenuSubpictureStreams : kMaxSubpictureStreams; }
  std::uint32_t GetAudioCount() const { return m_audio.GetCount(); }
  std::uint32_t GetSubpictureCount() const { return m_subpictures.GetCount(); }
  CAudioAttr* GetAudio(std::uint32_t i) const { return m_audio[i]; }
  CSubpictureAttr* GetSubpicture(std::uint32_t i) const { return m_subpictures[i]; }

  std::uint8_t m_menu = 0;
  CVideoAttr m_video;
  CAudioAttrArray m_audio;
  CSubpictureAttrArray m_subpictures;
  std::uint8_t m_multichannel[kMultichannelBlockSize] = {};

private:
  bool ReadImage(const std::uint8_t* block, std::size_t blockSize, bool menu, std::uint32_t subpictureLimit);
};

// Flag byte of the project record: bit 0 the menu flag; bit 7 marks a record whose image holds all 8
// bytes of each audio entry. Records without bit 7 come from older versions that did not keep byte 7.
inline constexpr std::uint8_t kStreamRecordMenu = 0x01;
inline constexpr std::uint8_t kStreamRecordFullAudio = 0x80;

// Stream naming (n is the 0-based track number, c the audio coding mode).
std::string AudioFormatName(std::uint8_t c);
std::uint8_t AudioPesStreamId(std::uint8_t c, std::uint8_t n);
std::uint8_t AudioSubstreamId(std::uint8_t c, std::uint8_t n);
std::string AudioStreamIdText(std::uint8_t c, std::uint8_t n);
std::uint8_t SubpictureSubstreamId(std::uint8_t n);
std::string SubpictureStreamIdText(std::uint8_t n);
// A sub-stream id no packet carries: a preview given it shows no sub-picture.
inline constexpr std::uint8_t kNoSubpictureSubstreamId = 0xFF;
// The sub-stream id of sub-picture stream n, or kNoSubpictureSubstreamId for a number outside the
// streams (the "none" of a track pane or of the player's registers).
std::uint8_t SubpictureSubstreamIdOrNone(int n);
// True for the sub-stream id of a sub-picture stream (0x20 + n, n below kMaxSubpictureStreams).
bool IsSubpictureSubstreamId(std::int32_t id);
std::string AudioCodeExtensionText(std::uint8_t v);
std::string SubpictureCodeExtensionText(std::uint8_t v);

// Classification of one PES packet (its bytes from the 00 00 01 start code). Packets too short to
// hold what is needed are no audio / sub-picture packets.
// Audio track 0..7, or 255; *coding (optional) gets the coding mode (255 for an unknown sub-stream).
std::uint8_t AudioTrackOfPacket(const std::uint8_t* packet, std::size_t size, std::uint8_t* coding = nullptr);
// Sub-picture track 0..31, or 255.
std::uint8_t SubpictureTrackOfPacket(const std::uint8_t* packet, std::size_t size);

// The PGC playback-mode byte.
enum PlaybackModeKindValue : std::uint8_t { PLAYBACK_SEQUENTIAL = 0, PLAYBACK_SHUFFLE = 1, PLAYBACK_RANDOM = 2 };
std::uint8_t PlaybackModeKind(std::uint8_t mode);
std::uint32_t PlaybackModeProgramCount(std::uint8_t mode);
std::string PlaybackModeText(std::uint8_t mode);
std::uint8_t MakePlaybackMode(std::uint8_t kind, std::uint32_t count);
