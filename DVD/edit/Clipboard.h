#pragma once
// The model's own copy buffers: copy and paste inside the editor never go through the system
// clipboard. There are five process-wide buffers, one per kind of thing that can be copied:
// navigation commands, PGCs with the blocks they play, title sets, angle blocks, and one stream
// attribute set. Every buffer holds deep copies that belong to no disc (their parents are null), so
// they survive undo, switching between projects and closing the project they came from; pasting
// makes new copies again.
//
// Copied blocks hold references on their VOB data sets like any block does, so a release of the data
// sets that no project uses any longer keeps those the buffers still hold (CVobData::ReleaseUnused
// counts references, it never empties the buffers). The buffers are emptied at the end of the
// program, before the data sets are deleted.
//
// Interface thread only.
#include <cstdint>
#include <memory>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/Pgc.h"
#include "DVD/vob/AngleBlock.h"

class CDvdNode;
class CStreamSet;
class CVts;

// One copied PGC: a copy of the PGC (no parent) and copies of the angle blocks it plays, which the
// PGC copy plays. Destroying it deletes the PGC copy, then the blocks.
class CCopiedPgc {
public:
  explicit CCopiedPgc(const CPgc& pgc);
  CCopiedPgc(const CCopiedPgc&) = delete;
  CCopiedPgc& operator=(const CCopiedPgc&) = delete;
  ~CCopiedPgc();

  const CPgc& GetPgc() const { return *m_pgc; }
  const CAngleBlockList& GetBlocks() const { return m_blocks; }

private:
  // Declared first so that it is built before the PGC copy that plays its blocks.
  CAngleBlockList m_blocks;
  std::unique_ptr<CPgc> m_pgc;
};

// Commands.
void ClearCopiedCommands();
// Appends a copy of the decoded command.
void AddCopiedCommand(const CNavCommand& command);
void CopyCommand(const CNavCommand& command);
std::uint16_t GetCopiedCommandCount();
const CNavCommand* GetCopiedCommand(std::uint32_t index);
// True when every copied command's instruction (unless it has none) and system-set kind (for a
// system-set command) may stand in the domain; true for an empty buffer.
bool CanPasteCommands(std::uint32_t domain);
// The same for copied command index alone; false when there is no such command.
bool CanPasteCommand(std::uint32_t index, std::uint32_t domain);

// PGCs.
void ClearCopiedPgcs();
void AddCopiedPgc(const CPgc& pgc);
void CopyPgc(const CPgc& pgc);
std::uint16_t GetCopiedPgcCount();
const CPgc* GetCopiedPgc(std::uint32_t index);
const CAngleBlockList* GetCopiedPgcBlocks(std::uint32_t index);
// A new PGC under parent that plays fresh copies, appended to blocks, of the blocks the copied PGC
// plays; the caller inserts it. Every call makes blocks of its own.
std::unique_ptr<CPgc> InstantiateCopiedPgc(const CPgc& copied, CAngleBlockList& blocks, CDvdNode* parent);

// Title sets.
void ClearCopiedTitleSets();
void AddCopiedTitleSet(const CVts& titleSet);
void CopyTitleSet(const CVts& titleSet);
std::uint16_t GetCopiedTitleSetCount();
const CVts* GetCopiedTitleSet(std::uint32_t index);

// Blocks.
void ClearCopiedBlocks();
// Appends a copy of the block with its cells.
void CopyBlock(const CAngleBlock& block);
CAngleBlockList& GetCopiedBlocks();

// The stream attribute set the track views copy and paste.
CStreamSet& GetCopiedStreamSet();

// The stream attribute clipboard as the copy and paste commands of the views use it: the copied set
// and which of its parts a copy filled. A flag is set by its copy and never cleared, so a paste
// command is offered once that part was copied.
class CCopiedStreams {
public:
  CStreamSet& GetSet() const { return GetCopiedStreamSet(); }
  // The 2-byte video attributes; the set is marked modified.
  void CopyVideo(const CStreamSet& from);
  // The audio records with the multichannel block / the sub-picture records.
  void CopyAudio(const CStreamSet& from);
  void CopySubpictures(const CStreamSet& from);

  bool HasVideo() const { return m_video; }
  bool HasAudio() const { return m_audio; }
  bool HasSubpictures() const { return m_subpictures; }

private:
  bool m_video = false;
  bool m_audio = false;
  bool m_subpictures = false;
};

extern CCopiedStreams g_copiedStreams;

// Empties the PGC, title set and block buffers; the commands and the stream set stay.
void ClearClipboard();
