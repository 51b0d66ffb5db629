/*
 * Checks one field reference at a time: each check casts the visited node to its type, picks a
 * rule by field id and returns a problem, or null when the field is in order. Rules on references
 * ask the model's own resolvers and report the reason they give; rules on counts and ranges
 * compare directly. Commands of groups and of buttons share CheckStoredCommand. Two maps, filled
 * on first use for a domain and kept as long as the checker, save repeated scans, so they describe
 * the disc as it was when they were built.
 */
#include "DVD/check/DvdChecker.h"

#include <string>
#include <utility>

#include "DVD/check/DvdProblem.h"
#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/CommandTarget.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/button.h"
#include "Shared/StringHelpers.h"

namespace {

// DVD-Video limits the checker holds the model to (the others live with their records).
constexpr std::int32_t kMaxColorScheme = 3;

std::unique_ptr<CCheckItem> Problem(const CFieldRef& field, std::string message) {
  return std::make_unique<CDvdProblem>(field, std::move(message));
}

// A reference that did not resolve to a target: the resolver's reason, when it gave one.
std::unique_ptr<CCheckItem> Unresolved(const CFieldRef& field, const CFieldRef& target, std::string message) {
  // A missing target with an empty message is no problem: a resolver that gives no reason keeps
  // the field off the list.
  if (target.m_node || message.empty()) return nullptr;
  return Problem(field, std::move(message));
}

// LinkNextCell in the last cell and LinkNextProgram in the last program of a PGC without a Next link
// lead nowhere by the PGC's links, but players then simply end the PGC and run its post commands, and
// authoring tools write them so ("jump next program" as the last cell's command). Not a fault.
bool EndsThePgc(const CCommandBytes& command, std::uint32_t domain, const std::string& message) {
  const std::uint8_t instruction = CNavCommand(domain, command).Instruction().GetIndex();
  // The message is compared with the resolver's exact text, so a change of its wording would bring
  // these commands back as problems. The same two instructions failing for another reason are
  // still reported.
  return (instruction == INSTR_LINK_NEXT_CELL || instruction == INSTR_LINK_NEXT_PROGRAM) &&
         message == "NextPGC is not set";
}

// A stored command standing at the location (a command line, or a button group's command): where it
// leads, or why it leads nowhere; then whether it may stand in the domain. The loop test is the
// command group's own.
std::string CheckStoredCommand(const CCommandBytes& command, const CFieldRef& location, CFieldRef* target,
                               const CBlockUserMap* blockUsers, const CPgcTitleMap* pgcTitles) {
  const std::uint32_t domain = location.m_node->GetCommandDomain();
  std::string message;
  *target = command.ResolveTarget(location, &message, blockUsers, pgcTitles);
  // A failed reference is reported ahead of the domain rule, as a field gets one message. A
  // command that merely ends the PGC, or fails without a reason, falls through and can still be
  // refused for its domain.
  if (!target->m_node && !message.empty() && !EndsThePgc(command, domain, message)) return message;
  return CheckCommandInDomain(domain, command);
}

// The tests run from the size limits to the title assignment and stop at the first hit, so a PGC
// with too many cells shows its other faults only once that one is gone.
std::unique_ptr<CCheckItem> CheckPgcItself(const CFieldRef& field, const CPgc& pgc) {
  if (pgc.GetCellCount() > kMaxPgcCells)
    return Problem(field, FormatText("Too many cells in the PGC (max %u)", kMaxPgcCells));
  if (pgc.GetProgramCount() > CPgcGeneralInfo::kMaxPrograms)
    return Problem(field, FormatText("Too many programs in the PGC (max %u)", CPgcGeneralInfo::kMaxPrograms));
  // The title assignment concerns the PGCs of a title set's titles; the First Play PGC, the one other
  // PGC that is no menu, belongs to no title.
  if (pgc.IsMenu()) return nullptr;
  const CDvdNode* owner = pgc.GetDomainOwner();
  if (!owner || owner->GetType() != NODE_VTS) return nullptr;
  const std::uint32_t title = pgc.GetTitleNumber();
  if (title == 0) return Problem(field, "PGC is not assigned to any title");
  const CTitleList* titles = FindTitleListOf(owner);
  // A missing title list counts as no titles, so then any assigned number is too high. Title
  // numbers start at 1 and 0 means unassigned: with 2 titles, 1 and 2 pass and 3 is reported.
  const std::uint32_t count = titles ? titles->GetCount() : 0;
  if (title > count)
    return Problem(field,
                   FormatText("PGC is assigned to title %u while there are only %u titles in VTS", title, count));
  return nullptr;
}

std::unique_ptr<CCheckItem> CheckPgcLink(const CFieldRef& field, const CPgc& pgc) {
  std::string message;
  const CFieldRef target = pgc.ResolveLink(field.m_fieldId, &message);
  if (!target.m_node) return Unresolved(field, target, std::move(message));
  // Reached only when the link leads to a node, so an entry PGC of a menu whose Previous link has
  // no target is not reported by this rule.
  if (field.m_fieldId == PGC_FIELD_PREVIOUS && pgc.IsMenu() && (pgc.Fields().category & kPgcEntryBit))
    return Problem(field, "Entry PGC in menu domain can't have Prev PGC link");
  return nullptr;
}

}  // namespace

const CBlockUserMap* CDvdChecker::BlockUsersOf(const CDvdNode& node) {
  CDvdNode* owner = node.GetDomainOwner();
  if (!owner) return nullptr;
  // The entry is made before it is filled, so a domain without any users is remembered too and not
  // scanned again. The returned pointer stays valid when other domains are added, because an
  // unordered_map does not move its elements on a rehash.
  auto [it, made] = m_blockUsers.try_emplace(owner);
  if (made) owner->Notify(nullptr, NOTIFY_MAP_BLOCK_USERS, &it->second, nullptr);
  return &it->second;
}

const CPgcTitleMap* CDvdChecker::PgcTitlesOf(const CDvdNode& node) {
  CDvdNode* owner = node.GetDomainOwner();
  // Only title sets have titles to map; for another owner the result is null and nothing is
  // stored. CheckCommands hands that null on to the resolver.
  if (!owner || owner->GetType() != NODE_VTS) return nullptr;
  auto [it, made] = m_pgcTitles.try_emplace(owner);
  if (made) it->second = MapTitlesOfPgcs(FindTitleListOf(owner));
  return &it->second;
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckDvd(const CFieldRef& field) {
  if (field.m_fieldId != 0) return nullptr;
  // Counts the title sets under the root, and the problem is reported on the root itself rather
  // than on the first surplus title set.
  if (GetTitleSetsOf(field.m_node).size() > kMaxTitleSets)
    return Problem(field, FormatText("Too many Title Sets (max %u)", kMaxTitleSets));
  return nullptr;
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckPgc(const CFieldRef& field) {
  const auto& pgc = static_cast<const CPgc&>(*field.m_node);
  switch (field.m_fieldId) {
    case 0:
      return CheckPgcItself(field, pgc);
    case PGC_FIELD_NEXT:
    case PGC_FIELD_PREVIOUS:
    case PGC_FIELD_GO_UP:
      return CheckPgcLink(field, pgc);
    case PGC_FIELD_PLAYBACK_MODE:
      // Only the kind of the playback mode is compared, so the test holds for every mode that is
      // not sequential. An empty PGC in sequential mode passes.
      if (PlaybackModeKind(pgc.Fields().playbackMode) != PLAYBACK_SEQUENTIAL && pgc.GetProgramCount() == 0)
        return Problem(field, "PGC containing no programs has non sequential playback mode");
      return nullptr;
    case PGC_FIELD_AUDIO: {
      const std::uint64_t n = field.m_index;
      // This test must stay ahead of the array access below, which uses the index as it comes.
      // Tracks count from 0, so an index equal to the limit is already outside.
      if (n >= kMaxAudioStreams)
        return Problem(field, FormatText("Track %llu requested while there could be only %u audio tracks (0-%u).",
                                         static_cast<unsigned long long>(n), kMaxAudioStreams, kMaxAudioStreams - 1));
      const CAngleBlockList* blocks = pgc.GetDomainBlocks();
      // A track that is not marked available needs no stream, and without the domain's block list
      // there is nothing to compare with; both pass.
      if (!blocks || !pgc.Fields().audio[n].available) return nullptr;
      const std::uint32_t defined = blocks->GetStreamSet().GetAudioCount();
      // With 2 audio tracks in the domain's stream set, tracks 0 and 1 pass and an available track
      // 2 is reported.
      if (n >= defined) return Problem(field, FormatText("There are only %u audio tracks defined in this domain", defined));
      return nullptr;
    }
    case PGC_FIELD_SUBPICTURE: {
      const std::uint64_t n = field.m_index;
      // The same order as for audio: the fixed limit guards the access to the sub-picture array,
      // then availability decides whether the domain's stream count matters.
      if (n >= kMaxSubpictureStreams)
        return Problem(field,
                       FormatText("Track %llu requested while there could be only %u subpicture tracks (0-%u).",
                                  static_cast<unsigned long long>(n), kMaxSubpictureStreams, kMaxSubpictureStreams - 1));
      const CAngleBlockList* blocks = pgc.GetDomainBlocks();
      if (!blocks || !pgc.Fields().subpictures[n].available) return nullptr;
      const std::uint32_t defined = blocks->GetStreamSet().GetSubpictureCount();
      if (n >= defined)
        return Problem(field, FormatText("There are only %u sub-picture tracks defined in this domain", defined));
      return nullptr;
    }
    default:
      return nullptr;
  }
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckTitles(const CFieldRef& field) {
  const auto& titles = static_cast<const CTitleList&>(*field.m_node);
  // A title set needs a title and a title PGC: readers refuse to open one without.
  if (field.m_fieldId == 0 && titles.GetCount() == 0) return Problem(field, "There are no titles in the VTS");
  const CPgcList* pgcs = titles.GetPgcList();
  // A missing PGC list and an empty one get the same message. This comes after the title count, so
  // a title set lacking both is reported for its titles.
  if (field.m_fieldId == 0 && (!pgcs || pgcs->GetCount() == 0))
    return Problem(field, "There are no title PGCs in the VTS");
  for (std::uint32_t t = 0; t < titles.GetCount(); ++t) {
    std::string message;
    const CFieldRef target = titles.ResolveTitle(t, &message);
    // The problem is placed on the title and not on the visited list, so that it leads to the
    // entry to correct. The loop ends at the first title without a target.
    if (!target.m_node) return Unresolved(CFieldRef(titles.GetTitle(t)), target, std::move(message));
  }
  return nullptr;
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckTitle(const CFieldRef& field) {
  const auto& title = static_cast<const CTitle&>(*field.m_node);
  if (field.m_fieldId == 0) {
    if (title.GetChapterCount() == 0) return Problem(field, "There are no chapters in the title");
    // Only the count is judged here; the chapters come as references of their own, one index each,
    // and are resolved below.
    if (title.GetChapterCount() > kMaxChapters)
      return Problem(field, FormatText("Too many chapters in the title (max %u)", kMaxChapters));
    return nullptr;
  }
  if (field.m_fieldId != TITLE_FIELD_CHAPTER) return nullptr;
  std::string message;
  const CFieldRef target = title.ResolveChapter(static_cast<std::uint32_t>(field.m_index), &message);
  return Unresolved(field, target, std::move(message));
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckButton(const CFieldRef& field) {
  const auto& button = static_cast<const CMenuButton&>(*field.m_node);
  const int g = field.GetButtonGroup();
  // A reference may name a button group this button does not have; it is dropped here, before
  // GetGroup uses the number.
  if (g >= button.GetGroupCount()) return nullptr;
  const CButtonGroup& group = button.GetGroup(g);
  switch (field.m_fieldId) {
    case BUTTON_FIELD_COMMAND: {
      CFieldRef target;
      // A button's command is resolved with the users of the domain's angle blocks and without a
      // title map, the reverse of a command line in CheckCommands. The target itself is not used;
      // only the message counts.
      std::string message = CheckStoredCommand(group.command, field, &target, BlockUsersOf(button), nullptr);
      return message.empty() ? nullptr : Problem(field, std::move(message));
    }
    case BUTTON_FIELD_COLOR_SCHEME:
      // Values 0 to 3 pass, so -1 and 4 are reported.
      if (group.colorScheme < 0 || group.colorScheme > kMaxColorScheme)
        return Problem(field, FormatText("Reference to Color Scheme %d while there are only 3 Color Schemes (numbered 1 "
                                         "to 3) in menu.",
                                         group.colorScheme));
      return nullptr;
    case BUTTON_FIELD_LINK: {
      const std::uint64_t d = field.GetLinkDirection();
      const CDvdNode* parent = button.GetParent();
      // The direction indexes the links array below, and the parent's type must be known before
      // the cast to a button set. A button outside a button set has no count to compare with and
      // passes.
      if (d > BUTTON_DOWN || !parent || parent->GetType() != NODE_BUTTON_SET) return nullptr;
      const auto count = static_cast<std::int64_t>(static_cast<const CButtonSet*>(parent)->GetButtonCount());
      const std::int32_t link = group.links[d];
      // Links count from 0 while the message counts from 1: in a menu of 4 buttons, link 3 passes
      // and link 4 is reported as Button 5. A negative link is a fault here, unlike a negative
      // forced button in CheckButtonSet.
      if (link < 0 || link >= count)
        return Problem(field, FormatText("Reference to Button %lld while there are only %lld Button(s) in this menu.",
                                         static_cast<long long>(link) + 1, static_cast<long long>(count)));
      return nullptr;
    }
    default:
      return nullptr;
  }
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckButtonSet(const CFieldRef& field) {
  const auto& set = static_cast<const CButtonSet&>(*field.m_node);
  const auto count = static_cast<std::int64_t>(set.GetButtonCount());
  if (field.m_fieldId == BUTTON_SET_FIELD_FORCED_SELECT) {
    const std::int32_t button = set.GetForcedSelect();
    // A negative value passes, whatever the number of buttons. The others count from 0, so in a
    // menu of 4 buttons the value 4 is reported as button 5.
    if (button >= 0 && button >= count)
      return Problem(field, FormatText("Force select button is %lld while there are only %lld Button(s) in this menu.",
                                       static_cast<long long>(button) + 1, static_cast<long long>(count)));
  } else if (field.m_fieldId == BUTTON_SET_FIELD_FORCED_ACTION && set.GetSelectEnd() != -1) {
    // Reached only when the select end is not -1; with -1 the forced action button is not looked
    // at, even if it is out of range.
    const std::int32_t button = set.GetForcedAction();
    if (button >= 0 && button >= count)
      return Problem(field, FormatText("Force action button is %lld while there are only %lld Button(s) in this menu.",
                                       static_cast<long long>(button) + 1, static_cast<long long>(count)));
  }
  return nullptr;
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckCommands(const CFieldRef& field) {
  const auto& group = static_cast<const CCommandGroup&>(*field.m_node);
  // Filters out the reference to the group itself and lines past the end, so GetCommand below gets
  // an index that exists.
  if (field.m_fieldId < COMMANDS_PRE || field.m_fieldId > COMMANDS_CELL || field.m_index >= group.GetCount())
    return nullptr;
  CFieldRef target;
  std::string message = CheckStoredCommand(group.GetCommand(static_cast<std::uint32_t>(field.m_index)), field, &target,
                                           nullptr, PgcTitlesOf(group));
  if (!message.empty()) return Problem(field, std::move(message));
  if (target == field) return Problem(field, "Infinite loop. Command points to itself.");
  return nullptr;
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckVmgTitles(const CFieldRef& field) {
  if (field.m_fieldId != VMG_TITLES_FIELD_TITLE) return nullptr;
  const auto& table = static_cast<const CVmgTitles&>(*field.m_node);
  std::string message;
  const CFieldRef target = table.ResolveTitle(static_cast<std::uint32_t>(field.m_index), &message);
  // A title without a target is a problem only when ResolveTitle gave a reason for it.
  return Unresolved(field, target, std::move(message));
}

std::unique_ptr<CCheckItem> CDvdChecker::CheckPgcBlock(const CFieldRef& field) {
  const auto& block = static_cast<const CPgcBlock&>(*field.m_node);
  const CPgc* pgc = block.GetPgc();
  if (!pgc) return nullptr;
  const std::uint32_t number = block.GetCellCommandNumber();
  const std::uint32_t count = pgc->GetCellCommands().GetCount();
  // Cell commands are numbered from 1 and 0 names none, so the test is for greater than and not
  // for equal: with 2 cell commands, 0 to 2 pass and 3 is reported.
  if (number > count)
    return Problem(field, FormatText("Reference to Cell Command %u while there are only %u Cell Commands(s).", number,
                                     count));
  return nullptr;
}
