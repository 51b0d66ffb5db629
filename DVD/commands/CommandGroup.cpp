/*
 * Keeps the commands and their breakpoint marks in two arrays matched by index: whatever adds,
 * empties, copies or loads commands here does the same to the marks, and a new edit has to as
 * well. Save and Load apply the same size limit, so a record that Save writes is not refused for
 * its count.
 */
#include "DVD/commands/CommandGroup.h"

#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"

bool CCommandGroup::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  // The |= does not short-circuit, so the remaining commands are visited after one has been
  // reported.
  for (std::uint32_t i = 0; i < m_commands.GetCount(); ++i) reported |= visitor.Visit(MakeCommandRef(i), problems);
  return reported;
}

std::uint32_t CCommandGroup::Add(const CCommandBytes& command) {
  m_breakpoints.Add(0);
  SetModified();
  return m_commands.Add(command);
}

void CCommandGroup::RemoveAll() {
  // Tested before the array is emptied, since afterwards nothing shows that there was a change.
  if (!m_commands.IsEmpty()) SetModified();
  m_commands.RemoveAll();
  m_commands.FreeExtra();
  m_breakpoints.RemoveAll();
  m_breakpoints.FreeExtra();
}

void CCommandGroup::CopyFrom(const CCommandGroup& other) {
  if (this == &other) return;
  m_commands = other.m_commands;
  m_breakpoints = other.m_breakpoints;
  CDvdNode::operator=(other);
}

void CCommandGroup::ClearBreakpoints() {
  SetFlags(static_cast<std::uint8_t>(GetFlags() & ~NODE_FLAG_BREAKPOINT));
  // The marks are set to 0 in place and not removed, which keeps one mark per command.
  for (std::uint8_t& mark : m_breakpoints) mark = 0;
}

CFieldRef CCommandGroup::MakeCommandRef(std::uint32_t index) { return CFieldRef::Command(this, index); }

bool CCommandGroup::HasLink() const {
  for (const CCommandBytes& command : m_commands)
    if (command.HasLink()) return true;
  return false;
}

std::uint16_t CCommandGroup::GetUsedRegisterMask() const {
  std::uint16_t mask = 0;
  for (const CCommandBytes& command : m_commands) mask = static_cast<std::uint16_t>(mask | command.GetGeneralRegisterMask());
  return mask;
}

std::uint32_t CCommandGroup::GetUsedSystemRegisterMask() const {
  std::uint32_t mask = 0;
  for (const CCommandBytes& command : m_commands) mask |= command.GetSystemRegisterMask();
  return mask;
}

// Record: version, flags, 16-bit count, then per command its 8 bytes and its breakpoint mark.
bool CCommandGroup::Save(CMessageSink& sink, COutStream& out) const {
  std::uint8_t version = kVersion;
  std::uint8_t flags = m_flags;
  // Tested before the count is narrowed to 16 bits and before anything is written, so a refused
  // group leaves no partial record.
  if (!HoldsCommands(m_commands.GetCount())) {
    // The importer and the edits keep a group within the limit; a record above it would not load.
    sink.Error(FormatText("A command group holds %u commands; at most %u can be saved.", m_commands.GetCount(),
                          kMaxStoredGroupCommands));
    return false;
  }
  const std::uint16_t count = static_cast<std::uint16_t>(m_commands.GetCount());
  WriteRecordHead(out, version, flags, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    CCommandBytes command = m_commands[i];
    std::uint8_t mark = m_breakpoints[i];
    out.Transfer(command.m_bytes, 8);
    out.TransferValue(mark);
  }
  return out.m_ok;
}

bool CCommandGroup::Load(CMessageSink& sink, CInStream& in) {
  std::uint8_t version = 0, flags = 0;
  std::uint16_t count = 0;
  // A refused version leaves the group as it was; a failure after this line leaves it empty or
  // partly filled.
  if (!ReadRecordVersion(sink, in, 0, kVersion, version)) return false;
  RemoveAll();
  if (!ReadRecordFlagsAndCount(sink, in, flags, count)) return false;
  SetFlags(flags);
  if (!HoldsCommands(count)) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    CCommandBytes command;
    std::uint8_t mark = 0;
    in.Transfer(command.m_bytes, 8);
    // Older records hold 8 bytes per command and no mark, so the mark stays 0.
    if (version >= 2) in.TransferValue(mark);
    // Checked before the command is added, so one cut off by the end of the data is not kept.
    if (!in.CheckOk(sink)) return false;
    m_commands.Add(command);
    m_breakpoints.Add(mark);
  }
  return true;
}
