// Runs a fuzz target without libFuzzer: feeds any files named on the command line (a folder: every
// file in it, in name order, as a corpus of earlier findings), then seeded random inputs of random
// lengths. Usage: driver [iterations] [file or folder...]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path named(argv[i]);
    if (!std::filesystem::is_directory(named)) {
      files.push_back(named);
      continue;
    }
    std::vector<std::filesystem::path> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(named))
      if (entry.is_regular_file()) corpus.push_back(entry.path());
    std::sort(corpus.begin(), corpus.end());
    files.insert(files.end(), corpus.begin(), corpus.end());
  }
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  if (!files.empty()) std::printf("%zu named inputs ran clean\n", files.size());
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
