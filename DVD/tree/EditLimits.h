#pragma once
// The limits every edit of a disc keeps, judged on the disc itself once the edit has run. First the
// rules the project load keeps: each is one named predicate of the record's class, which its load
// refuses a record by and this tally counts the disc by, so a rule added to the load is kept by every
// edit. Then the limits of the disc and its export: a disc of at most kMaxTitleSets title sets, a
// domain of at most kMaxBlocksInDomain blocks, a PGC of at most kMaxPgcCells cells and
// kMaxPgcCommands commands (at most kMaxCellCommandNumber of them cell commands), a PGC list of at
// most 65,535 PGCs, and a button set of at most CHighlightInfo::kMaxButtons buttons, shared out among
// its display groups. A disc past one of them is saved and written wrongly or refused when its
// project is loaded. Last, what players play of a domain: its pictures are of one video standard (the
// domain declares one), and angle blocks play in title domains only (First Play and the menus play
// one angle of a block, and their attributes and address tables have no place for more).
//
// A disc read as it was may already be past a limit (a damaged disc is kept as read); an edit is
// refused only when it takes the disc further past: the tally of a disc adds up, per limit, how far
// each part is past it, and the edit's tally must not be above the one from before the edit.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CAngleBlock;
class CAngleBlockList;
class CDvd;
class CDvdNode;
class CPgc;
class CPgcList;
class CVobCell;

class CEditLimits {
public:
  // The tally of the disc as it is now.
  static CEditLimits Of(const CDvd& dvd);

  // Why the disc of `after` (the same disc after an edit) is past a limit further than this tally
  // was, naming the part, what it would be and the rule it breaks; empty when the edit kept every
  // limit.
  std::string PassedBy(const CEditLimits& after) const;

private:
  enum Limit : std::uint8_t {
    kTitleSets,
    // The rules of the project load.
    kGroupCommands,
    kCellCommandNumber,
    kProgramStart,
    kBlockAngleCount,
    kBlockAngle,
    kAngles,
    kAngleCells,
    kCellTables,
    kCellButtonSets,
    kStill,
    kSetButtons,
    kButtonGroups,
    kButtonLinks,
    // The limits of the disc and its export.
    kDomainBlocks,
    kPgcCells,
    kPgcCommands,
    kCellCommands,
    kPgcs,
    kButtons,
    // What players play of a domain.
    kDomainStandard,
    kMenuAngles,
    kLimitCount
  };

  // A part past its limit: which limit, its path, how far past it is (a count past a limit, 1 for a
  // rule broken), and what it would be with the rule it breaks ("would hold 256 cells; a PGC holds at
  // most 255 cells").
  struct CPastLimit {
    Limit limit;
    std::string where;
    std::uint64_t count;
    std::string what;
  };

  // The part judged: how far past and what it would be are taken only when it breaks the rule.
  template <typename Describe>
  void Judge(Limit limit, const CDvdNode& part, bool kept, std::uint64_t count, Describe describe);
  // A count kept under its most: "would hold `count` `what`; `holder` holds at most `most` `what`".
  void Count(Limit limit, const CDvdNode& part, std::uint64_t count, std::uint64_t most, const char* holder,
             const char* what);
  void CountBlocks(const CAngleBlockList& list);
  void CountAngleBlock(const CAngleBlock& block);
  void CountCell(const CVobCell& cell);
  void CountPgcs(const CPgcList& list);
  void CountPgc(const CPgc& pgc);
  static std::string Reason(const CPastLimit& part);

  std::array<std::uint64_t, kLimitCount> m_excess{};
  std::vector<CPastLimit> m_past;
};
