// Damages good tables and feeds them to the readers of the VMG's parental management table (PTL_MAIT), its text
// data table (TXTDT_MG), its title search table (TT_SRPT) and the parental table's project record. Readers must stay within the bytes
// they are given; a table they accept writes back and reads again to the same tables; a refusal is
// reported through the sink.
#include <cstdint>
#include <memory>
#include <vector>

#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/ifo/TextDataBlock.h"
#include "DVD/tree/VmgTitles.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "fuzz/driver/FuzzSupport.h"

using fuzzsupport::CFlagSink;
using fuzzsupport::Check;

namespace {

bool SameTable(const CParentalTable& a, const CParentalTable& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (std::uint32_t i = 0; i < a.GetCount(); ++i)
    if (a[i]->m_country != b[i]->m_country || a[i]->m_masks != b[i]->m_masks) return false;
  return true;
}

void ParentalTableForm(const std::vector<std::uint8_t>& bytes) {
  CFlagSink sink;
  CParentalTable vmg;
  COwningArray<CParentalTable> titleSets;
  const std::uint8_t* end = ReadParentalTable(bytes.data(), bytes.size(), vmg, titleSets, sink);
  Check((end != nullptr) != sink.m_error);
  if (!end) {
    Check(vmg.IsEmpty() && titleSets.IsEmpty());
    return;
  }
  Check(end >= bytes.data() && end <= bytes.data() + bytes.size());
  std::vector<const CParentalTable*> sets(titleSets.begin(), titleSets.end());
  std::vector<std::uint8_t> again(GetParentalTableSize(vmg, sets), 0);
  if (again.empty()) return;  // no countries
  Check(WriteParentalTable(again.data(), vmg, sets));
  CParentalTable vmg2;
  COwningArray<CParentalTable> titleSets2;
  Check(ReadParentalTable(again.data(), again.size(), vmg2, titleSets2, sink) != nullptr);
  // Repeated countries collapse to their first entry on writing: compare the written forms.
  std::vector<const CParentalTable*> sets2(titleSets2.begin(), titleSets2.end());
  std::vector<std::uint8_t> third(GetParentalTableSize(vmg2, sets2), 0);
  Check(WriteParentalTable(third.data(), vmg2, sets2));
  Check(third == again);
}

void TextDataForm(const std::vector<std::uint8_t>& bytes) {
  CTextDataBlock block;
  if (!block.ReadIfo(bytes.data(), bytes.size())) return;
  std::vector<std::uint8_t> out(block.GetSize(), 0);
  block.WriteIfo(out.data());
  CTextDataBlock again;
  Check(again.ReadIfo(out.data(), out.size()));
  Check(again.m_data == block.m_data);
}

void TitleSearchForm(const std::vector<std::uint8_t>& bytes) {
  CFlagSink sink;
  CVmgTitles table(nullptr);
  const bool ok = table.ReadTitleTable(sink, bytes.data(), bytes.size());
  Check(ok != sink.m_error);
  if (!ok) {
    Check(table.GetCount() == 0);
    return;
  }
  // Written back against title sets that hold every title named, the entries read the same again.
  std::vector<CTitleSetFacts> sets(256);
  for (auto& set : sets) set.titles.resize(256);
  std::vector<std::uint8_t> out(GetTitleTableSize(0, table.GetCount()), 0);
  CFlagSink writeSink;
  const bool written = table.WriteTitleTable(writeSink, out.data(), out.size(), 0, sets);
  Check(written != writeSink.m_error);
  if (!written) return;
  CVmgTitles again(nullptr);
  Check(again.ReadTitleTable(sink, out.data(), out.size()));
  Check(again.GetCount() == table.GetCount());
  for (std::uint32_t i = 0; i < table.GetCount(); ++i) Check(again.GetEntry(i) == table.GetEntry(i));
}

void RecordForm(const std::uint8_t* data, std::size_t size) {
  CFlagSink sink;
  CParentalTable table;
  CMemoryInStream in(data, size);
  const bool ok = table.Load(sink, in);
  Check(ok != sink.m_error);
  if (!ok) return;
  CMemoryOutStream out;
  Check(table.Save(out));
  CParentalTable again;
  CMemoryInStream back(out.GetBytes().data(), out.GetBytes().size());
  Check(again.Load(sink, back));
  Check(SameTable(table, again));
}

struct Material {
  std::vector<std::uint8_t> parental, textData, titleSearch, record;
};

Material* MakeMaterial() {
  auto* m = new Material;
  CParentalTable vmg;
  std::vector<CParentalTable> titleSets(2);
  const std::uint16_t countries[] = {0x5553, 0x4445, 0x4652};
  for (int i = 0; i < 3; ++i) {
    auto entry = std::make_unique<CParentalEntry>();
    entry->m_country = countries[i];
    for (std::size_t k = 0; k < 8; ++k) entry->m_masks[k] = static_cast<std::uint16_t>(0x100 * i + k);
    (i == 0 ? vmg : titleSets[static_cast<std::size_t>(i - 1)]).Add(std::move(entry));
  }
  const std::vector<const CParentalTable*> sets = {&titleSets[0], &titleSets[1]};
  m->parental.assign(GetParentalTableSize(vmg, sets), 0);
  WriteParentalTable(m->parental.data(), vmg, sets);
  m->textData.assign(64, 0x41);
  m->textData[16] = 0, m->textData[17] = 0, m->textData[18] = 0, m->textData[19] = 63;
  // Three titles: title set 1 title 1, title set 2 titles 2 and 1.
  m->titleSearch = {0, 3, 0, 0, 0, 0, 0, 43};
  for (std::uint8_t k = 0; k < 3; ++k) {
    const std::uint8_t entry[12] = {0x3C, 1, 0, 2, 0, 0, std::uint8_t(k == 0 ? 1 : 2), std::uint8_t(k == 1 ? 2 : 1), 0, 0, 0, 6};
    m->titleSearch.insert(m->titleSearch.end(), entry, entry + 12);
  }
  CMemoryOutStream out;
  vmg.Save(out);
  m->record.assign(out.GetBytes().begin(), out.GetBytes().end());
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Material* material = MakeMaterial();
  if (size < 2) return 0;
  const int form = data[0] % 4;
  const std::vector<std::uint8_t>* forms[] = {&material->parental, &material->textData, &material->titleSearch,
                                              &material->record};
  std::vector<std::uint8_t> bytes = *forms[form];
  // Each further triple overwrites one byte: 16-bit position, value. The result is an exact-size
  // copy, so a read past its end is seen.
  for (std::size_t i = 2; i + 2 < size && i < 2 + 3 * 16; i += 3)
    bytes[(data[i] | (std::size_t(data[i + 1]) << 8)) % bytes.size()] = data[i + 2];
  if (data[1] & 0x80) bytes.resize(bytes.size() * (data[1] & 0x7F) / 128);
  switch (form) {
    case 0: ParentalTableForm(bytes); break;
    case 1: TextDataForm(bytes); break;
    case 2: TitleSearchForm(bytes); break;
    default: RecordForm(bytes.data(), bytes.size()); break;
  }
  return 0;
}
