// The command list edits as undo steps (CommandOperations.h).
#include "DVD/edit/CommandOperations.h"

#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/node/ScopedChange.h"

namespace {

// A goto-line target: shifting from 2 by this much clears every target but line 1.
constexpr int kClearAllButFirst = -256;
// The largest 16-bit line number, given to each shift as its upper end so that no target lies
// beyond it.
constexpr std::uint16_t kLastLine = 0xFFFF;

}  // namespace

bool EditCommand(CCommandGroup& group, std::uint32_t line, const CCommandBytes& command) {
  if (!group.IsEditable() || line >= group.GetCount()) return false;
  CScopedChange change(&group, "edit command");
  group.SetCommand(line, command);
  return true;
}

int AddCommand(CCommandGroup& group, const CCommandBytes& command) {
  if (!group.IsEditable()) return -1;
  CScopedChange change(&group, "add command");
  return static_cast<int>(group.Add(command));
}

bool InsertCommand(CCommandGroup& group, std::uint32_t line, const CCommandBytes& command) {
  // A line equal to the count is refused too, so an empty group gets its first command through
  // AddCommand.
  if (!group.IsEditable() || line >= group.GetCount()) return false;
  CScopedChange change(&group, "insert command");
  group.Insert(line, command);
  return true;
}

int DeleteCommands(CCommandGroup& group, const std::vector<int>& lines) {
  if (!group.IsEditable() || lines.empty()) return -1;
  int deleted = 0;
  int position = -1;
  CScopedChange change(&group, "delete command");
  for (int line : lines) {
    position = line - deleted;
    if (position < 0 || static_cast<std::uint32_t>(position) >= group.GetCount()) continue;
    group.Delete(static_cast<std::uint32_t>(position));
    ++deleted;
  }
  return position;
}

bool PasteCommand(CCommandGroup& group, std::uint32_t line) {
  if (!group.IsEditable() || line >= group.GetCount() || GetCopiedCommandCount() == 0) return false;
  CScopedChange change(&group, "paste command");
  CCommandBytes bytes = GetCopiedCommand(0)->Encode();
  bytes.ShiftReferences(REF_LINE, 2, kClearAllButFirst, kLastLine);
  bytes.ShiftReferences(REF_LINE, 1, static_cast<int>(line), kLastLine);
  group.SetCommand(line, bytes);
  return true;
}

bool AddCopiedCommands(CCommandGroup& group) {
  const std::uint32_t copies = GetCopiedCommandCount();
  if (!group.IsEditable() || copies == 0) return false;
  // Taken before the loop, because the count grows with each Add. With 3 commands in the group, a
  // copied target 2 becomes 5, the second of the new lines.
  const std::uint32_t first = group.GetCount();
  CScopedChange change(&group, "add commands from clipboard");
  for (std::uint32_t i = 0; i < copies; ++i) {
    CCommandBytes bytes = GetCopiedCommand(i)->Encode();
    bytes.ShiftReferences(REF_LINE, 1, static_cast<int>(first), kLastLine);
    group.Add(bytes);
  }
  return true;
}

bool InsertCopiedCommands(CCommandGroup& group, std::uint32_t line) {
  const std::uint32_t copies = GetCopiedCommandCount();
  if (!group.IsEditable() || copies == 0 || line >= group.GetCount()) return false;
  CScopedChange change(&group, "insert commands from clipboard");
  const std::vector<CCommandBytes> empty(copies);
  group.InsertRun(line, empty.data(), copies);
  for (std::uint32_t i = 0; i < copies; ++i) {
    CCommandBytes bytes = GetCopiedCommand(i)->Encode();
    bytes.ShiftReferences(REF_LINE, 1, static_cast<int>(line), kLastLine);
    group.SetCommand(line + i, bytes);
  }
  return true;
}
