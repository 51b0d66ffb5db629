// The title set's project record.
#include "DVD/node/NodeArray.h"
#include "DVD/tree/Vts.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"

// Record: version, flags, category (host order), title blocks, titles, title PGCs (blocks as indexes
// of the title blocks), menu blocks, language units (blocks as indexes of the menu blocks), and from
// version 2 the parental table.
bool CVts::Save(CMessageSink& sink, COutStream& out, CProgressSink* progress) const {
  std::uint8_t version = kVersion;
  std::uint8_t flags = m_flags;
  std::uint32_t category = m_category;
  out.TransferValue(version);
  out.TransferValue(flags);
  out.TransferValue(category);
  CBlockIndexMap titleMap, menuMap;
  m_titleBlocks.MakeBlockIndexMap(titleMap);
  m_menuBlocks.MakeBlockIndexMap(menuMap);
  if (!m_titleBlocks.Save(sink, out, nullptr) || !m_titles.Save(sink, out) || !m_pgcs.Save(sink, out, titleMap) ||
      !m_menuBlocks.Save(sink, out, nullptr) || !m_units.Save(sink, out, menuMap))
    return false;
  return m_parental.Save(out) && out.m_ok;
}

bool CVts::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress) {
  std::uint8_t version = 0;
  if (!ReadRecordVersion(sink, in, 0, kVersion, version)) return false;
  Reset();
  std::uint8_t flags = 0;
  std::uint32_t category = 0;
  in.TransferValue(flags);
  in.TransferValue(category);
  if (!in.CheckOk(sink)) return false;
  SetFlags(flags);
  m_category = category;
  if (!m_titleBlocks.Load(sink, in, progress, nullptr) || !m_titles.Load(sink, in, progress)) return false;
  CIndexBlockMap titleMap, menuMap;
  m_titleBlocks.MakeIndexBlockMap(titleMap);
  if (!m_pgcs.Load(sink, in, titleMap, progress) || !m_menuBlocks.Load(sink, in, progress, nullptr)) return false;
  m_menuBlocks.MakeIndexBlockMap(menuMap);
  if (!m_units.Load(sink, in, menuMap, progress)) return false;
  if (version >= 2 && !m_parental.Load(sink, in)) return false;
  if (version < 3) {
    // Older records kept no title numbers in the PGCs: they follow from the chapters, and the PGC
    // of a title's first chapter is its entry PGC.
    for (std::uint32_t t = 0; t < m_titles.GetCount(); ++t) {
      const CTitle& title = *m_titles.GetTitle(t);
      for (std::uint32_t n = 0; n < title.GetChapterCount(); ++n) {
        CPgc* pgc = m_pgcs.GetPgc(title.GetChapter(n).pgc);
        if (!pgc) continue;
        std::uint8_t& category = pgc->Fields().category;
        category = static_cast<std::uint8_t>((category & kPgcEntryBit) | ((t + 1) & kTitleNumberMask));
        if (n == 0) category |= kPgcEntryBit;
      }
    }
  }
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}
