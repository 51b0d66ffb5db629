#include "DVD/tree/Dvd.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/ExportFolderLock.h"
#include "DVD/tree/ExportFolderRule.h"
#include "DVD/tree/ExportRecord.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/VmgInfoFiles.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/PassOnSink.h"
#include "Shared/ProgressPart.h"
#include "Shared/ProgressSink.h"
#include "Shared/StringHelpers.h"
#include "platform/File.h"
#include "platform/FolderLock.h"
#include "platform/HugePages.h"

namespace fs = std::filesystem;

namespace {

// The folder as the readers and writers take it: ending with a separator.
std::string FolderText(const std::string& folder) {
  if (folder.empty() || folder.back() != '/') return folder + '/';
  return folder;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// False, with an error, for a destination an export must not write into: none given (it would be the
// root of the file system), or one where a file written or removed could be a file the disc is read
// from (the rule every export command of the program checks first as well).
bool CheckExportFolder(CMessageSink& sink, const CDvd& dvd, const std::string& folder) {
  if (folder.empty()) {
    sink.Error("No folder was given to export the disc into.");
    return false;
  }
  if (const std::string clash = FindExportSourceClash(folder, GetDiscSources(dvd)); !clash.empty()) {
    sink.Error(clash);
    return false;
  }
  return true;
}

// Logs what the structure checker finds, as warnings: a disc with problems that players or readers
// may refuse is still written (users open damaged discs to repair them), but never in silence. The
// disc is checked before anything is written, so the warnings do not say it was written: an export
// refused or cancelled on the way writes nothing. Returns how many problems there were.
std::uint32_t WarnOfProblems(CMessageSink& sink, CDvd& dvd, CDvdVisitor& checker) {
  constexpr std::uint32_t kListed = 50;
  CProblemList problems;
  dvd.Accept(checker, &problems);
  const std::uint32_t count = problems.GetCount();
  if (count == 0) return 0;
  sink.Warning(FormatText("The disc has %u problem(s) that players may refuse.", count));
  for (std::uint32_t i = 0; i < count && i < kListed; ++i) {
    const CCheckItem* item = problems.GetItem(i);
    sink.Warning(item->GetField().GetText() + " >> " + item->GetText());
  }
  if (count > kListed) sink.Warning(FormatText("... and %u more.", count - kListed));
  return count;
}

// The messages of a project's reading, passed on as they come. A record reader that does not accept
// what it read (a version, a count past the bytes left, a record cut by the file's end) says
// "Unexpected archive content" and knows no more; here the message says where in the project file
// the reading stopped and what that may mean.
class CProjectReadSink : public CPassOnSink {
public:
  CProjectReadSink(CMessageSink& to, CInStream& in) : CPassOnSink(&to), m_in(in) {}

  void Error(const char* text, const char* location) override {
    if (!text || std::strcmp(text, kUnexpectedArchiveContent) != 0) return CPassOnSink::Error(text, location);
    const std::string where = FormatText("%s at byte %llu of the project file's %llu bytes: the file is damaged or "
                                         "cut, or it is no project file.",
                                         text, static_cast<unsigned long long>(m_in.m_byteCount),
                                         static_cast<unsigned long long>(m_in.GetSize()));
    CPassOnSink::Error(where.c_str(), location);
  }
  using CMessageSink::Error;

private:
  CInStream& m_in;
};

// Removes the VMG's IFO and BUP an export that failed may have left: without them the folder is not
// taken for a disc.
void RemoveVmgIfo(const std::string& folder) {
  CMessageSink quiet;
  RemoveVmgInfoFiles(quiet, folder);
}

// Removes the VOBs, IFOs and BUPs of title sets 1 to count.
void RemoveTitleSetFiles(const std::string& folder, std::uint32_t count) {
  for (std::uint32_t n = 1; n <= count; ++n) {
    const auto number = static_cast<std::uint8_t>(n);
    for (int part = 0; part <= CDiskVobFile::kMaxTitleParts; ++part)
      platform::RemoveFileQuietly(folder + CDiskVobFile::PartName(number, part));
    platform::RemoveFileQuietly(folder + FormatText("VTS_%02u_0.IFO", n));
    platform::RemoveFileQuietly(folder + FormatText("VTS_%02u_0.BUP", n));
  }
}

// The name of title set number's IFO file.
std::string TitleSetIfoName(std::uint32_t number) { return FormatText("VTS_%02u_0.IFO", number); }

constexpr const char* kVmgIfoName = "VIDEO_TS.IFO";

// The sizes of the IFO files in a disc folder, by name in capitals: what the reading of each part
// of the disc weighs in the progress of an import.
std::map<std::string, std::uint64_t> IfoFileSizes(const std::string& folder) {
  std::map<std::string, std::uint64_t> sizes;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Upper(it->path().filename().string());
    if (!name.ends_with(".IFO")) continue;
    std::error_code sizeError;
    const std::uint64_t size = it->file_size(sizeError);
    if (!sizeError) sizes[name] = size;
  }
  return sizes;
}

// A missing file still takes a step: its reading fails or finds little, but is not free.
std::uint64_t IfoWeight(const std::map<std::string, std::uint64_t>& sizes, const std::string& name) {
  const auto found = sizes.find(name);
  return found == sizes.end() ? 1 : std::max<std::uint64_t>(found->second, 1);
}

// A damaged disc whose domain has more cells than a domain holds is kept as read, so that its work
// can still be exported, and each such domain is named with what that takes: the export writes it
// once the blocks past the limit are deleted. Its VOB files alone hold more cells than a project
// records, so the project can't be saved.
void WarnOfDomainsPastTheBlockLimit(CMessageSink& sink, CDvd& dvd) {
  for (const CAngleBlockList* list : dvd.GetDomainBlockLists()) {
    const std::uint32_t count = list->GetBlockCount();
    if (count <= kMaxBlocksInDomain) continue;
    sink.Warning(FormatText("%s holds %u blocks, one per cell read; a domain holds at most %u. The disc is kept as "
                            "read: it can be exported once %u of these blocks are deleted, but the project can't be "
                            "saved, as its VOB files hold more cells than a project records.",
                            list->GetPath().c_str(), count, kMaxBlocksInDomain, count - kMaxBlocksInDomain));
  }
}

}  // namespace

// ---- Node ---------------------------------------------------------------------------------------

CDvd::CDvd() : m_vmg(this) { Reset(); }

CDvd::CDvd(const CDvd& source) : CDvdRootBase(source), m_vmg(this) {
  m_parent = nullptr;
  *this = source;
}

CDvd& CDvd::operator=(const CDvd& source) {
  if (this == &source) return *this;
  Clear();
  m_vmg = source.m_vmg;
  for (const CVts* set : source.m_titleSets) AddVtsCopy(*set);
  m_importFolders = source.m_importFolders;
  CDvdNode::operator=(source);
  return *this;
}

CDvd::~CDvd() { Clear(); }

void CDvd::Clear() {
  SetModified();
  m_vmg.Reset();
  m_titleSets.Clear();
  m_titleSets.FreeExtra();
  m_importFolders.clear();
}

void CDvd::Reset() {
  Clear();
  m_titleSets.Add(std::make_unique<CVts>(this));
}

CVts* CDvd::AddVtsCopy(const CVts& titleSet) {
  return m_titleSets[m_titleSets.Add(std::make_unique<CVts>(titleSet, this))];
}

bool CDvd::DeleteVts(std::uint32_t index, CMessageSink* notes) {
  if (index >= m_titleSets.GetCount() || m_titleSets.GetCount() == 1) return false;
  // The VMG titles of the title set go with it, and the commands naming them or later ones follow,
  // as when a title is deleted.
  m_vmg.GetVmgTitles().DeleteTitlesPlaying(index, std::nullopt, notes);
  RenumberReferences(REF_TITLE_SET, static_cast<std::uint16_t>(index + 1), -1, 0xFFFF);
  m_titleSets.RemoveAt(index);
  return true;
}

int CDvd::IndexOfChild(const CDvdNode* child) const {
  for (std::uint32_t i = 0; i < m_titleSets.GetCount(); ++i)
    if (m_titleSets[i] == child) return static_cast<int>(i);
  return -1;
}

bool CDvd::IsModified() const {
  if (CDvdNode::IsModified() || m_vmg.IsModified()) return true;
  for (const CVts* set : m_titleSets)
    if (set->IsModified()) return true;
  return false;
}

void CDvd::ClearModified() {
  CDvdNode::ClearModified();
  m_vmg.ClearModified();
  for (CVts* set : m_titleSets) set->ClearModified();
}

bool CDvd::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  // A walk over the whole disc starts from an empty list.
  if (problems) problems->RemoveAll();
  return AcceptSteps(visitor, problems);
}

bool CDvd::GetWalkSteps(std::vector<CWalkStep>& steps) {
  steps.push_back({});
  steps.push_back({&m_vmg});
  for (CVts* set : m_titleSets) steps.push_back({set});
  return true;
}

void CDvd::InvalidateCache() {
  m_vmg.InvalidateCache();
  for (CVts* set : m_titleSets) set->InvalidateCache();
}

void CDvd::Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) {
  if (code == NOTIFY_CLEAR_BREAKPOINTS) SetFlags(static_cast<std::uint8_t>(GetFlags() & ~NODE_FLAG_BREAKPOINT));
  m_vmg.Notify(sender, code, p1, p2);
  for (CVts* set : m_titleSets) set->Notify(sender, code, p1, p2);
}

CDvdNode* CDvd::GetChild(int i) const {
  if (i == 0) return const_cast<CVmg*>(&m_vmg);
  return i > 0 ? GetVts(static_cast<std::uint32_t>(i - 1)) : nullptr;
}

std::string CDvd::GetChildName(int i) const {
  if (i == 0) return "Video Manager";
  return i > 0 ? FormatText("Video Title Set %d", i) : std::string();
}

// ---- Change notices -----------------------------------------------------------------------------

void CDvd::Send(std::uint32_t kind, CDvdNode* node, const char* label, const std::string& place, const CFieldRef& where,
                const std::string& refusal, const std::string& warning) {
  if (!m_listener) return;
  CDvdChange change;
  change.kind = kind;
  change.node = node;
  change.destination = where;
  change.label = label ? label : "";
  change.place = place;
  change.refusal = refusal;
  change.warning = warning;
  m_listener->Invoke(&change);
}

void CDvd::BeginChange(CDvdNode* node, const char* name, const std::string& path) {
  if (m_changeDepth++ == 0) {
    m_limitsBefore = CEditLimits::Of(*this);
    m_materialBefore = CDomainMaterial::Of(*this);
  }
  Send(CHANGE_BEGIN, node, name, path);
  // Every edit leaves the disc modified, whatever parts it marks: the state before it (the snapshot
  // the notice made) keeps its own marks.
  SetModified();
}

void CDvd::EndChange(CDvdNode* node) {
  // Cached masks, sizes and NAV packs of the changed part are computed again before the views
  // repaint on the notice.
  if (CDvdNode* owner = node ? node->GetDomainOwner() : this) owner->InvalidateCache();
  // Whatever the edit was, the disc it leaves is judged as it is, not by the edit's own forecast.
  std::string refusal;
  std::string warning;
  if (m_changeDepth > 0 && --m_changeDepth == 0) {
    // What a domain declares follows from all its blocks, whichever edit brought or took material.
    CDomainMaterial::DeclareChanged(*this, m_materialBefore);
    refusal = m_limitsBefore.PassedBy(CEditLimits::Of(*this));
    if (refusal.empty()) warning = m_materialBefore.MixedBy(CDomainMaterial::Of(*this));
  }
  Send(CHANGE_END, node, "", "", CFieldRef(), refusal, warning);
}

void CDvd::NotifyNodeChanged(CDvdNode* node) { Send(CHANGE_WITHOUT_UNDO, node, "", ""); }
void CDvd::NotifyOpenNode(const CFieldRef& where) { Send(CHANGE_OPEN_NODE, nullptr, "", "", where); }
void CDvd::NotifyOpenNodeInNewWindow(const CFieldRef& where) {
  Send(CHANGE_OPEN_NODE_NEW_WINDOW, nullptr, "", "", where);
}

bool CDvd::IsPal() const {
  CStreamSet set(nullptr);
  bool found = m_vmg.GetMenuBlocks().GetFirstSourceStreamSet(set, nullptr);
  for (std::uint32_t i = 0; !found && i < m_titleSets.GetCount(); ++i) {
    found = m_titleSets[i]->GetMenuBlocks().GetFirstSourceStreamSet(set, nullptr) ||
            m_titleSets[i]->GetTitleBlocks().GetFirstSourceStreamSet(set, nullptr);
  }
  return found && set.m_video.IsPal();
}

bool CDvd::RenumberReferences(std::uint8_t kind, std::uint16_t first, int delta, std::uint16_t limit) {
  bool changed = m_vmg.RenumberReferences(kind, first, delta, limit);
  for (CVts* set : m_titleSets) changed = set->RenumberReferences(kind, first, delta, limit) || changed;
  return changed;
}

// ---- Disc-wide passes ---------------------------------------------------------------------------

bool CDvd::BypassHiddenBlocks(CMessageSink* sink) { return TransformCommands(1, 0, 0, sink); }

bool CDvd::TransformCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value, CMessageSink* sink) {
  bool changed = m_vmg.TransformCommands(mode, which, value, sink);
  for (CVts* set : m_titleSets) changed = set->TransformCommands(mode, which, value, sink) || changed;
  return changed;
}

bool CDvd::CheckCommands(std::uint8_t mode, std::uint16_t which, std::uint16_t value) const {
  if (!m_vmg.CheckCommands(mode, which, value)) return false;
  for (const CVts* set : m_titleSets)
    if (!set->CheckCommands(mode, which, value)) return false;
  return true;
}

std::uint16_t CDvd::GetUsedRegisterMask() const {
  std::uint16_t mask = m_vmg.GetUsedRegisterMask();
  for (const CVts* set : m_titleSets) mask = static_cast<std::uint16_t>(mask | set->GetUsedRegisterMask());
  return mask;
}

void CDvd::UpdateProhibitedOperations(std::uint32_t mask, std::uint32_t value) {
  m_vmg.UpdateProhibitedOperations(mask, value);
  for (CVts* set : m_titleSets) set->UpdateProhibitedOperations(mask, value);
}

void CDvd::EnableAllOperations() { UpdateProhibitedOperations(kAllUserOperations, 0); }

void CDvd::RemoveParentalManagement() {
  m_vmg.RemoveParentalManagement();
  for (CVts* set : m_titleSets) set->RemoveParentalManagement();
}

bool CDvd::HasParentalManagement() const {
  if (m_vmg.HasParentalManagement()) return true;
  for (const CVts* set : m_titleSets)
    if (set->HasParentalManagement()) return true;
  return false;
}

void CDvd::HideTransitions() {
  m_vmg.HideTransitions();
  for (CVts* set : m_titleSets) set->HideTransitions();
}

void CDvd::ConvertMenusToStill() {
  m_vmg.ConvertMenusToStill();
  for (CVts* set : m_titleSets) set->ConvertMenusToStill();
}

// ---- Sizes --------------------------------------------------------------------------------------

std::vector<CVmgTitleSet> CDvd::DescribeTitleSets() const {
  std::vector<CVmgTitleSet> sets;
  for (const CVts* vts : m_titleSets) {
    CVmgTitleSet set;
    set.facts = vts->GetTitleSetFacts();
    set.parental = &vts->GetParentalTable();
    set.attributes = {vts->GetCategory(), &vts->GetMenuBlocks().GetStreamSet(), &vts->GetTitleBlocks().GetStreamSet()};
    sets.push_back(std::move(set));
  }
  return sets;
}

std::uint64_t CDvd::GetExportSize() const {
  const std::vector<CVmgTitleSet> sets = DescribeTitleSets();
  std::uint64_t bytes = 2 * m_vmg.GetIfoSize(sets) + m_vmg.GetMenuExportSize();
  for (const CVts* vts : m_titleSets)
    bytes += 2 * vts->GetIfoSize() + vts->GetMenuExportSize() + vts->GetTitleExportSize();
  return bytes;
}

void CDvd::CollectVobData(CDynArray<CVobData*>& out) const {
  m_vmg.GetMenuBlocks().CollectVobData(out);
  for (const CVts* vts : m_titleSets) {
    vts->GetMenuBlocks().CollectVobData(out);
    vts->GetTitleBlocks().CollectVobData(out);
  }
}

std::uint64_t CDvd::GetSourceSize() const {
  const std::vector<CVmgTitleSet> sets = DescribeTitleSets();
  std::uint64_t bytes = 2 * m_vmg.GetIfoSize(sets) + m_vmg.GetMenuSourceSize();
  for (const CVts* vts : m_titleSets)
    bytes += 2 * vts->GetIfoSize() + vts->GetMenuSourceSize() + vts->GetTitleSourceSize();
  return bytes;
}

void CDvd::RemoveUnusedBlocks() {
  m_vmg.RemoveUnusedMenuBlocks();
  for (CVts* vts : m_titleSets) {
    vts->RemoveUnusedMenuBlocks();
    vts->RemoveUnusedTitleBlocks();
  }
}

// ---- Import and export --------------------------------------------------------------------------

bool CDvd::ImportFolder(CMessageSink& sink, const std::string& given, CProgressSink* progress) {
  // The stream scans of the data sets read the disc while the import would: they start after it.
  const CVobDataScheduler::CHold holdScans;
  Clear();
  // The model of a disc of thousands of cells is tens of thousands of small records: a heap of 2 MiB
  // pages takes a fault where one of 4 KiB pages takes 512, the larger part of the time otherwise.
  platform::PreferHugePagesForThreadHeap();
  sink.Info(FormatText("Read DVD from: %s", given.c_str()));
  const std::string folder = FolderText(given);
  std::error_code ec;
  if (!fs::is_directory(fs::path(folder), ec)) {
    sink.Error("Path to DVD does not exist.");
    Reset();
    return false;
  }
  m_importFolders.push_back({folder, DiscFileIdentities(folder)});
  // The bar moves through the VMG and each title set in proportion to the size of its IFO file,
  // whose tables (cells, VOBUs, PGCs) are what the reading works through.
  const std::map<std::string, std::uint64_t> ifoSizes = IfoFileSizes(folder);
  std::uint64_t titleSetBytes = 0;
  for (const auto& [name, size] : ifoSizes)
    if (name != kVmgIfoName) titleSetBytes += size;
  const CProgressStages discStages(progress, {IfoWeight(ifoSizes, kVmgIfoName), titleSetBytes});
  if (progress) progress->SetText("Reading VMG.");
  std::uint32_t count = 0;
  COwningArray<CParentalTable> parental;
  bool vmgRead = false;
  {
    CProgressPart vmgPart = discStages.Part(0);
    vmgRead = m_vmg.ReadIfo(sink, folder, &count, parental, vmgPart.Sink());
  }
  if (!vmgRead) {
    if (!sink.m_canceled) sink.Info("can't load VMG.");
    Reset();
    return false;
  }
  // File names hold two digits: a VMG that announces more title sets is damaged.
  if (count > kMaxTitleSets) {
    sink.Error(FormatText("The VMG announces %u title sets; a disc holds at most %u.", count, kMaxTitleSets));
    Reset();
    return false;
  }
  if (parental.GetCount() > 0 && parental.GetCount() < count)
    sink.Warning("Parental Management Info is not available for some Title Sets.");
  CProgressPart titleSetsPart = discStages.Part(1);
  CProgressSink* titleSetsProgress = titleSetsPart.Sink();
  std::uint64_t titleSetsTotal = 0;
  for (std::uint32_t i = 1; i <= count; ++i) titleSetsTotal += IfoWeight(ifoSizes, TitleSetIfoName(i));
  if (titleSetsProgress) titleSetsProgress->Start(titleSetsTotal);
  std::uint64_t titleSetsDone = 0;
  const CParentalTable none;
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (progress) progress->SetText(FormatText("Reading VTS %u.", i));
    platform::PreferHugePagesForThreadHeap();  // a heap the arena added meanwhile
    CVts* vts = m_titleSets[m_titleSets.Add(std::make_unique<CVts>(this))];
    const CParentalTable& table = i <= parental.GetCount() ? *parental[i - 1] : none;
    const std::uint64_t weight = IfoWeight(ifoSizes, TitleSetIfoName(i));
    bool read = false;
    {
      CProgressPart vtsPart(titleSetsProgress, titleSetsDone, titleSetsDone + weight);
      read = vts->ReadIfo(sink, table, folder, static_cast<std::uint8_t>(i), vtsPart.Sink());
    }
    titleSetsDone += weight;
    if (!read) {
      if (!sink.m_canceled) sink.Info(FormatText("can't load VTS %u", i));
      Reset();
      return false;
    }
    if (progress) {
      if (progress->IsCancelled()) {
        sink.Canceled();
        Reset();
        return false;
      }
    }
  }
  RepairVmgTitles(sink);
  WarnOfBrokenReferences(sink);
  RemoveUnusedBlocks();
  WarnOfDomainsPastTheBlockLimit(sink, *this);
  // An export of the disc as read writes every stream of its material, also those no PGC selects.
  for (CAngleBlockList* list : GetDomainBlockLists()) list->KeepUnselectedStreams();
  return true;
}

void CDvd::WarnOfBrokenReferences(CMessageSink& sink) const {
  m_vmg.WarnOfBrokenLinks(sink);
  for (std::uint32_t i = 0; i < m_titleSets.GetCount(); ++i)
    m_titleSets[i]->WarnOfBrokenReferences(sink, static_cast<std::uint8_t>(i + 1));
  // VMG titles that name no title of the disc are kept as they are (the VMG titles view shows them,
  // and the user may mend them there); each is named, up to a number a log can show.
  constexpr std::size_t kListed = 50;
  const std::vector<std::string> missing = m_vmg.GetVmgTitles().DescribeMissingTargets();
  for (std::size_t i = 0; i < missing.size() && i < kListed; ++i)
    sink.Warning("VMG: in the title search table (TT_SRPT), " + missing[i] + "; it is kept as read.");
  if (missing.size() > kListed)
    sink.Warning(FormatText("VMG: in the title search table (TT_SRPT), %zu more titles name no title of the disc; "
                            "they are kept as read.",
                            missing.size() - kListed));
}

void CDvd::RepairVmgTitles(CMessageSink& sink) {
  CVmgTitles& titles = m_vmg.GetVmgTitles();
  if (titles.GetCount() != 0) return;
  // A disc without titles in its title search table can play none: every title of every title set
  // becomes one, in order, as an authoring program lists them.
  for (std::uint32_t s = 0; s < m_titleSets.GetCount(); ++s)
    for (std::uint32_t t = 0; t < m_titleSets[s]->GetTitles().GetCount(); ++t)
      if (titles.GetCount() < kMaxTitles)
        titles.AddEntry({static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(t)});
  if (titles.GetCount() != 0)
    sink.Warning(FormatText("VMG: the title search table (TT_SRPT) lists no titles; it was made anew from the %u "
                            "titles of the title sets.",
                            titles.GetCount()));
}

namespace {

// The VOB domains of a disc in the order an export writes them: each title set's menus and titles,
// then the VMG menus (title set 0).
struct CVobDomain {
  std::uint8_t titleSet;
  bool menu;
  CAngleBlockList* blocks;
  CVts* vts;  // null for the VMG

  CExportRecord::Domain Key() const { return {titleSet, menu}; }
  // Still times and VOB ids as the export gives them.
  bool Prepare(CMessageSink& sink, CVmg& vmg) const {
    if (!vts) {
      vmg.PrepareMenuVobForExport(sink);
      return true;
    }
    return menu ? vts->PrepareMenuVobForExport(sink) : vts->PrepareTitleVobsForExport(sink);
  }
};
std::vector<CVobDomain> DomainsInExportOrder(CDvd& dvd) {
  std::vector<CVobDomain> domains;
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    const auto number = static_cast<std::uint8_t>(i + 1);
    CVts* vts = dvd.GetVts(i);
    domains.push_back({number, true, &vts->GetMenuBlocks(), vts});
    domains.push_back({number, false, &vts->GetTitleBlocks(), vts});
  }
  domains.push_back({0, true, &dvd.GetVmg().GetMenuBlocks(), nullptr});
  return domains;
}

// The VOB files of a domain: its one menu file, or the title parts from 1 while the test holds for
// the next one (the first is always named).
template <typename HasPart>
std::vector<std::string> DomainVobNames(const CVobDomain& domain, HasPart hasPart) {
  if (domain.menu) return {CDiskVobFile::PartName(domain.titleSet, 0)};
  std::vector<std::string> names{CDiskVobFile::PartName(domain.titleSet, 1)};
  for (int part = 2; part <= CDiskVobFile::kMaxTitleParts; ++part) {
    std::string name = CDiskVobFile::PartName(domain.titleSet, part);
    if (!hasPart(name)) break;
    names.push_back(std::move(name));
  }
  return names;
}

// Which domains an update leaves as the last export wrote them (marked on their block lists): those
// whose VOBs it would write now from the same things as that export wrote them from, however the
// project came there. A domain with modified marks is written without asking; any other is laid out
// first, as the export would write it, and its digest compared with the one recorded. False, with
// the error, when the layout fails or a VOB to be kept is not the file the last export left (the
// tables written would describe another file).
bool PlanUpdate(CMessageSink& sink, CDvd& dvd, const CExportRecord& record, const std::string& given,
                const std::string& folder, CProgressSink* progress) {
  std::vector<CVobDomain> compared;
  std::uint64_t total = 0;
  for (const CVobDomain& domain : DomainsInExportOrder(dvd)) {
    domain.blocks->ForgetLastExport();
    if (domain.blocks->GetBlockCount() == 0 || domain.blocks->IsModified() || !record.FindDomainDigest(domain.Key()))
      continue;
    compared.push_back(domain);
    total += domain.blocks->GetSourceSize();
  }
  if (compared.empty()) return true;
  if (progress) {
    progress->SetText("Comparing the disc with the last export...");
    progress->Start(total);
    progress->Advance(0);
  }
  for (const CVobDomain& domain : compared) {
    CCellAddressList cells;
    CVobuAddressList vobus;
    std::uint64_t bytes = 0;
    if (!domain.Prepare(sink, dvd.GetVmg()) ||
        !domain.blocks->LayOutVobs(sink, domain.titleSet, domain.menu, cells, vobus, bytes, progress))
      return false;
    if (!(domain.blocks->GetExportDigest() == *record.FindDomainDigest(domain.Key()))) continue;
    for (const std::string& name : DomainVobNames(domain, [&](const std::string& part) { return record.Holds(part); })) {
      const std::string change = record.FindChange(folder, name);
      if (change.empty()) continue;
      sink.Error(
          FormatText("The modified files can't be exported into %s: %s%s %s. An export of the modified "
                     "files keeps the VOB files of the parts that did not change as the last export left "
                     "them; export the whole disc instead.",
                     given.c_str(), folder.c_str(), name.c_str(), change.c_str()));
      return false;
    }
    domain.blocks->KeepLastExport(std::move(cells), std::move(vobus), bytes);
  }
  return true;
}

// Every file of the disc as a completed export left it in the folder, and the digest of each VOB
// domain it wrote.
void RecordExport(CDvd& dvd, CExportRecord& record, const std::string& folder) {
  record.Clear();
  record.Add(folder, kVmgIfoName);
  record.Add(folder, "VIDEO_TS.BUP");
  for (std::uint32_t n = 1; n <= dvd.GetVtsCount(); ++n) {
    record.Add(folder, TitleSetIfoName(n));
    record.Add(folder, FormatText("VTS_%02u_0.BUP", n));
  }
  for (const CVobDomain& domain : DomainsInExportOrder(dvd)) {
    if (domain.blocks->GetBlockCount() == 0) continue;
    record.SetDomainDigest(domain.Key(), domain.blocks->GetExportDigest());
    for (const std::string& name : DomainVobNames(
             domain, [&](const std::string& part) { return platform::GetPathIdentity(folder + part, false).has_value(); }))
      record.Add(folder, name);
  }
}

// The files the last export left that the disc now has no place for (a title set deleted, a domain
// emptied, fewer title parts): removed, where each is still the file that export left.
void RemoveFilesNoLongerWritten(const CExportRecord& last, const CExportRecord& now, const std::string& folder) {
  for (const std::string& name : last.GetNames())
    if (!now.Holds(name) && last.FindChange(folder, name).empty()) platform::RemoveFileQuietly(folder + name);
}

// Clears the marks of the domains an update keeps on every way out of the export.
class CUpdatePlanScope {
public:
  explicit CUpdatePlanScope(CDvd& dvd) : m_dvd(dvd) {}
  ~CUpdatePlanScope() {
    for (const CVobDomain& domain : DomainsInExportOrder(m_dvd)) domain.blocks->ForgetLastExport();
  }
  CUpdatePlanScope(const CUpdatePlanScope&) = delete;
  CUpdatePlanScope& operator=(const CUpdatePlanScope&) = delete;

private:
  CDvd& m_dvd;
};

}  // namespace

std::vector<CAngleBlockList*> CDvd::GetDomainBlockLists() {
  std::vector<CAngleBlockList*> lists{&m_vmg.GetMenuBlocks()};
  for (CVts* vts : m_titleSets) {
    lists.push_back(&vts->GetMenuBlocks());
    lists.push_back(&vts->GetTitleBlocks());
  }
  return lists;
}

bool CDvd::ExportFolder(CMessageSink& sink, const std::string& given, bool onlyModified, CProgressSink* progress,
                        bool writeIfo, CDvdVisitor* checker, CExportRecord* record, const platform::CFolderLock* lock) {
  if (!CheckExportFolder(sink, *this, given)) return false;
  // One writer at a time: two exports into one folder would remove and replace each other's files.
  platform::CFolderLock ownLock;
  if (!lock || !lock->Holds(given)) {
    if (const std::string busy = LockExportFolder(ownLock, given); !busy.empty()) {
      sink.Error(busy);
      return false;
    }
  }
  // The export reads every VOB itself and counts no stream from the scans: they wait meanwhile, so
  // that it does not share the disc with them.
  const CVobDataScheduler::CPause pauseScans;
  // An export of the modified files keeps the VOBs of the domains it would write as the last export
  // wrote them, and describes them by the tables it writes: each must be the file that export left,
  // whatever the folder's name or the project remember. Decided before any file is written.
  const CUpdatePlanScope plan(*this);
  if (onlyModified && !PlanUpdate(sink, *this, record ? *record : CExportRecord(), given, FolderText(given), progress)) {
    // Cancelled while it compared: as a cancel later on, the folder is left without the VMG's IFO.
    if (sink.m_canceled && writeIfo) RemoveVmgIfo(FolderText(given));
    return false;
  }
  const std::uint32_t problems = checker ? WarnOfProblems(sink, *this, *checker) : 0;
  // Readers refuse a VMG whose title table is empty (libdvdread's ifoOpen and lsdvd among them):
  // nothing is written.
  if (m_vmg.GetVmgTitles().GetCount() == 0) {
    sink.Error("The disc can't be written (players and readers would refuse it): the VMG has no titles.");
    return false;
  }
  // A title set that readers would refuse stops the export before any file is written, not after
  // the title sets before it; each one's faults are named.
  bool playable = m_vmg.GetMenuBlocks().CheckBlockLimit(sink, "The VMG menus can't be written: the VMG menu domain");
  for (std::uint32_t i = 0; i < m_titleSets.GetCount(); ++i)
    playable = m_titleSets[i]->CheckTitlesForExport(sink, static_cast<std::uint8_t>(i + 1)) && playable;
  if (!playable) return false;
  const std::uint64_t total = GetSourceSize();
  const std::string folder = FolderText(given);
  if (progress) {
    progress->Start(total);
    progress->Advance(0);
  }
  // The folder holds no VMG IFO until the disc is complete: an export that fails or is cancelled
  // on the way never leaves one, neither its own nor one of an older disc over a mixture of files.
  // An older one that cannot be removed stops the export before anything is written.
  if (writeIfo && !RemoveVmgInfoFiles(sink, folder)) return false;
  // A whole export that stops on the way takes back the files it wrote, so that the folder holds
  // what it held before less the older disc; an export of the modified files keeps the last one's.
  const bool whole = writeIfo && !onlyModified;
  for (std::uint32_t i = 0; i < m_titleSets.GetCount(); ++i) {
    if (m_titleSets[i]->Export(sink, folder, onlyModified, static_cast<std::uint8_t>(i + 1), progress, writeIfo) ==
        0) {
      if (!sink.m_canceled) sink.Info(FormatText("Can't write VTS %u.", i + 1));
      RemoveVmgIfo(folder);
      if (whole) RemoveTitleSetFiles(folder, i + 1);
      return false;
    }
  }
  if (m_vmg.Export(sink, folder, onlyModified, DescribeTitleSets(), progress, writeIfo) == 0) {
    if (!sink.m_canceled) sink.Info("Can't write VMG.");
    RemoveVmgIfo(folder);
    if (whole) {
      platform::RemoveFileQuietly(folder + "VIDEO_TS.VOB");
      RemoveTitleSetFiles(folder, m_titleSets.GetCount());
    }
    return false;
  }
  if (record && writeIfo) {
    const CExportRecord last = *record;
    RecordExport(*this, *record, folder);
    // A whole export asked about the old files before it began; an update removes its own.
    if (onlyModified) RemoveFilesNoLongerWritten(last, *record, folder);
  }
  if (problems > 0)
    sink.Info(FormatText("The disc was written as it is, with the %u problem(s) players may refuse.", problems));
  return true;
}

// ---- Project record -----------------------------------------------------------------------------

bool CDvd::Save(CMessageSink& sink, COutStream& out, CProgressSink* progress) const {
  const std::uint32_t count = m_titleSets.GetCount();
  if (progress) {
    progress->Start(count + 1);
    progress->Advance(0);
  }
  out.TransferValue(kVersion);
  out.TransferValue(std::uint8_t(0));
  out.TransferValue(m_flags);
  if (progress) progress->SetText("Writing VMG.");
  if (!m_vmg.Save(sink, out, progress)) return false;
  if (progress) progress->Advance(1);
  out.TransferValue(static_cast<std::uint16_t>(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (progress) progress->SetText(FormatText("Writing VTS %u.", i + 1));
    if (!m_titleSets[i]->Save(sink, out, progress)) {
      if (!sink.m_canceled) sink.Info(FormatText("Can't write VTS %u", i + 1));
      return false;
    }
    if (progress) progress->Advance(1);
  }
  return out.m_ok;
}

bool CDvd::ReadsBack(CMessageSink& sink, CInStream& in, CProgressSink* progress) const {
  CDynArray<CVobData*> dataSets;
  CollectVobData(dataSets);
  const CReadBackScope scope(dataSets);
  CDvd read;
  return read.Load(sink, in, progress);
}

bool CDvd::Load(CMessageSink& given, CInStream& in, CProgressSink* progress) {
  CProjectReadSink sink(given, in);
  // Where the user finds a moved folder serves the rest of this project's reading, and nothing else.
  CMovedPathsScope movedPaths;
  if (progress) {
    progress->Start(in.GetSize());
    progress->SetPosition(0);
  }
  std::uint8_t version = 0;
  in.TransferValue(version);
  Clear();
  if (!in.CheckOk(sink)) {
    Reset();
    return false;
  }
  // Version 2 added a byte that nothing uses; later versions are not ours to read.
  if (version == 0 || version > kVersion) {
    sink.Error(FormatText("The file is no project file of this program: it does not begin with a project record "
                          "(its first byte is %u, a project's is 1 to %u).",
                          unsigned(version), unsigned(kVersion)));
    Reset();
    return false;
  }
  if (version >= 2) in.TransferFiller(CRecordFiller<std::uint8_t>{0});
  std::uint8_t flags = 0;
  in.TransferValue(flags);
  if (!in.CheckOk(sink)) {
    Reset();
    return false;
  }
  SetFlags(flags);
  if (progress) progress->SetText("Reading VMG.");
  if (!m_vmg.Load(sink, in, progress)) {
    Reset();
    return false;
  }
  std::uint16_t count = 0;
  in.TransferValue(count);
  if (!in.CheckOk(sink)) {
    Reset();
    return false;
  }
  if (!HoldsTitleSets(count)) {
    sink.Error(FormatText("Too many titlesets (%d)", int(count)));
    Reset();
    return false;
  }
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (progress) progress->SetText(FormatText("Reading VTS %u of %u.", i, unsigned(count)));
    CVts* vts = m_titleSets[m_titleSets.Add(std::make_unique<CVts>(this))];
    if (!vts->Load(sink, in, progress)) {
      sink.Info(FormatText("Can't read VTS %u.", i));
      Reset();
      return false;
    }
  }
  for (CAngleBlockList* list : GetDomainBlockLists()) list->KeepUnselectedStreamsOfOlderRecord();
  WarnOfBrokenReferences(sink);
  // Bytes after the last title set belong to no record: the project opens, but the user is told
  // that the file holds more than was read.
  if (const std::uint64_t left = in.BytesLeft(); left > 0)
    sink.Warning(FormatText("The project file holds %llu bytes after its last record; they were ignored.",
                            static_cast<unsigned long long>(left)));
  return true;
}
