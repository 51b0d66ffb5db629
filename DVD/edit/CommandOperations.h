#pragma once
// The edits of a command group (a PGC's pre, post or cell commands) as the command list offers
// them: each is one undo step of the group named as the history shows it, begun and ended by a
// scoped change (also when the edit throws). An edit whose rule does not hold, or whose disc is not
// editable (a debug run), changes nothing, makes no step and answers false (or -1). The limit of
// 128 commands per PGC is the caller's to check: it counts the PGC's three groups together.
#include <cstdint>
#include <vector>

class CCommandGroup;
struct CCommandBytes;

// "edit command": the command of one line.
bool EditCommand(CCommandGroup& group, std::uint32_t line, const CCommandBytes& command);
// "add command": the command after the last line; its line, -1 when refused.
int AddCommand(CCommandGroup& group, const CCommandBytes& command);
// "insert command": the command before a line; the later lines and the goto targets that name them
// move down.
bool InsertCommand(CCommandGroup& group, std::uint32_t line, const CCommandBytes& command);
// "delete command": the lines (ascending, as they are before the edit) go, each deletion moving the
// later lines up; lines outside the group are skipped. The line the last deletion happened at, -1
// when none did.
int DeleteCommands(CCommandGroup& group, const std::vector<int>& lines);
// "paste command": the first copied command replaces a line. Alone, it can only lead to itself: a
// goto target of line 1 becomes its new line, others are cleared.
bool PasteCommand(CCommandGroup& group, std::uint32_t line);
// "add commands from clipboard": the copied commands after the last line, their goto targets
// counted from the first of them.
bool AddCopiedCommands(CCommandGroup& group);
// "insert commands from clipboard": the copied commands before a line. Empty commands first, so
// that the group's other targets make room; then the copies, their targets counted from the line
// they now start at.
bool InsertCopiedCommands(CCommandGroup& group, std::uint32_t line);
