/*
 * Draws bounded random numbers from an engine that the clock restarts unless its seed is fixed.
 */
#include "navplayer/NavRandom.h"

#include <chrono>

void CNavRandom::Reseed() {
  if (m_fixed) return;
  m_engine.seed(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

std::uint32_t CNavRandom::Below(std::uint32_t n) {
  if (n == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(m_engine);
}
