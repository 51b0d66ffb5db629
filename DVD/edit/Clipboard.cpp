/*
 * Keeps what the editor copies in one static object that Buffers() builds at its first call, with
 * free functions as the only way to it. Copying a command, PGC or title set empties its buffer and
 * adds one copy, while the Add functions and CopyBlock append. Getters lend pointers into the
 * buffers, null past the end, which hold until that buffer is cleared. A PGC is copied together
 * with its blocks, on the way in and again on the way out, with old-to-new pairs that tie the new
 * PGC to the new blocks.
 */
#include "DVD/edit/Clipboard.h"

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Vts.h"
#include "Shared/DynArray.h"

namespace {

// Set while the buffers exist: a ClearClipboard after they went at the end of the program does
// nothing.
bool g_clipboardAlive = false;

// The destructor body runs before the members go, so the flag is already down while they are
// destroyed, and a ClearClipboard called from there returns at once.
struct CClipboard {
  CClipboard() { g_clipboardAlive = true; }
  ~CClipboard() {
    g_clipboardAlive = false;
    // The PGC copies play the buffer's blocks: the PGCs go first.
    pgcs.Clear();
  }
  COwningArray<CNavCommand> commands;
  COwningArray<CCopiedPgc> pgcs;
  COwningArray<CVts> titleSets;
  CAngleBlockList blocks{nullptr};
  CStreamSet streams{nullptr};
};

// Built at the first use, after the data-set registry, and so destroyed before it.
CClipboard& Buffers() {
  static CClipboard clipboard;
  return clipboard;
}

// Copies of the blocks into list, and the old-to-new pairs.
void CopyBlocksOf(const CPgc& pgc, CAngleBlockList& list, CAngleBlockPairs& pairs) {
  CDynArray<CAngleBlock*> played;
  pgc.CollectAngleBlocks(played);
  list.CopyBlocks(played, pairs);
}

}  // namespace

// ---- Copied PGC ------------------------------------------------------------------------------------

CCopiedPgc::CCopiedPgc(const CPgc& pgc) : m_blocks(nullptr) {
  // The blocks are copied first because the PGC's copy constructor needs the finished pairs to
  // exchange each block of the original for its copy in m_blocks.
  CAngleBlockPairs pairs;
  CopyBlocksOf(pgc, m_blocks, pairs);
  m_pgc = std::make_unique<CPgc>(pgc, &pairs, nullptr, false);
}

// The PGC copy plays blocks that m_blocks owns, so it has to go first. The reset keeps that order
// even if the members are declared in another one.
CCopiedPgc::~CCopiedPgc() { m_pgc.reset(); }

// ---- Commands --------------------------------------------------------------------------------------

void ClearCopiedCommands() {
  Buffers().commands.Clear();
  Buffers().commands.FreeExtra();
}

void AddCopiedCommand(const CNavCommand& command) { Buffers().commands.Add(std::make_unique<CNavCommand>(command)); }

// The command must not be one that GetCopiedCommand returned: the buffer is emptied before the
// copy is made, which would delete it. CopyPgc and CopyTitleSet work in the same order.
void CopyCommand(const CNavCommand& command) {
  ClearCopiedCommands();
  AddCopiedCommand(command);
}

std::uint16_t GetCopiedCommandCount() { return static_cast<std::uint16_t>(Buffers().commands.GetCount()); }

const CNavCommand* GetCopiedCommand(std::uint32_t index) {
  return index < Buffers().commands.GetCount() ? Buffers().commands[index] : nullptr;
}

namespace {

// Both parts of a command have to pass. One without an instruction skips the first test, yet is
// still refused when it is a system set that the domain does not allow.
bool IsPastableInDomain(const CNavCommand& command, std::uint32_t domain) {
  const CNavInstruction& instruction = command.Instruction();
  if (!instruction.IsNone() && !instruction.IsAllowedInDomain(domain)) return false;
  return command.GetKind() != NAV_KIND_SYSTEM_SET || command.SystemSet().IsAllowedInDomain(domain);
}

}  // namespace

bool CanPasteCommands(std::uint32_t domain) {
  for (const CNavCommand* command : Buffers().commands)
    if (!IsPastableInDomain(*command, domain)) return false;
  return true;
}

bool CanPasteCommand(std::uint32_t index, std::uint32_t domain) {
  const CNavCommand* command = GetCopiedCommand(index);
  return command && IsPastableInDomain(*command, domain);
}

// ---- PGCs ------------------------------------------------------------------------------------------

void ClearCopiedPgcs() {
  Buffers().pgcs.Clear();
  Buffers().pgcs.FreeExtra();
}

void AddCopiedPgc(const CPgc& pgc) { Buffers().pgcs.Add(std::make_unique<CCopiedPgc>(pgc)); }

void CopyPgc(const CPgc& pgc) {
  ClearCopiedPgcs();
  AddCopiedPgc(pgc);
}

std::uint16_t GetCopiedPgcCount() { return static_cast<std::uint16_t>(Buffers().pgcs.GetCount()); }

const CPgc* GetCopiedPgc(std::uint32_t index) {
  return index < Buffers().pgcs.GetCount() ? &Buffers().pgcs[index]->GetPgc() : nullptr;
}

const CAngleBlockList* GetCopiedPgcBlocks(std::uint32_t index) {
  return index < Buffers().pgcs.GetCount() ? &Buffers().pgcs[index]->GetBlocks() : nullptr;
}

// Does for the caller's list what the CCopiedPgc constructor does for its own. The block copies
// join the list before the PGC exists, and nothing here takes them out again if the caller drops
// the returned PGC.
std::unique_ptr<CPgc> InstantiateCopiedPgc(const CPgc& copied, CAngleBlockList& blocks, CDvdNode* parent) {
  CAngleBlockPairs pairs;
  CopyBlocksOf(copied, blocks, pairs);
  return std::make_unique<CPgc>(copied, &pairs, parent, false);
}

// ---- Title sets ------------------------------------------------------------------------------------

void ClearCopiedTitleSets() {
  Buffers().titleSets.Clear();
  Buffers().titleSets.FreeExtra();
}

void AddCopiedTitleSet(const CVts& titleSet) { Buffers().titleSets.Add(std::make_unique<CVts>(titleSet, nullptr)); }

void CopyTitleSet(const CVts& titleSet) {
  ClearCopiedTitleSets();
  AddCopiedTitleSet(titleSet);
}

std::uint16_t GetCopiedTitleSetCount() { return static_cast<std::uint16_t>(Buffers().titleSets.GetCount()); }

const CVts* GetCopiedTitleSet(std::uint32_t index) {
  return index < Buffers().titleSets.GetCount() ? Buffers().titleSets[index] : nullptr;
}

// ---- Blocks ----------------------------------------------------------------------------------------

void ClearCopiedBlocks() {
  CAngleBlockList& blocks = Buffers().blocks;
  blocks.SetModified();
  blocks.DeleteAllBlocks();
  // This is the block list's own stream set, not the one GetCopiedStreamSet returns, which keeps
  // its contents.
  blocks.GetStreamSet().Clear();
}

void CopyBlock(const CAngleBlock& block) {
  CDynArray<CAngleBlock*> one;
  // The cast only satisfies the array's element type. The pairs are dropped afterwards, since no
  // PGC has to be led to the copy.
  one.Add(const_cast<CAngleBlock*>(&block));
  CAngleBlockPairs pairs;
  Buffers().blocks.CopyBlocks(one, pairs);
}

CAngleBlockList& GetCopiedBlocks() { return Buffers().blocks; }

CStreamSet& GetCopiedStreamSet() { return Buffers().streams; }

CCopiedStreams g_copiedStreams;

void CCopiedStreams::CopyVideo(const CStreamSet& from) {
  CStreamSet& set = GetSet();
  set.m_video = from.m_video;
  // The field is assigned directly, so the set has to be marked here.
  set.SetModified();
  m_video = true;
}

void CCopiedStreams::CopyAudio(const CStreamSet& from) {
  GetSet().CopyAudioFrom(from);
  m_audio = true;
}

void CCopiedStreams::CopySubpictures(const CStreamSet& from) {
  GetSet().CopySubpicturesFrom(from);
  m_subpictures = true;
}

// ---- All -------------------------------------------------------------------------------------------

void ClearClipboard() {
  // The flag is also false before the first use, so this neither builds the buffers just to empty
  // them nor reaches them after their destruction.
  if (!g_clipboardAlive) return;
  ClearCopiedPgcs();
  ClearCopiedTitleSets();
  ClearCopiedBlocks();
}
