#pragma once
// The random numbers of the simulated player: "= random" set operations and the program choice of
// random and shuffle PGCs. Tests and measurements inject a seeded generator so a run repeats.
#include <cstdint>
#include <random>

class CNavRandom {
public:
  CNavRandom() = default;
  // A generator that starts from the seed and ignores Reseed, so every run draws the same numbers.
  explicit CNavRandom(std::uint32_t seed) : m_engine(seed), m_fixed(true) {}
  virtual ~CNavRandom() = default;

  // A PGC starts playing: the player's generator starts afresh from the clock.
  virtual void Reseed();
  // Uniform in 0 .. n - 1 (0 when n is 0).
  virtual std::uint32_t Below(std::uint32_t n);

private:
  std::mt19937 m_engine{std::random_device{}()};
  bool m_fixed = false;
};
