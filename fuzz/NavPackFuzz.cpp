// NAV pack records and the small text files of menus: random bytes as a NAV pack (every accessor,
// cut, drop and relocation through a sector map made from the input), and random or mutated text for
// the button layout (.mbl), colour scheme (.mct) and colour table (.clt) readers. A reader that fails
// must leave its target unchanged; one that succeeds must give something that writes and reads back
// identical.
#include "fuzz/driver/FuzzSupport.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/SectorMap.h"
#include "DVD/vob/HighlightInfo.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/button.h"
#include "Shared/DataStream.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

// Two outer blocks, the first with groups 0 and 2, the second with group 0 alone. The links stay
// within -1 to 1, which is the range FuzzLayout allows for two buttons.
const char* kLayoutTemplate =
    "{\n   {\n      groupId=0\n      colorScheme=1\n      autoAction=0\n      command=2001000000000401\n"
    "      links={-1 1 -1 -1}\n      rect={10 20 110 70}\n   }\n"
    "   {\n      groupId=2\n      colorScheme=3\n      autoAction=1\n      command=0000000000000000\n"
    "      links={0 -1 0 1}\n      rect={5 6 7 8}\n   }\n}\n"
    "{\n   {\n      groupId=0\n      colorScheme=2\n      autoAction=0\n      command=30020000000100FF\n"
    "      links={0 -1 -1 0}\n      rect={200 20 300 70}\n   }\n}\n";
// Three rows of eight numbers, which fill the 24 bytes of the table in FuzzSchemes.
const char* kSchemesTemplate =
    "{\n   {16 32 255 0 1 2 3 4 }\n   {5 6 7 8 9 10 11 12 }\n   {13 14 15 16 17 18 19 20 }\n}\n";
const char* kClutTemplate =
    "{\n   { 16 , 128 , 128 }\n   { 235 , 128 , 128 }\n   { 81 , 90 , 240 }\n   { 145 , 54 , 34 }\n"
    "   { 41 , 110 , 240 }\n   { 210 , 146 , 16 }\n   { 170 , 166 , 16 }\n   { 106 , 202 , 222 }\n"
    "   { 16 , 128 , 128 }\n   { 16 , 128 , 128 }\n   { 16 , 128 , 128 }\n   { 16 , 128 , 128 }\n"
    "   { 16 , 128 , 128 }\n   { 16 , 128 , 128 }\n   { 16 , 128 , 128 }\n   { 16 , 128 , 128 }\n}\n";

// The template with characters replaced, inserted or removed at positions the input chooses.
std::string Mutate(const char* base, const std::uint8_t* data, std::size_t size) {
  std::string text = base;
  static const char kAlphabet[] = "{}= -0123456789ABCDEFabcdefxX\n\t,.";
  // Without a byte to set the number of changes, the template is used as it stands.
  if (size == 0) return text;
  // Few changes, so that many inputs stay readable and reach the deeper checks.
  const std::size_t changes = 1 + data[0] % 5;
  // The count byte is used up; the triples start after it.
  ++data;
  --size;
  // Each change takes three bytes. A first byte of 7 asks for 1 + 7 % 5 = 3 changes, or nine
  // bytes; a shorter input makes fewer.
  for (std::size_t i = 0; i + 2 < size && i < 3 * changes; i += 3) {
    // The extra 1 lets an insertion go at the very end and keeps the divisor above zero when the
    // text is empty. Erasing and replacing need a real character, so they test pos again.
    std::size_t pos = (std::size_t(data[i]) << 8 | data[i + 1]) % (text.size() + 1);
    char c = kAlphabet[data[i + 2] % (sizeof kAlphabet - 1)];
    // The top two bits choose the edit: 0 to 63 inserts, 64 to 127 erases, 128 and up replaces.
    // The same byte picks the character: 128 replaces with entry 128 % 33 = 29, a newline.
    switch (data[i + 2] >> 6) {
      case 0: text.insert(pos, 1, c); break;
      case 1: if (pos < text.size()) text.erase(pos, 1); break;
      default: if (pos < text.size()) text[pos] = c; break;
    }
  }
  return text;
}

// The array starts with one button, so that a failed read can be seen to have kept both the count
// and the very same object. A successful read must give values in range that survive writing and
// reading.
void FuzzLayout(const std::string& text) {
  COwningArray<CMenuButton> buttons;
  buttons.Add(new CMenuButton(nullptr));
  CMenuButton* before = buttons[0];
  CMessageSink sink;
  std::istringstream in(text);
  if (!ReadButtonLayout(in, nullptr, buttons, sink)) {
    Check(buttons.GetCount() == 1 && buttons[0] == before && sink.m_error);
    return;
  }
  const int count = static_cast<int>(buttons.GetCount());
  Check(count > 0);
  for (int i = 0; i < count; ++i) {
    const CMenuButton& b = *buttons[i];
    Check(b.GetGroupCount() >= 1 && b.GetGroupCount() <= 3);
    for (int g = 0; g < b.GetGroupCount(); ++g) {
      // A link is -1 or the index of a button in this layout, so the limit depends on how many
      // buttons were read.
      for (int d = 0; d < 4; ++d) Check(b.GetGroup(g).links[d] >= -1 && b.GetGroup(g).links[d] < count);
      Check(b.GetGroup(g).colorScheme >= 0 && b.GetGroup(g).colorScheme <= 3);
      Check(b.GetGroup(g).autoAction <= 1);
    }
  }
  std::ostringstream out;
  Check(WriteButtonLayout(buttons, out));
  COwningArray<CMenuButton> again;
  CMessageSink sink2;
  std::istringstream back(out.str());
  // The first read may warn about odd input, but the writer's own text must read back without a
  // warning.
  Check(ReadButtonLayout(back, nullptr, again, sink2) && !sink2.m_warning);
  Check(again.GetCount() == buttons.GetCount());
  for (int i = 0; i < count; ++i) {
    Check(again[i]->GetGroupCount() == buttons[i]->GetGroupCount());
    // Groups past the button's count may differ; only those in use have to match.
    for (int g = 0; g < 3; ++g) Check(again[i]->GetGroup(g) == buttons[i]->GetGroup(g) || g >= buttons[i]->GetGroupCount());
  }
}

void FuzzSchemes(const std::string& text) {
  std::uint8_t table[24];
  // The fill pattern makes a partly written table show up when the reader fails midway.
  std::memset(table, 0x5A, sizeof table);
  std::istringstream in(text);
  if (!ReadColorSchemesText(table, in)) {
    for (auto b : table) Check(b == 0x5A);
    return;
  }
  std::ostringstream out;
  Check(WriteColorSchemesText(table, out));
  std::uint8_t again[24] = {};
  std::istringstream back(out.str());
  Check(ReadColorSchemesText(again, back) && std::memcmp(again, table, 24) == 0);
}

void FuzzClut(const std::string& text) {
  CClut table{};
  // A non-zero entry lets the check after a failure notice a table that was merely cleared.
  table[5] = {0, 9, 8, 7};
  const CClut before = table;
  std::istringstream in(text);
  if (!ReadClutText(table, in)) {
    Check(table == before);
    return;
  }
  std::ostringstream out;
  Check(WriteClutText(table, out));
  CClut again{};
  std::istringstream back(out.str());
  Check(ReadClutText(again, back) && again == table);
}

void FuzzButtonRecord(const std::uint8_t* data, std::size_t size) {
  CMenuButton button(nullptr);
  CMessageSink sink;
  CMemoryInStream in(data, size);
  if (button.Load(in, sink)) {
    Check(button.GetGroupCount() >= 1 && button.GetGroupCount() <= 3);
    CMemoryOutStream out;
    button.Save(out);
    // The record has a fixed length: six bytes, then three group records, even when the button
    // uses fewer groups.
    Check(out.GetBytes().size() == 1 + 1 + 4 + 3 * CButtonGroup::kRecordSize);
  } else {
    Check(sink.m_error);
  }
}

void FuzzNavPack(const std::uint8_t* data, std::size_t size) {
  std::uint8_t sector[kSectorSize] = {};
  // Short input is padded with zeros and long input is cut to one sector. The bytes past 2048
  // serve for the sector map further down.
  std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
  (void)navpack::IsNavPack(sector);
  (void)IsVideoPack(sector);

  CPci pci;
  CDsi dsi;
  // The records are parsed whether or not the sector looks like a NAV pack, so the parsers must
  // cope with any content.
  pci.ReadFromPack(sector);
  dsi.ReadFromPack(sector);
  std::uint8_t out[kSectorSize];
  // Starting from a copy means that bytes neither record writes compare equal, so a difference
  // comes from what the two writers stored.
  std::memcpy(out, sector, sizeof out);
  pci.WriteToPack(out);
  dsi.WriteToPack(out);
  Check(std::memcmp(out, sector, sizeof out) == 0);

  // Every button entry the stored counts can name; out-of-range ones must come back null.
  CHighlightInfo& hli = pci.GetHli();
  std::uint32_t sum = 0;
  for (int k = -1; k <= 3; ++k) {
    // The stored count is arbitrary, so the loop goes one past it but stops at 65.
    for (int b = 0; b <= hli.GetButtonCount() + 1 && b <= 65; ++b) {
      if (const CButtonInfo* info = hli.GetButtonInfo(k, b)) {
        sum += info->GetStartX() + info->GetEndX() + info->GetStartY() + info->GetEndY() + info->GetColorScheme();
        for (int p = 0; p < 4; ++p) sum += info->GetLink(p);
      }
    }
    // Also called with -1 and 3, without the null test that guards the buttons.
    sum += hli.GetGroupMode(k);
  }
  for (int s = 0; s < 3; ++s) {
    for (int t = 0; t < 4; ++t) sum += GetSchemeColor(hli.GetColorTable() + 8 * s, t, s & 1);
  }
  (void)sum;
  (void)pci.GetCellElapsedTime().ToFrames();
  (void)dsi.GetCellElapsedTime().ToFrames();

  // Furthest references bound what relocation may produce only loosely; here it must simply not fail.
  (void)pci.GetFurthestAngleReference();
  (void)dsi.GetFurthestReference();
  (void)dsi.GetSeamlessAngles().GetCount();

  // A sector map made from the input's tail, positioned at the pack's own sector number.
  CSectorMap map;
  std::uint32_t first = 0;
  // Four bytes make one range, sixteen ranges at most. Ranges ascend with a gap of at least one
  // sector: bytes 0, 4, 2, 1 on an empty map give sectors 5 to 7, and the next range starts at 9
  // or later. A short input leaves the map empty, and relocation must cope with that too.
  for (std::size_t i = 2048; i + 3 < size && map.GetCount() < 16; i += 4) {
    first += 1 + ((std::uint32_t(data[i]) << 8 | data[i + 1]) & 0x3FF);
    std::uint32_t length = 1 + (data[i + 2] & 0x3F);
    map.Append({first, first + length - 1, std::uint32_t(data[i + 3] & 7)});
    first += length;
  }
  // The mask keeps the position below 65536, nearer to the ranges, which end below 17408.
  map.SeekTo(pci.GetLbn() & 0xFFFF);
  pci.RelocateAngles(map);
  dsi.Relocate(map);
  // The end-of-cell marks and the "none" values survive.
  const CVobuSearchInfo& sri = dsi.GetSearchInfo();
  // Relocation changed dsi in place, so the old entries are parsed again from the sector, which
  // has not been modified.
  CDsi original;
  original.ReadFromPack(sector);
  for (int i = 0; i < CVobuSearchInfo::kEntries; ++i) {
    if (!IsSearchEntryUsed(original.GetSearchInfo().GetEntry(i))) Check(sri.GetEntry(i) == original.GetSearchInfo().GetEntry(i));
  }
  // Bytes of the pack itself serve as arguments for the cuts and drops.
  dsi.GetSearchInfo().CutForwardAt(sector[100]);
  dsi.GetSearchInfo().CutBackwardAt(sector[101]);
  // Checked before SetEndOfCell below changes the search entries again.
  Check(dsi.GetSearchInfo().GetFurthestForward() <= sector[100]);
  dsi.DropAudioStreams(sector[102]);
  // The two bytes fill the top and bottom of the 32-bit value: 0x80 and 0x01 give 0x80000001.
  dsi.DropSubpictureStreams(std::uint32_t(sector[103]) << 24 | sector[104]);
  dsi.GetSearchInfo().SetEndOfCell();
  dsi.GetSeamlessAngles().Clear();
  Check(!dsi.GetSeamlessAngles().IsUsed());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzNavPack(data, size);
  FuzzButtonRecord(data, size);
  // The two calls above take the whole input, even an empty one; the text readers need a first
  // byte to choose between them.
  if (size == 0) return 0;
  const std::uint8_t* rest = data + 1;
  const std::size_t restSize = size - 1;
  const std::string raw(reinterpret_cast<const char*>(rest), restSize);
  // Raw text goes to all three readers, while a mutated template goes only to its own. A first
  // byte of 6 gives 2, the colour schemes, and the byte after it sets the number of changes.
  switch (data[0] % 4) {
    case 0:
      FuzzLayout(raw);
      FuzzSchemes(raw);
      FuzzClut(raw);
      break;
    case 1: FuzzLayout(Mutate(kLayoutTemplate, rest, restSize)); break;
    case 2: FuzzSchemes(Mutate(kSchemesTemplate, rest, restSize)); break;
    case 3: FuzzClut(Mutate(kClutTemplate, rest, restSize)); break;
  }
  return 0;
}
