// The project record of a PGC (version 5; versions 1 to 4 are read with their defaults).
#include "DVD/tree/Pgc.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"

namespace {

bool Refuse(CMessageSink& sink, std::source_location where = std::source_location::current()) {
  sink.Error(kUnexpectedArchiveContent, where);
  return false;
}

// The fields from the category to the colour table, in record order, in either direction. Version 1
// lists its stream controls instead (read by the caller); still times came with version 4.
void TransferFields(CDataStream& s, CPgcFields& f, bool controls) {
  s.TransferValue(f.category);
  s.TransferValue(f.parentalMask);
  s.Transfer(f.userOperations, 4);
  if (controls) {
    for (CAudioControl& a : f.audio) {
      s.TransferValue(a.stream);
      s.TransferValue(a.available);
    }
    for (CSubpictureControl& sp : f.subpictures) {
      s.Transfer(sp.streams, 4);
      s.TransferValue(sp.available);
    }
  }
}

void TransferLinks(CDataStream& s, CPgcFields& f, std::uint8_t version) {
  s.TransferValue(f.next);
  s.TransferValue(f.previous);
  s.TransferValue(f.goUp);
  s.TransferValue(f.playbackMode);
  if (version >= 4) s.TransferValue(f.stillTime);
  s.Transfer(f.clut.data(), sizeof f.clut);
}

// Version 1 stream controls: a count and the listed entries, each of them available.
bool ReadListedControls(CMessageSink& sink, CInStream& in, CPgcFields& f) {
  std::uint16_t count = 0;
  in.TransferValue(count);
  if (!in.CheckOk(sink)) return false;
  if (count > 8) return Refuse(sink);
  for (std::uint32_t i = 0; i < count; ++i) {
    in.TransferValue(f.audio[i].stream);
    f.audio[i].available = 1;
  }
  in.TransferValue(count);
  if (!in.CheckOk(sink)) return false;
  if (count > 32) return Refuse(sink);
  for (std::uint32_t i = 0; i < count; ++i) {
    in.Transfer(f.subpictures[i].streams, 4);
    f.subpictures[i].available = 1;
  }
  return true;
}

}  // namespace

// Record: version, flags, frame rate, menu flag, category, parental mask, user operations, 8 audio
// controls (stream, available), 32 sub-picture controls (4 streams, available), next, previous and
// go-up links, playback mode, still time, colour table, the pre, post and cell command groups, the
// block list, the 16-bit program count and the program map.
bool CPgc::Save(CMessageSink& sink, COutStream& out, const CBlockIndexMap& map) const {
  std::uint8_t version = kVersion;
  std::uint8_t flags = m_flags;
  std::uint8_t rate = static_cast<std::uint8_t>(GetFrameRate());
  std::uint8_t menu = m_menu;
  CPgcFields f = m_fields;
  out.TransferValue(version);
  out.TransferValue(flags);
  out.TransferValue(rate);
  out.TransferValue(menu);
  TransferFields(out, f, true);
  TransferLinks(out, f, version);
  if (!m_pre.Save(sink, out) || !m_post.Save(sink, out) || !m_cell.Save(sink, out) || !m_blocks.Save(sink, out, map))
    return false;
  std::uint16_t programs = static_cast<std::uint16_t>(m_programs.GetCount());
  out.TransferValue(programs);
  for (std::uint8_t start : m_programs) out.TransferValue(start);
  return out.m_ok;
}

bool CPgc::Load(CMessageSink& sink, CInStream& in, const CIndexBlockMap& map, CProgressSink* progress) {
  std::uint8_t version = 0;
  in.TransferValue(version);
  if (!in.CheckOk(sink)) return false;
  if (version > kVersion || GetType() != NODE_PGC) return Refuse(sink);
  std::uint8_t flags = 0;
  in.TransferValue(flags);
  SetFlags(flags);
  Reset();
  std::uint8_t rate = 0;  // for information only
  in.TransferValue(rate);
  in.TransferValue(m_menu);
  TransferFields(in, m_fields, version >= 2);
  if (!in.CheckOk(sink)) return false;
  if (version <= 1 && !ReadListedControls(sink, in, m_fields)) return false;
  TransferLinks(in, m_fields, version);
  if (!in.CheckOk(sink)) return false;
  if (version <= 4 && m_menu && (m_fields.category & kMenuTypeMask) != 0) m_fields.category |= kPgcEntryBit;

  if (!m_pre.Load(sink, in) || !m_post.Load(sink, in)) return false;
  if (version >= 3 && !m_cell.Load(sink, in)) return false;
  if (!m_blocks.Load(sink, in, map)) return false;
  for (const CPgcBlock* block : m_blocks.GetBlocks())
    if (!NamesCellCommand(block->GetCommandNumber())) return Refuse(sink);

  std::uint16_t programs = 0;
  in.TransferValue(programs);
  if (!in.CheckOk(sink)) return false;
  for (std::uint32_t p = 0; p < programs; ++p) {
    std::uint8_t start = 0;
    in.TransferValue(start);
    if (!in.CheckOk(sink)) return false;
    if (!StartsAtBlock(start)) return Refuse(sink);
    m_programs.Add(start);
  }
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}
