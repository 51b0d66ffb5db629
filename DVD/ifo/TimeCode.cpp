/*
 * Converts between BCD time codes, frame counts and 90 kHz ticks, and packs or unpacks the clock
 * field of pack headers. Frame counts are the common form: arithmetic and tick conversion go
 * through ToFrames and FromFrames. The rate bits in byte 3 decide how many frames make a second,
 * so they must be in place before either is called.
 */
#include "DVD/ifo/TimeCode.h"

#include <cmath>
#include <cstring>

std::int64_t RoundHalfUp(double value) { return static_cast<std::int64_t>(std::floor(value + 0.5)); }

// Puts the tens in the high nibble: 59 becomes 5 * 16 + 9 = 0x59.
std::uint8_t CTimeCode::ToBcd(int v) {
  if (v < 0) v = 0;
  if (v > 99) v = 99;
  return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

void CTimeCode::Set(int hours, int minutes, int seconds, int frames, double rate) {
  m_bytes[0] = ToBcd(hours);
  m_bytes[1] = ToBcd(minutes);
  m_bytes[2] = ToBcd(seconds);
  // Frames have two bits of tens: at most 39.
  if (frames > 39) frames = 39;
  std::uint8_t rateBits = rate == WholeFrameRate(true) ? 0x40 : 0xC0;
  m_bytes[3] = static_cast<std::uint8_t>(rateBits | ToBcd(frames));
}

void CTimeCode::Assign(const std::uint8_t bytes[4]) { std::memcpy(m_bytes, bytes, 4); }

bool CTimeCode::operator==(const CTimeCode& other) const { return std::memcmp(m_bytes, other.m_bytes, 4) == 0; }

double CTimeCode::GetFrameRate() const { return IsPal() ? 25.0 : 30000.0 / 1001.0; }

std::uint32_t CTimeCode::ToFrames() const {
  std::uint32_t n = GetWholeFrameRate();
  std::uint32_t seconds = (static_cast<std::uint32_t>(GetHours()) * 60 + static_cast<std::uint32_t>(GetMinutes())) * 60 +
                          static_cast<std::uint32_t>(GetSeconds());
  return seconds * n + static_cast<std::uint32_t>(GetFrames());
}

// Splits the count by the whole rate: 1799 at 30 gives 59 seconds and 29 frames.
void CTimeCode::FromFrames(std::uint64_t count) {
  const std::uint64_t n = GetWholeFrameRate();
  std::uint64_t f = count % n;
  std::uint64_t s = (count - f) / n;
  // 99:59:59 is the undefined time; the largest defined one is 99:59:58 and the last frame.
  const std::uint64_t maxSeconds = 99 * 3600 + 59 * 60 + 58;
  if (s > maxSeconds) {
    s = maxSeconds;
    f = n - 1;
  }
  std::uint8_t rateBits = RateBits();
  m_bytes[3] = static_cast<std::uint8_t>(rateBits | ToBcd(static_cast<int>(f)));
  m_bytes[2] = ToBcd(static_cast<int>(s % 60));
  m_bytes[1] = ToBcd(static_cast<int>((s / 60) % 60));
  m_bytes[0] = ToBcd(static_cast<int>(s / 3600));
}

void CTimeCode::FromPts(std::uint64_t pts, double rate) {
  m_bytes[0] = m_bytes[1] = m_bytes[2] = 0;
  // The rate must be stored first, since GetFrameRate and FromFrames below read it back from this
  // byte.
  m_bytes[3] = rate == WholeFrameRate(true) ? 0x40 : 0xC0;
  if (pts == kUndefinedPts || pts == ~std::uint64_t(0)) {
    m_bytes[0] = 0x99;
    m_bytes[1] = 0x59;
    m_bytes[2] = 0x59;
    return;
  }
  // Rounds to the nearest frame: 90000 ticks at 29.97 are 29.97 frames, stored as 30, which ToPts
  // returns as 90090.
  std::int64_t frames =
      RoundHalfUp(GetFrameRate() * static_cast<double>(pts) * (1.0 / static_cast<double>(kPtsTicksPerSecond)));
  FromFrames(frames < 0 ? 0 : static_cast<std::uint64_t>(frames));
}

std::uint64_t CTimeCode::ToPts() const {
  if (IsUndefined()) return kUndefinedPts;
  return std::uint64_t(ToFrames()) * TicksPerFrame(IsPal());
}

// Gives real playing time, not the displayed digits: 01:00:00:00 at 29.97 is 108000 frames, or
// 3604 seconds.
std::uint32_t CTimeCode::ToSeconds() const {
  return static_cast<std::uint32_t>(RoundHalfUp(static_cast<double>(ToFrames()) / GetFrameRate()));
}

// Frame counts are added without converting between rates; the result keeps this object's rate.
void CTimeCode::Add(const CTimeCode& other) {
  FromFrames(std::uint64_t(ToFrames()) + other.ToFrames());
}

void CTimeCode::Subtract(const CTimeCode& other) {
  std::uint32_t a = ToFrames();
  std::uint32_t b = other.ToFrames();
  // The comparison comes first because the unsigned difference would wrap to a huge count.
  FromFrames(a > b ? a - b : 0);
}

// Gathers the 33 bits from the top down, skipping the marker at bit 2 of bytes 0, 2 and 4.
std::uint64_t ReadScrBase(const std::uint8_t b[6]) {
  std::uint64_t base = 0;
  base |= std::uint64_t((b[0] >> 3) & 0x07) << 30;
  base |= std::uint64_t(b[0] & 0x03) << 28;
  base |= std::uint64_t(b[1]) << 20;
  base |= std::uint64_t((b[2] >> 3) & 0x1F) << 15;
  base |= std::uint64_t(b[2] & 0x03) << 13;
  base |= std::uint64_t(b[3]) << 5;
  base |= std::uint64_t((b[4] >> 3) & 0x1F);
  return base;
}

std::uint32_t ReadScrExtension(const std::uint8_t b[6]) {
  return (std::uint32_t(b[4] & 0x03) << 7) | (std::uint32_t(b[5]) >> 1);
}

// Mirrors the two readers above. A clock of 43886 gives base 146 and extension 86, so the last
// three bytes are 0x04, 0x94 and 0xAD. The mask makes the base wrap to 0 after 33 bits.
void CPackClock::WriteScr(std::uint8_t b[6]) const {
  std::uint64_t base = (m_clock / 300) & 0x1FFFFFFFFull;
  std::uint32_t ext = static_cast<std::uint32_t>(m_clock % 300);
  b[0] = static_cast<std::uint8_t>(0x40 | ((base >> 27) & 0x38) | 0x04 | ((base >> 28) & 0x03));
  b[1] = static_cast<std::uint8_t>((base >> 20) & 0xFF);
  b[2] = static_cast<std::uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
  b[3] = static_cast<std::uint8_t>((base >> 5) & 0xFF);
  b[4] = static_cast<std::uint8_t>(((base << 3) & 0xF8) | 0x04 | ((ext >> 7) & 0x03));
  b[5] = static_cast<std::uint8_t>(((ext << 1) & 0xFE) | 0x01);
}
