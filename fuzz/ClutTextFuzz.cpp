// Colour table text (.clt) reader: any input either fails without touching the table or gives a
// table that writes and reads back identical. The input is taken two ways: as text of its own, and
// as a recipe of a few edits to a well-formed text, so that random bytes reach deep into the reader.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "DVD/ifo/DVDTypes.h"

namespace {

void Check(const std::string& text) {
  CClut table{};
  table[3] = {1, 2, 3, 4};
  const CClut before = table;
  // Streams are reused: making one per input costs more than the read.
  static std::istringstream in;
  in.clear();
  in.str(text);
  if (!ReadClutText(table, in)) {
    if (table != before) std::abort();
    return;
  }
  for (const CClutEntry& e : table)
    if (e[0] != 0) std::abort();
  static std::ostringstream out;
  out.str(std::string());
  if (!WriteClutText(table, out)) std::abort();
  CClut again{};
  in.clear();
  in.str(out.str());
  if (!ReadClutText(again, in) || again != table) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && (data[0] == '{' || data[0] == ' ')) Check(std::string(reinterpret_cast<const char*>(data), size));

  // A well-formed text from the first 48 bytes, then up to eight edits.
  CClut table{};
  for (std::size_t i = 0; i < 48 && i < size; ++i) table[i / 3][1 + i % 3] = data[i];
  std::string text = "{\n";
  for (const CClutEntry& e : table)
    text += "   { " + std::to_string(e[1]) + " , " + std::to_string(e[2]) + " , " + std::to_string(e[3]) + " }\n";
  text += "}\n";
  static const char kPieces[] = "{},-+0123456789 \nx";
  for (std::size_t i = 48; i + 2 < size && i < 48 + 8 * 3; i += 3) {
    if (text.empty()) break;
    std::size_t pos = (std::size_t(data[i]) << 8 | data[i + 1]) % text.size();
    char piece = kPieces[data[i + 2] % (sizeof kPieces - 1)];
    switch (data[i + 2] % 3) {
      case 0: text.erase(pos, 1); break;
      case 1: text.insert(pos, 1, piece); break;
      default: text[pos] = piece; break;
    }
  }
  Check(text);
  return 0;
}
