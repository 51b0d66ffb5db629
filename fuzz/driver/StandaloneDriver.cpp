// Runs a fuzz target without libFuzzer: feeds seeded random inputs of random lengths, plus any files
// named on the command line. Usage: driver [iterations] [file...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::mt19937_64 rng(0x51u);
  std::vector<std::uint8_t> buf;
  for (long i = 0; i < iterations; ++i) {
    std::size_t len = static_cast<std::size_t>(rng() % 4096);
    if (i % 4 == 0) len %= 64;
    buf.resize(len + 8);
    for (std::size_t j = 0; j < len; j += 8) {
      std::uint64_t r = rng();
      std::memcpy(buf.data() + j, &r, 8);
    }
    buf.resize(len);
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("%ld inputs ran clean\n", iterations);
  return 0;
}
