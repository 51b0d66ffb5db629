#pragma once
// The structure checker: what in the edited disc would break on a player. References that lead
// nowhere (links, commands, chapters, titles, buttons), counts above the DVD-Video limits, commands
// not allowed where they stand and commands that jump to themselves. It is run through the Accept of
// a node (the whole disc, one button set, one field); each problem names its field and says what is
// wrong, at most one problem per field.
//
// A checker remembers which PGC blocks play each angle block of a domain from the first button it
// checks there, and the titles of a title set by the PGCs they play from the first command it checks
// there, so that a walk costs the same for every button and command: make a new checker for each walk.
#include <memory>
#include <unordered_map>

#include "DVD/node/DvdVisitor.h"

class CDvdChecker : public CDvdVisitor {
public:
  // The root: more title sets than a disc may hold.
  std::unique_ptr<CCheckItem> CheckDvd(const CFieldRef& field) override;
  // A PGC: its counts and title assignment (field 0), links (2-4), playback mode (6), audio (8) and
  // sub-picture (9) tracks. The track panes call it for one track field.
  std::unique_ptr<CCheckItem> CheckPgc(const CFieldRef& field) override;
  // The titles of a title set: the first title that does not resolve, reported on that title.
  std::unique_ptr<CCheckItem> CheckTitles(const CFieldRef& field) override;
  // A title: its chapter count (field 0) and each chapter (field 1).
  std::unique_ptr<CCheckItem> CheckTitle(const CFieldRef& field) override;
  // A button group's command (field 1), colour scheme (2) and links (3).
  std::unique_ptr<CCheckItem> CheckButton(const CFieldRef& field) override;
  // The forced select (field 1) and forced action (2) buttons of a button set.
  std::unique_ptr<CCheckItem> CheckButtonSet(const CFieldRef& field) override;
  // A command line of the pre, post or cell commands (fields 1-3).
  std::unique_ptr<CCheckItem> CheckCommands(const CFieldRef& field) override;
  // A VMG title (field 1).
  std::unique_ptr<CCheckItem> CheckVmgTitles(const CFieldRef& field) override;
  // The cell command a PGC block names.
  std::unique_ptr<CCheckItem> CheckPgcBlock(const CFieldRef& field) override;

private:
  // The users of the angle blocks of the node's domain; null outside a domain.
  const CBlockUserMap* BlockUsersOf(const CDvdNode& node);

  std::unordered_map<const CDvdNode*, CBlockUserMap> m_blockUsers;  // by domain owner
  // The titles of the node's title set mapped by PGC; null outside a title set.
  const CPgcTitleMap* PgcTitlesOf(const CDvdNode& node);

  std::unordered_map<const CDvdNode*, CPgcTitleMap> m_pgcTitles;  // by title set
};
