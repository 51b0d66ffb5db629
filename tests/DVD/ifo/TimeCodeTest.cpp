/*
 * Pins down the byte layouts and arithmetic of CTimeCode and of the pack clock. The time tests
 * build a value from parts, frames or 90 kHz ticks, then compare its four BCD bytes through Bytes
 * or convert it back. The Scr tests write a clock into six bytes with CPackClock and read base and
 * extension back. The tests share no state, so their order doesn't matter.
 */
#include "DVD/ifo/TimeCode.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<int> Bytes(const CTimeCode& t) {
  const std::uint8_t* b = t.GetBytes();
  return {b[0], b[1], b[2], b[3]};
}

TEST(TimeCode, SetWritesBcdAndRateBits) {
  // The top two bits of the last byte hold the rate, the rest the BCD frame: 0x40 | 0x04 gives
  // 0x44 at 25, 0xC0 | 0x29 gives 0xE9 at 29.97.
  EXPECT_EQ(Bytes(CTimeCode(1, 2, 3, 4, 25)), (std::vector<int>{0x01, 0x02, 0x03, 0x44}));
  EXPECT_EQ(Bytes(CTimeCode(1, 2, 3, 4, 30)), (std::vector<int>{0x01, 0x02, 0x03, 0xC4}));
  EXPECT_EQ(Bytes(CTimeCode(12, 34, 56, 29, 29.97)), (std::vector<int>{0x12, 0x34, 0x56, 0xE9}));
}

TEST(TimeCode, FrameRateComesFromTheTopBitsOfTheFrameByte) {
  struct Case {
    std::uint8_t frameByte;
    std::uint32_t whole;
  } cases[] = {{0x40, 25}, {0x00, 30}, {0x80, 30}, {0xC0, 30}};
  for (const Case& c : cases) {
    // One second and zero frames, so ToFrames returns the counting rate itself. Top bits 01 mean
    // 25; the other three patterns count 30.
    std::uint8_t bytes[4] = {0, 0, 1, c.frameByte};
    CTimeCode t(bytes);
    EXPECT_EQ(t.ToFrames(), c.whole) << int(c.frameByte);
    EXPECT_DOUBLE_EQ(t.GetFrameRate(), c.whole == 25 ? 25.0 : 30000.0 / 1001.0);
  }
}

TEST(TimeCode, ConversionsAt25And2997) {
  CTimeCode pal(0, 0, 1, 0, 25), ntsc(0, 0, 1, 0, 30);
  EXPECT_EQ(pal.ToFrames(), 25u);
  EXPECT_EQ(ntsc.ToFrames(), 30u);
  EXPECT_EQ(pal.ToPts(), 90000u);
  EXPECT_EQ(ntsc.ToPts(), 30u * 3003u);
  EXPECT_EQ(pal.ToSeconds(), 1u);
  EXPECT_EQ(ntsc.ToSeconds(), 1u);  // 30 frames are 1.001 s

  CTimeCode t;
  // FromPts stores the rate it is given, so the same t has 0x40 after this call and 0xC0 after the
  // next.
  t.FromPts(90000, 25);
  EXPECT_EQ(Bytes(t), (std::vector<int>{0, 0, 1, 0x40}));
  t.FromPts(90090, 29.97);  // 30 frames of 3003 ticks
  EXPECT_EQ(Bytes(t), (std::vector<int>{0, 0, 1, 0xC0}));
  t.FromPts(1800, 25);  // half a frame rounds up
  EXPECT_EQ(t.ToFrames(), 1u);
  t.FromPts(1799, 25);
  EXPECT_EQ(t.ToFrames(), 0u);

  // Exact frame counts give exact tick counts, with no extra tick, over the whole range.
  for (std::uint32_t frames : {1u, 7u, 1799u, 90000u, 8999000u}) {
    // FromFrames keeps the rate the object already has, so zero times are built first. The largest
    // count, 8999000, is 99:59:20 at 25 fps, still below the limit, and its ticks need more than
    // 32 bits.
    CTimeCode p(0, 0, 0, 0, 25), n(0, 0, 0, 0, 30);
    p.FromFrames(frames);
    n.FromFrames(frames);
    EXPECT_EQ(p.ToPts(), std::uint64_t(frames) * 3600) << frames;
    EXPECT_EQ(n.ToPts(), std::uint64_t(frames) * 3003) << frames;
    CTimeCode back;
    back.FromPts(p.ToPts(), 25);
    EXPECT_EQ(back, p);
    back.FromPts(n.ToPts(), 29.97);
    EXPECT_EQ(back, n);
  }
}

TEST(TimeCode, FromFramesOfFiveHours) {
  CTimeCode t(0, 0, 0, 0, 25);
  t.FromFrames(5u * 3600u * 25u);
  EXPECT_EQ(Bytes(t), (std::vector<int>{0x05, 0x00, 0x00, 0x40}));
  CTimeCode n(0, 0, 0, 0, 30);
  n.FromFrames(5u * 3600u * 30u + 29);
  EXPECT_EQ(Bytes(n), (std::vector<int>{0x05, 0x00, 0x00, 0xC0 | 0x29}));
}

TEST(TimeCode, UndefinedTimeTravelsAsAllOnes) {
  CTimeCode t;
  t.FromPts(0xFFFFFFFFu, 25);
  EXPECT_EQ(Bytes(t), (std::vector<int>{0x99, 0x59, 0x59, 0x40}));
  EXPECT_TRUE(t.IsUndefined());
  EXPECT_EQ(t.ToPts(), 0xFFFFFFFFu);
  t.FromPts(~std::uint64_t(0), 29.97);  // a 64-bit -1 as well
  EXPECT_TRUE(t.IsUndefined());
  // 99:59:59 alone marks the undefined time; the frame digits, here 17, make no difference.
  std::uint8_t undefinedWithFrames[4] = {0x99, 0x59, 0x59, 0x57};
  EXPECT_EQ(CTimeCode(undefinedWithFrames).ToPts(), kUndefinedPts);
}

TEST(TimeCode, LongTimesKeepValidBcd) {
  // 13.3 hours pass 32 bits of 90 kHz ticks.
  CTimeCode t(20, 0, 0, 0, 25);
  EXPECT_EQ(t.ToPts(), 20ull * 3600 * 90000);
  // More than 99 hours: the largest defined time, every nibble a decimal digit.
  CTimeCode big(0, 0, 0, 0, 25);
  // 99:59:59 is taken by the undefined time, so the clamp stops one second earlier at the last
  // frame: 24 at 25 fps, hence 0x40 | 0x24 = 0x64.
  big.FromFrames(150ull * 3600 * 25);
  EXPECT_EQ(Bytes(big), (std::vector<int>{0x99, 0x59, 0x58, 0x64}));
  EXPECT_FALSE(big.IsUndefined());
  CTimeCode add(90, 0, 0, 0, 30);
  add.Add(CTimeCode(20, 0, 0, 0, 30));
  EXPECT_EQ(Bytes(add), (std::vector<int>{0x99, 0x59, 0x58, 0xC0 | 0x29}));
  big.FromPts(200ull * 3600 * 90000, 25);
  EXPECT_EQ(Bytes(big), (std::vector<int>{0x99, 0x59, 0x58, 0x64}));
  EXPECT_EQ(CTimeCode(150, 0, 0, 0, 25).GetBytes()[0], 0x99);
}

TEST(TimeCode, AddAndSubtractInFramesOfTheChangedTime) {
  CTimeCode a(0, 0, 59, 20, 25);
  // 59 s and 20 frames are 1495 frames; 10 more make 1505, one minute and 5 frames. Taking 6 away
  // leaves 1499, or 59 s and 24 frames.
  a.Add(CTimeCode(0, 0, 0, 10, 25));
  EXPECT_EQ(Bytes(a), (std::vector<int>{0, 1, 0, 0x45}));
  a.Subtract(CTimeCode(0, 0, 0, 6, 25));
  EXPECT_EQ(Bytes(a), (std::vector<int>{0, 0, 0x59, 0x64}));
  // The other time counts in its own rate: one 30 fps second is 30 frames.
  CTimeCode b(0, 0, 2, 0, 25);
  b.Subtract(CTimeCode(0, 0, 1, 0, 30));
  EXPECT_EQ(b.ToFrames(), 20u);
  // A larger other time saturates at zero instead of wrapping.
  CTimeCode c(0, 0, 1, 0, 25);
  c.Subtract(CTimeCode(0, 0, 2, 0, 25));
  EXPECT_EQ(Bytes(c), (std::vector<int>{0, 0, 0, 0x40}));
}

TEST(TimeCode, RoundHalfUp) {
  EXPECT_EQ(RoundHalfUp(2.5), 3);
  EXPECT_EQ(RoundHalfUp(2.4999), 2);
  // Halves go towards positive infinity, not away from zero.
  EXPECT_EQ(RoundHalfUp(-2.5), -2);
  EXPECT_EQ(RoundHalfUp(0.0), 0);
}

TEST(Scr, ClockZeroAndKnownFields) {
  std::uint8_t b[6];
  CPackClock(0).WriteScr(b);
  EXPECT_EQ(std::vector<int>(b, b + 6), (std::vector<int>{0x44, 0x00, 0x04, 0x00, 0x04, 0x01}));
  EXPECT_EQ(ReadScrBase(b), 0u);
  EXPECT_EQ(ReadScrExtension(b), 0u);

  // Every base bit set and the largest extension: only the '01' prefix stays clear.
  CPackClock((0x1FFFFFFFFull) * 300 + 299).WriteScr(b);
  EXPECT_EQ(std::vector<int>(b, b + 6), (std::vector<int>{0x7F, 0xFF, 0xFF, 0xFF, 0xFE, 0x57}));
  EXPECT_EQ(ReadScrBase(b), 0x1FFFFFFFFull);
  EXPECT_EQ(ReadScrExtension(b), 299u);

  // A fixed pack header: base 0x249, extension 42, with all markers set.
  const std::uint8_t header[6] = {0x44, 0x00, 0x04, 0x12, 0x4C, 0x55};
  EXPECT_EQ(ReadScrBase(header), 0x249u);
  EXPECT_EQ(ReadScrExtension(header), 42u);
}

TEST(Scr, AdvancePacks) {
  CPackClock clock(1000);
  clock.AdvancePacks(2);
  EXPECT_EQ(clock.GetClock(), 1000u + 2 * 43886u);
}

TEST(Scr, MillionRandomClocksRoundTrip) {
  std::mt19937_64 rng(12345);
  const std::uint64_t limit = (std::uint64_t(1) << 33) * 300;  // the SCR's whole range
  std::uint8_t b[6];
  for (int i = 0; i < 1000000; ++i) {
    std::uint64_t clock = rng() % limit;
    CPackClock(clock).WriteScr(b);
    std::uint64_t base = ReadScrBase(b);
    std::uint32_t ext = ReadScrExtension(b);
    // Base is the clock divided by 300, extension the remainder. The masks check the 01 prefix and
    // the marker bits; FAIL returns, so the first bad clock ends the test.
    if (base != clock / 300 || ext != clock % 300 || (b[0] & 0xC4) != 0x44 || (b[2] & 4) == 0 || (b[4] & 4) == 0 ||
        (b[5] & 1) == 0) {
      FAIL() << "clock " << clock;
    }
  }
}

}  // namespace
