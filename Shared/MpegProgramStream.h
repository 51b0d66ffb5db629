#pragma once
// MPEG-2 program streams as DVD VOBs carry them: 2048-byte packs, each a pack header and one or more
// PES packets. A start code is the three bytes 00 00 01 followed by the code byte named here; a PES
// packet's code is its stream id, followed by a 16-bit big-endian length of the rest of the packet.
#include <cstddef>
#include <cstdint>

#include "Shared/ByteOrder.h"

namespace mpegps {

// Codes that follow 00 00 01 in the pack layer.
constexpr std::uint8_t kPackStartCode = 0xBA;
constexpr std::uint8_t kSystemHeaderStartCode = 0xBB;
constexpr std::uint8_t kProgramEndCode = 0xB9;
// Codes from the system header's up are stream ids of PES packets; lower codes are not packets.
constexpr std::uint8_t kFirstPacketStreamId = kSystemHeaderStartCode;
// Stream ids of PES packets.
constexpr std::uint8_t kPrivateStream1 = 0xBD;  // audio other than MPEG, sub-pictures
constexpr std::uint8_t kPaddingStream = 0xBE;
constexpr std::uint8_t kPrivateStream2 = 0xBF;  // the PCI and DSI packets of a NAV pack
constexpr std::uint8_t kMpegAudioStream = 0xC0;  // MPEG-1 audio 0xC0..0xC7
constexpr std::uint8_t kMpegAudioExtensionStream = 0xD0;  // MPEG-2 extension audio 0xD0..0xD7
constexpr std::uint8_t kVideoStream = 0xE0;     // the one video stream of a DVD
constexpr std::uint8_t kLastVideoStream = 0xEF;
// Codes inside the video elementary stream.
constexpr std::uint8_t kPictureStartCode = 0x00;
constexpr std::uint8_t kFirstSliceStartCode = 0x01;
constexpr std::uint8_t kLastSliceStartCode = 0xAF;
constexpr std::uint8_t kUserDataStartCode = 0xB2;
constexpr std::uint8_t kSequenceHeaderCode = 0xB3;
constexpr std::uint8_t kExtensionStartCode = 0xB5;
constexpr std::uint8_t kSequenceEndCode = 0xB7;
constexpr std::uint8_t kGroupStartCode = 0xB8;

// The pack header: start code, SCR, mux rate, then three bits of stuffing count in byte 13.
constexpr std::size_t kPackHeaderSize = 14;
// A PES packet's start code, stream id and length.
constexpr std::size_t kPacketHeaderSize = 6;

// A start code as the 32-bit word 00 00 01 code, as a bit reader sees it.
constexpr std::uint32_t StartCodeWord(std::uint8_t code) { return 0x100u | code; }

// True when p holds 00 00 01 code (four bytes are read).
inline bool IsStartCode(const std::uint8_t* p, std::uint8_t code) {
  return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code;
}
// True when p holds the 00 00 01 prefix of any start code (three bytes are read).
inline bool HasStartCodePrefix(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// Where the first packet of a pack starts: after the header and its stuffing bytes (at most 7, so
// always within the first 22 bytes of the pack).
inline std::size_t FirstPacketOffset(const std::uint8_t* pack) { return kPackHeaderSize + (pack[13] & 7); }

// The length field of the PES packet at p: the bytes that follow the six-byte packet header.
inline std::size_t PacketLength(const std::uint8_t* p) { return GetBigEndian16(p + 4); }

}  // namespace mpegps
