#pragma once
// The root of the disc model (node type 1): the video manager and the title sets, the disc-wide
// answers of the tree, and the one place through which the model tells its listener (the project
// document) that it changes. It also sequences the disc as a whole: import of a VIDEO_TS folder,
// export of a new file set (every title set, then the VMG), and the project record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/node/DvdChange.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeClassVisitor.h"
#include "DVD/tree/DomainMaterial.h"
#include "DVD/tree/EditLimits.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "Shared/Callback.h"
#include "Shared/DynArray.h"
#include "platform/File.h"

class CExportRecord;
class CInStream;
class CMessageSink;
class COutStream;
class CProgressSink;
class CVobData;
namespace platform {
class CFolderLock;
}

// A folder a disc was imported from, with what the disc files it held then were (its IFO, BUP and
// VOB entries, links followed).
struct CImportFolder {
  std::string path;
  std::vector<platform::FileIdentity> files;
};

// The 25 user operations (UOP 0 to 24) of a user-operation word in host order.
inline constexpr std::uint32_t kAllUserOperations = 0x01FFFFFFu;

class CDvd : public CDvdRootBase {
public:
  static constexpr std::uint8_t kVersion = 2;

  // A new disc: an empty VMG and one empty title set, editable, no listener.
  CDvd();
  // A silent, editable copy (no listener) with the source's flags and serial.
  CDvd(const CDvd& source);
  CDvd& operator=(const CDvd& source);
  ~CDvd() override;

  // Tree answers.
  int IndexOfChild(const CDvdNode* child) const override;
  CDvd* Self() override { return this; }
  const CDvd* SelfConst() const override { return this; }
  bool IsModified() const override;
  void ClearModified() override;
  bool Accept(CDvdVisitor& visitor, CProblemList* problems) override;
  bool GetWalkSteps(std::vector<CWalkStep>& steps) override;
  void AcceptClass(CNodeClassVisitor& visitor) override { visitor.Visit(*this); }
  CDvd* GetRootDisc() override { return this; }
  void InvalidateCache() override;
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override;
  std::uint16_t GetChildCount() const override { return static_cast<std::uint16_t>(m_titleSets.GetCount() + 1); }
  CDvdNode* GetChild(int i) const override;
  std::string GetChildName(int i) const override;

  // Change notices (CDvdRootBase).
  bool IsEditable() const override { return m_editable; }
  void SetEditable(bool editable) { m_editable = editable; }
  void SetChangeListener(CCallback<CDvdChange*>* listener) { m_listener = listener; }
  // A change inside another is part of it. The outermost one tallies the limits when it begins and
  // again when it ends: an end notice whose edit took the disc past a limit carries the reason, and
  // the listener gives back the disc as it was before the begin notice. Before the tally, each domain
  // whose material the edit changed declares the streams of all its material (CDomainMaterial); an
  // edit that stands and leaves a disc of both video standards carries the warning.
  void BeginChange(CDvdNode* node, const char* name, const std::string& path) override;
  void EndChange(CDvdNode* node) override;
  void NotifyNodeChanged(CDvdNode* node) override;
  void NotifyOpenNode(const CFieldRef& where);
  void NotifyOpenNodeInNewWindow(const CFieldRef& where);
  bool IsPal() const override;
  bool RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) override;
  bool RenumberVmgReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) override {
    return m_vmg.RenumberReferences(kind, first, delta, limit);
  }

  // The VMG reset, no title set.
  void Clear();
  // The VMG reset and one empty title set.
  void Reset();
  CVts* AddVtsCopy(const CVts& titleSet);
  // Refused (false) for the last title set: a disc without one is not a disc players or our own
  // reader accept. The VMG titles that play the title set go with it, each with a note to notes (when
  // given); the references to later title sets and VMG titles follow them down.
  bool DeleteVts(std::uint32_t index, CMessageSink* notes = nullptr);

  CVmg& GetVmg() { return m_vmg; }
  const CVmg& GetVmg() const { return m_vmg; }
  std::uint32_t GetVtsCount() const { return m_titleSets.GetCount(); }
  CVts* GetVts(std::uint32_t i) const { return i < m_titleSets.GetCount() ? m_titleSets[i] : nullptr; }
  // The block lists of every domain: the VMG's menus, then each title set's menus and titles.
  std::vector<CAngleBlockList*> GetDomainBlockLists();

  // Import, export and the project record.
  bool ImportFolder(CMessageSink& sink, const std::string& folder, CProgressSink* progress);
  // A checker given (the structure checker of DVD/check) walks the disc first: what it finds is logged
  // as warnings, and the disc is written as it is; only once it was written does the log say so (an
  // export refused, cancelled or failed on the way never does).
  // The export holds the folder's export lock while it writes (ExportFolderLock.h): the caller's
  // lock when it holds the folder's for its whole command, else one of its own, and a folder another
  // export writes into is refused. An export of the modified files (onlyModified) keeps the VOBs of
  // the domains it would write from the same things as the export the record describes wrote them
  // from (the digests are equal), whatever edits came between; every other domain is written. A VOB
  // it keeps must still be the file the record says the last export left; otherwise the export is
  // refused before any file is written, naming the first that is not. Once the disc is complete the
  // record (when given) becomes what this export left, and the files the old record names that the
  // disc has no place for any longer are removed.
  bool ExportFolder(CMessageSink& sink, const std::string& folder, bool onlyModified, CProgressSink* progress,
                    bool writeIfo, CDvdVisitor* checker = nullptr, CExportRecord* record = nullptr,
                    const platform::CFolderLock* lock = nullptr);
  bool Save(CMessageSink& sink, COutStream& out, CProgressSink* progress) const;
  bool Load(CMessageSink& sink, CInStream& in, CProgressSink* progress);
  // The rule the load keeps, also kept by every edit (EditLimits.h): at most kMaxTitleSets title sets.
  static bool HoldsTitleSets(std::uint64_t count) { return count <= kMaxTitleSets; }
  // Reads a project file written from this disc as an open of it would, into a disc of its own that
  // is dropped afterwards, except that the VOB data sets its records name are this disc's (no VOB file
  // is opened again and nothing is asked): true when the project reader takes the file, else false
  // with the reader's reasons in the sink.
  bool ReadsBack(CMessageSink& sink, CInStream& in, CProgressSink* progress) const;

  // The folders the disc was imported from (a merge holds those of its discs); kept by copies,
  // empty for a new disc and for a loaded project, whose record holds no folder.
  const std::vector<CImportFolder>& GetImportFolders() const { return m_importFolders; }

  std::uint64_t GetExportSize() const;
  std::uint64_t GetSourceSize() const;
  // Adds the data set of every block list of the disc (VMG menus, each title set's menus and titles)
  // to out, each once.
  void CollectVobData(CDynArray<CVobData*>& out) const;
  void RemoveUnusedBlocks() override;

  // Merging (DvdMerge.cpp). The discs are the chosen projects' roots in the user's order; the merge
  // reads them and never changes them.
  //
  // True when the discs may be merged; text gets the messages for the merge dialog, each ending in
  // "\r\n" (there may be warnings when the answer is true).
  static bool CheckMerge(const CDynArray<const CDvd*>& discs, std::string& text);
  // This root becomes the merge of the discs, which CheckMerge accepted: the title sets of every disc
  // one after the other, then a selection title set whose still root menu has a button per disc; the
  // disc starts with that menu, and button k starts what disc k's First Play started. The selection
  // title set declares the video standard of its stock picture; discs of both standards are merged
  // all the same, with a warning through the sink.
  bool Merge(CMessageSink& sink, const CDynArray<const CDvd*>& discs, CProgressSink* progress);
  // On a copy of a disc that will follow discs with t VMG titles, m VMG menu PGCs and s title sets:
  // First Play becomes a VMG menu PGC, and every reference moves behind those of the discs before.
  // The VMG menu PGC index (from 0) of the former First Play.
  std::uint16_t PrepareForMerge(std::uint16_t vmgTitleOffset, std::uint16_t vmgPgcOffset, std::uint16_t titleSetOffset);

  // Disc-wide passes: the VMG's, then every title set's, in order.
  // Mode 1 with both parameters 0: cell commands that make players skip the hidden blocks.
  bool BypassHiddenBlocks(CMessageSink* sink = nullptr);
  // The command rewrites of CCommandBytes (mode, which, value); true when anything changed.
  bool TransformCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value, CMessageSink* sink = nullptr);
  // Whether every part can take that rewrite; stops at the first that cannot.
  bool CheckCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value) const;
  // Bit n: general register n is used by some command of the disc, buttons included.
  std::uint16_t GetUsedRegisterMask() const override;
  // Every PGC and every VOB cell: the user-operation bits the mask selects (host order, UOP 0 in bit
  // 0) take the value's.
  void UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value);
  // Every user operation allowed everywhere.
  void EnableAllOperations();
  void RemoveParentalManagement();
  bool HasParentalManagement() const;
  void HideTransitions();
  void ConvertMenusToStill();

private:
  // After an import: a VMG whose title search table lists no titles gets one for every title of
  // the title sets, with a warning.
  void RepairVmgTitles(CMessageSink& sink);
  // After an import or a project load: the links, chapters and VMG titles that lead nowhere are
  // kept as they are and named, each with its table and entry.
  void WarnOfBrokenReferences(CMessageSink& sink) const;

  void Send(std::uint32_t kind, CDvdNode* node, const char* label, const std::string& place,
            const CFieldRef& where = CFieldRef(), const std::string& refusal = std::string(),
            const std::string& warning = std::string());
  // What the VMG's tables need of each title set after the title sets were written.
  std::vector<CVmgTitleSet> DescribeTitleSets() const;
  // The merge's last title set: its title, and its root menu with a button per disc that starts the
  // VMG menu PGC of that disc's former First Play (firstPlay[i], from 0).
  // The selection title set, appended last; true when its picture is PAL.
  bool BuildSelectionTitleSet(const std::vector<std::uint16_t>& firstPlay);

  CVmg m_vmg;
  COwningArray<CVts> m_titleSets;
  CCallback<CDvdChange*>* m_listener = nullptr;
  bool m_editable = true;
  std::vector<CImportFolder> m_importFolders;
  // The changes begun and not yet ended, and the limits as they were when the outermost began.
  int m_changeDepth = 0;
  CEditLimits m_limitsBefore;
  CDomainMaterial m_materialBefore;
};

