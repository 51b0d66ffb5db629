#pragma once
// One of the three command groups of a PGC: its pre commands, post commands or cell commands, each
// command as its 8 stored bytes with a breakpoint mark of the navigation debugger.
#include <cstdint>

#include "DVD/commands/NavCommand.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "Shared/DynArray.h"

class CInStream;
class CMessageSink;
class COutStream;

// DVD-Video allows 128 commands in the three groups of a PGC together.
inline constexpr std::uint32_t kMaxPgcCommands = 128;
// A PGC block names its cell command in one byte of its C_PBI.
inline constexpr std::uint32_t kMaxCellCommandNumber = 255;
// What one group may hold in the model: an imported PGC keeps up to this many commands per group
// (more than a player accepts, so the structure checker can show them), and a project record with up
// to this many loads again.
inline constexpr std::uint32_t kMaxStoredGroupCommands = 255;

class CCommandGroup : public CDvdNode {
public:
  // Record version 2 carries the breakpoint marks.
  static constexpr std::uint8_t kVersion = 2;

  // kind: which group of its PGC it is (COMMANDS_PRE, COMMANDS_POST, COMMANDS_CELL).
  CCommandGroup(int kind, CDvdNode* parent) : CDvdNode(NODE_COMMANDS, parent), m_kind(kind) {}
  CCommandGroup(const CCommandGroup&) = delete;
  CCommandGroup& operator=(const CCommandGroup&) = delete;

  CCommandGroup* Self() override { return this; }
  const CCommandGroup* SelfConst() const override { return this; }
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  int GetCommandGroupKind() const override { return m_kind; }

  std::uint32_t GetCount() const { return m_commands.GetCount(); }
  const CCommandBytes& GetCommand(std::uint32_t i) const { return m_commands[i]; }
  void SetCommand(std::uint32_t i, const CCommandBytes& command) {
    m_commands[i] = command;
    SetModified();
  }
  std::uint8_t GetBreakpoint(std::uint32_t i) const { return m_breakpoints[i]; }
  void SetBreakpoint(std::uint32_t i, std::uint8_t mark) { m_breakpoints[i] = mark; }

  // Appends the command with breakpoint mark 0 and marks the group modified; returns its index.
  std::uint32_t Add(const CCommandBytes& command);

  // Edits (PgcEdit.cpp). Inserting commands at k moves the goto-line targets of the commands that
  // were there from the old line k + 1 on; the inserted commands keep theirs (a pasted run keeps its
  // internal references). In the cell group of a PGC the blocks' cell-command numbers follow.
  std::uint32_t Insert(std::uint32_t k, const CCommandBytes& command);
  std::uint32_t InsertRun(std::uint32_t k, const CCommandBytes* commands, std::uint32_t count);
  // Removes command k: goto-line targets after it move up, those to it become line 0; cell-command
  // numbers of the blocks follow (those naming it become 0).
  void Delete(std::uint32_t k);
  bool RenumberCommand(std::uint32_t index, std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);
  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit);
  bool RemoveParentalManagement();
  // The merge's rewrite of every command (CCommandBytes::RemapForMerge). With mode 2, when some command
  // changed, two commands at lines 1 and 2 set the general register to system register 4 minus value.
  bool TransformCommands(std::uint8_t mode, std::uint16_t value, std::uint16_t reg);
  // Empties the group (marked modified when it held commands) and releases its storage.
  void RemoveAll();
  // Commands, marks, flags and serial of the other group.
  void CopyFrom(const CCommandGroup& other);
  // Clears the breakpoint flag and every mark.
  void ClearBreakpoints();

  // The commands of the three groups of its PGC together (kMaxPgcCommands is their limit); the
  // group's own count when it belongs to no PGC.
  std::uint32_t GetPgcCommandCount() const;
  // The field reference of a command line: field 1 pre, 2 post, 3 cell, 0 for no group.
  CFieldRef MakeCommandRef(std::uint32_t index);
  // Some command is a link, jump or call.
  bool HasLink() const;
  std::uint16_t GetUsedRegisterMask() const;
  std::uint32_t GetUsedSystemRegisterMask() const;

  // Project record.
  bool Save(CMessageSink& sink, COutStream& out) const;
  bool Load(CMessageSink& sink, CInStream& in);
  // The rule the load keeps: a group holds at most kMaxStoredGroupCommands commands.
  static bool HoldsCommands(std::uint64_t count) { return count <= kMaxStoredGroupCommands; }

private:
  int m_kind;
  CDynArray<CCommandBytes> m_commands;
  CDynArray<std::uint8_t> m_breakpoints;
};
