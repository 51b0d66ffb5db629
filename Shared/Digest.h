#pragma once
// A 128-bit digest of a sequence of values and byte strings: two lanes of multiply-and-rotate mixing
// over 64-bit words, each piece preceded by its length, finished with a full avalanche of both lanes.
// It tells states apart (what an export would write against what it wrote), it is no defence against
// someone who makes two inputs collide on purpose.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct CDigestValue {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const CDigestValue&) const = default;
};

class CDigest {
public:
  void AddBytes(const void* data, std::size_t count) {
    MixWord(count);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (; count >= 8; bytes += 8, count -= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes, 8);
      MixWord(word);
    }
    if (count > 0) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes, count);
      MixWord(word);
    }
  }
  template <typename T>
  void Add(T value) {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
    MixWord(static_cast<std::uint64_t>(value));
  }

  CDigestValue Value() const {
    const std::uint64_t a = Finish(m_a ^ std::rotl(m_b, 23));
    const std::uint64_t b = Finish(m_b ^ std::rotl(m_a, 41) ^ m_words);
    return {a, b};
  }

private:
  void MixWord(std::uint64_t word) {
    ++m_words;
    m_a = std::rotl(m_a ^ (word * 0x87c37b91114253d5ull), 31) * 0x4cf5ad432745937full;
    m_b = std::rotl(m_b ^ (word * 0x52dce729da3ed8cbull), 27) * 0x9e3779b97f4a7c15ull + 0x38495ab5ull;
  }
  static std::uint64_t Finish(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
  }

  std::uint64_t m_a = 0x6a09e667f3bcc908ull;
  std::uint64_t m_b = 0xbb67ae8584caa73bull;
  std::uint64_t m_words = 0;
};
