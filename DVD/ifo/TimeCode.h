#pragma once
// DVD-Video playback times (four BCD bytes hh mm ss ff, the frame rate in the top bits of ff) and the
// system clock reference of MPEG-2 program stream pack headers.
#include <cstdint>
#include <type_traits>

// Presentation times count a 90 kHz clock.
inline constexpr std::uint64_t kPtsTicksPerSecond = 90000;
// The 90 kHz count that stands for an undefined time (99:59:59 as a time code).
constexpr std::uint32_t kUndefinedPts = 0xFFFFFFFFu;

// Nearest integer, halves rounded up (floor(value + 0.5)).
std::int64_t RoundHalfUp(double value);

// A playback time in its stored DVD-Video layout:
//   byte 0 hours (BCD), byte 1 minutes (BCD), byte 2 seconds (BCD),
//   byte 3 bits 7-6 frame rate (0x40 = 25 fps, anything else the 30-frame count at 29.97 fps),
//          bits 5-4 tens of frames, bits 3-0 units of frames.
// 99:59:59 (any frames) is the undefined time.
class CTimeCode {
public:
  CTimeCode() = default;
  // A rate of 25 gives a 25 fps time code, any other rate a 29.97 fps one.
  CTimeCode(int hours, int minutes, int seconds, int frames, double rate) { Set(hours, minutes, seconds, frames, rate); }
  explicit CTimeCode(const std::uint8_t bytes[4]) { Assign(bytes); }

  // Fields that do not fit their BCD digits are clamped (hours, minutes, seconds to 99, frames to 39).
  void Set(int hours, int minutes, int seconds, int frames, double rate);
  void Assign(const std::uint8_t bytes[4]);

  // From a 90 kHz count at the given rate (25, else 29.97). 0xFFFFFFFF (or a 64-bit -1) gives the
  // undefined time 99:59:59 with frames 0.
  void FromPts(std::uint64_t pts, double rate);
  // The 90 kHz count, TicksPerFrame a frame; kUndefinedPts for 99:59:59.
  // 64 bits, because times above about 13 hours pass 32 bits.
  std::uint64_t ToPts() const;

  bool IsPal() const { return (m_bytes[3] & 0xC0) == 0x40; }
  bool IsUndefined() const { return m_bytes[0] == 0x99 && m_bytes[1] == 0x59 && m_bytes[2] == 0x59; }
  // 25 or 30: frames counted per second.
  std::uint32_t GetWholeFrameRate() const { return WholeFrameRate(IsPal()); }
  // The frames a time code counts per second in the standard: 25 in PAL, 30 in NTSC (which plays
  // them at 29.97 fps). As the rate of Set and FromPts it picks the standard.
  static constexpr std::uint32_t WholeFrameRate(bool pal) { return pal ? 25u : 30u; }
  // 25.0 or 30000/1001.
  double GetFrameRate() const;
  // The 90 kHz ticks of one frame: 3600 at 25 fps, 3003 at 29.97.
  static constexpr std::uint64_t TicksPerFrame(bool pal) { return pal ? 3600 : 3003; }

  std::uint32_t ToFrames() const;
  // Keeps the current rate. A count beyond 99 hours gives the largest defined time,
  // 99:59:58 and the last frame of that second.
  void FromFrames(std::uint64_t count);
  std::uint32_t ToSeconds() const;

  void Add(const CTimeCode& other);
  // Stops at 00:00:00:00 when the other time is the larger one.
  void Subtract(const CTimeCode& other);

  int GetHours() const { return FromBcd(m_bytes[0]); }
  int GetMinutes() const { return FromBcd(m_bytes[1]); }
  int GetSeconds() const { return FromBcd(m_bytes[2]); }
  int GetFrames() const { return ((m_bytes[3] >> 4) & 3) * 10 + (m_bytes[3] & 0x0F); }

  const std::uint8_t* GetBytes() const { return m_bytes; }
  std::uint8_t* GetBytes() { return m_bytes; }
  bool operator==(const CTimeCode& other) const;

  // v in 0..99 (larger values are clamped to 99).
  static std::uint8_t ToBcd(int v);
  static int FromBcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

private:
  std::uint8_t RateBits() const { return IsPal() ? 0x40 : 0xC0; }
  std::uint8_t m_bytes[4] = {0, 0, 0, 0};
};

static_assert(sizeof(CTimeCode) == 4 && std::is_trivially_copyable_v<CTimeCode>, "a time code is its four bytes");

// The SCR field of a pack header: the 6 bytes after the pack start code 00 00 01 BA.
// 33-bit base in 90 kHz units.
std::uint64_t ReadScrBase(const std::uint8_t bytes[6]);
// 9-bit extension in 27 MHz units (0..299 in a valid field).
std::uint32_t ReadScrExtension(const std::uint8_t bytes[6]);

// The system clock of the packs a VOB writer outputs, in 27 MHz ticks.
class CPackClock {
public:
  // 27 MHz ticks of one 2048-byte pack at 10.08 Mbit/s (43885.7, rounded up).
  static constexpr std::uint64_t kTicksPerPack = 43886;

  CPackClock() = default;
  explicit CPackClock(std::uint64_t clock) : m_clock(clock) {}

  std::uint64_t GetClock() const { return m_clock; }
  void SetClock(std::uint64_t clock) { m_clock = clock; }

  // Writes base = clock / 300 (its low 33 bits) and extension = clock mod 300 with the '01' prefix
  // and the four marker bits.
  void WriteScr(std::uint8_t bytes[6]) const;
  void AdvancePacks(std::uint64_t n) { m_clock += n * kTicksPerPack; }

private:
  std::uint64_t m_clock = 0;
};
