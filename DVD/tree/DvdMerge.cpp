// Merging discs: the check of a selection, the preparation of each disc's copy so that its references
// stay right behind the discs before it, and the merged disc with its selection menu.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "Shared/StringHelpers.h"

namespace {

// Title sets the discs may hold together: the merge adds the selection title set.
constexpr std::uint32_t kMaxMergedTitleSets = kMaxTitleSets - 1;
// User operation 10: the title menu call.
constexpr std::uint32_t kTitleMenuCallOperation = 1u << 10;
// A button number as the highlighted-button register holds it.
constexpr std::uint16_t kButtonNumberUnit = 1024;

// Video standards as bits 5-4 of the first video attribute byte give them.
constexpr int kStandardNtsc = CVideoAttr::kStandardNtsc;
constexpr int kStandardPal = CVideoAttr::kStandardPal;
constexpr int kStandardUnknown = -1;

// The standard a disc's title sets declare in their attributes (the first title set with title
// material, else with menu material): what the discs hold, whether or not they have VMG menus or
// readable VOB files. kStandardUnknown when no title set has material.
int DeclaredStandard(const CDvd& dvd) {
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    const CVts& vts = *dvd.GetVts(i);
    for (const CAngleBlockList* blocks : {&vts.GetTitleBlocks(), &vts.GetMenuBlocks()})
      if (blocks->GetBlockCount() > 0) {
        const int standard = blocks->GetStreamSet().m_video.GetStandard();
        if (standard == kStandardNtsc || standard == kStandardPal) return standard;
      }
  }
  return kStandardUnknown;
}
// The standards the discs declare ("disk 1 PAL, disk 2 NTSC"); mixed when both are among them.
std::string DescribeStandards(const CDynArray<const CDvd*>& discs, bool& mixed) {
  std::string text;
  bool anyPal = false, anyNtsc = false;
  for (std::uint32_t d = 0; d < discs.GetCount(); ++d) {
    const int standard = DeclaredStandard(*discs[d]);
    if (standard == kStandardUnknown) continue;
    anyPal = anyPal || standard == kStandardPal;
    anyNtsc = anyNtsc || standard == kStandardNtsc;
    text += FormatText("%sdisk %d %s", text.empty() ? "" : ", ", static_cast<int>(d + 1),
                       standard == kStandardPal ? "PAL" : "NTSC");
  }
  mixed = anyPal && anyNtsc;
  return text;
}

// Stock cells of the selection menus with 2, 3 and 4 buttons.
constexpr int kPalMergeStockCell = 2;
constexpr int kNtscMergeStockCell = 5;
constexpr std::uint32_t kMaxSelectionButtons = 4;
// The colour table of the selection menu: (Y, Cr, Cb) per entry.
constexpr std::uint8_t kSelectionClut[16][3] = {
    {16, 128, 128}, {16, 128, 128}, {16, 128, 128}, {16, 128, 128}, {16, 128, 128}, {210, 146, 16},
    {210, 146, 16}, {210, 146, 16}, {16, 128, 128}, {144, 34, 53},  {144, 34, 53},  {144, 34, 53},
    {16, 128, 128}, {80, 153, 91},  {72, 139, 95},  {197, 131, 82}};

// The lowest general register no command uses; kGeneralRegisterCount when all are used.
std::uint16_t FreeRegister(const CDvd& dvd) {
  const std::uint16_t used = dvd.GetUsedRegisterMask();
  std::uint16_t r = 0;
  while (r < kGeneralRegisterCount && (used & (1u << r))) ++r;
  return r;
}

}  // namespace

// ---- Check ---------------------------------------------------------------------------------------

bool CDvd::CheckMerge(const CDynArray<const CDvd*>& discs, std::string& text) {
  text.clear();
  if (discs.GetCount() < 2) {
    text += "Select at least two disks for merger.\r\n";
    return false;
  }
  // The stock selection menus have two, three or four buttons.
  if (discs.GetCount() > kMaxSelectionButtons) {
    text += FormatText("Select at most %d disks for merger.\r\n", static_cast<int>(kMaxSelectionButtons));
    return false;
  }
  bool result = true;
  bool lacksFirstPlay = false;
  bool streamsDiffer = false;
  bool haveReference = false;
  CStreamSet reference;
  std::uint32_t titleSets = 0;
  std::uint32_t vmgTitles = 0;
  for (std::uint32_t d = 0; d < discs.GetCount(); ++d) {
    const CDvd& dvd = *discs[d];
    titleSets += dvd.GetVtsCount();
    if (vmgTitles != 0) {
      const std::uint16_t r = FreeRegister(dvd);
      if (!dvd.CheckCommands(2, static_cast<std::uint16_t>(vmgTitles), r)) {
        if (r >= kGeneralRegisterCount) {
          // Its commands would have to read the VMG title from a register that does not exist.
          text += FormatText(
              "All 16 general registers are used in disk %d; the commands that read the vmg_title register can not be "
              "adjusted.\r\n",
              static_cast<int>(d + 1));
          result = false;
        } else {
          text += FormatText(
              "vmg_title register is used for navigation in disk %d. Command(s) can not be adjusted automatically\r\n",
              static_cast<int>(d + 1));
        }
      }
    }
    vmgTitles += dvd.GetVmg().GetVmgTitles().GetCount();
    if (!dvd.GetVmg().GetFirstPlayPgc()) lacksFirstPlay = true;
    CStreamSet streams;
    if (dvd.GetVmg().GetMenuBlocks().GetFirstSourceStreamSet(streams, nullptr)) {
      if (!haveReference) {
        reference = streams;
        haveReference = true;
      } else if (!streams.Equals(reference)) {
        streamsDiffer = true;
      }
    }
  }
  if (lacksFirstPlay) {
    text += "Disk without FirstPlay PGC is selected.\r\n";
    result = false;
  }
  if (streamsDiffer) {
    text += "WARNING: Different VMG streams detected. This may have an undesired effect on the playback of the "
            "DVD.\r\n";
  }
  // Discs without VMG menus are not compared above; a disc of both standards is not one a player
  // must accept.
  bool mixed = false;
  DescribeStandards(discs, mixed);
  if (mixed) {
    text += "WARNING: PAL and NTSC disks are selected. This may have an undesired effect on the playback of the "
            "DVD.\r\n";
  }
  if (titleSets > kMaxMergedTitleSets) {
    text += FormatText("More than %d TitleSets in selected disks.\r\n", static_cast<int>(kMaxMergedTitleSets));
    result = false;
  }
  if (vmgTitles > kMaxTitles) {
    text += FormatText("More than %d VMG Titles in selected disks.\r\n", static_cast<int>(kMaxTitles));
    result = false;
  }
  // The VMG menus of every disc become the merged disc's VMG menu domain.
  std::uint64_t vmgMenuBlocks = 0;
  for (std::uint32_t d = 0; d < discs.GetCount(); ++d) vmgMenuBlocks += discs[d]->GetVmg().GetMenuBlocks().GetBlockCount();
  if (vmgMenuBlocks > kMaxBlocksInDomain) {
    text += FormatText("The VMG menus of the selected disks hold %llu blocks; a domain holds at most %u.\r\n",
                       static_cast<unsigned long long>(vmgMenuBlocks), kMaxBlocksInDomain);
    result = false;
  }
  return result;
}

// ---- Preparation of one disc ---------------------------------------------------------------------

std::uint16_t CDvd::PrepareForMerge(std::uint16_t vmgTitleOffset, std::uint16_t vmgPgcOffset,
                                    std::uint16_t titleSetOffset) {
  const std::uint16_t r = FreeRegister(*this);
  const std::uint16_t k = m_vmg.MoveFirstPlayToMenu();
  m_vmg.DeleteFirstPlayPgc();
  // Jumps and calls to First Play go to its copy among the VMG menus.
  TransformCommands(3, 1, static_cast<std::uint16_t>(k + 1));

  // The title menu entry is taken away; jumps and calls to the title menu go to the PGC that held it.
  int titleMenu = -1;
  CLanguageUnitList& units = m_vmg.GetLanguageUnits();
  for (std::uint32_t u = 0; u < units.GetCount(); ++u) {
    CLanguageUnit* unit = units.GetUnit(u);
    if (CPgc* previous = unit->SetMenuType(nullptr, MENU_TITLE)) {
      for (std::uint32_t i = 0; i < unit->GetCount(); ++i)
        if (unit->GetPgc(i) == previous) titleMenu = static_cast<int>(i);
    }
  }
  if (titleMenu >= 0) TransformCommands(3, 2, static_cast<std::uint16_t>(titleMenu + 1));

  if (vmgPgcOffset > 0) {
    RenumberReferences(REF_VMG_PGC, 0, vmgPgcOffset, 0xFFFF);
    m_vmg.RenumberReferences(REF_PGC, 0, vmgPgcOffset, 0xFFFF);
  }
  if (vmgTitleOffset > 0) {
    RenumberReferences(REF_VMG_TITLE, 0, vmgTitleOffset, 0xFFFF);
    // CheckMerge refuses a disc that would need a register when none is free.
    if (r < kGeneralRegisterCount) TransformCommands(2, vmgTitleOffset, r);
  }
  if (titleSetOffset > 0) RenumberReferences(REF_TITLE_SET, 0, titleSetOffset, 0xFFFF);
  return k;
}

// ---- Merge ---------------------------------------------------------------------------------------

bool CDvd::Merge(CMessageSink& sink, const CDynArray<const CDvd*>& discs, CProgressSink* progress) {
  Reset();
  const std::uint32_t n = discs.GetCount();
  if (n == 0) return true;
  CProgressSink silent;
  CProgressSink& steps = progress ? *progress : silent;
  std::uint64_t total = (n + 3) + 2;
  for (std::uint32_t d = 1; d < n; ++d) total += discs[d]->GetVtsCount() + 3;
  steps.Start(total);
  steps.Advance(0);
  steps.SetText("Merging projects ...");
  steps.SetText("Processing disk 1");

  *this = *discs[0];
  steps.Advance(1);
  std::vector<std::uint16_t> firstPlay;
  firstPlay.push_back(PrepareForMerge(0, 0, 0));
  steps.Advance(1);

  std::vector<std::uint16_t> codes;
  for (std::uint32_t d = 0; d < n; ++d) {
    const CLanguageUnitList& units = discs[d]->GetVmg().GetLanguageUnits();
    for (std::uint32_t u = 0; u < units.GetCount(); ++u) {
      const std::uint16_t code = units.GetUnit(u)->GetLanguageCode();
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    steps.Advance(1);
  }
  m_vmg.AddLanguageUnits(codes);
  steps.Advance(1);

  for (std::uint32_t d = 1; d < n; ++d) {
    steps.SetText(FormatText("Processing disk %d.", static_cast<int>(d + 1)));
    auto copy = std::make_unique<CDvd>(*discs[d]);
    steps.Advance(1);
    const auto m = static_cast<std::uint16_t>(m_vmg.GetLanguageUnits().GetUnit(0)->GetCount());
    firstPlay.push_back(static_cast<std::uint16_t>(
        m + copy->PrepareForMerge(static_cast<std::uint16_t>(m_vmg.GetVmgTitles().GetCount()), m,
                                  static_cast<std::uint16_t>(GetVtsCount()))));
    steps.Advance(1);
    for (std::uint32_t i = 0; i < copy->GetVtsCount(); ++i) {
      AddVtsCopy(*copy->GetVts(i));
      steps.Advance(1);
    }
    m_vmg.MergeFrom(copy->GetVmg());
    for (const CImportFolder& imported : copy->GetImportFolders()) {
      const auto same = std::find_if(m_importFolders.begin(), m_importFolders.end(),
                                     [&](const CImportFolder& folder) { return folder.path == imported.path; });
      if (same == m_importFolders.end())
        m_importFolders.push_back(imported);
      else
        same->files.insert(same->files.end(), imported.files.begin(), imported.files.end());
    }
    steps.Advance(1);
  }

  steps.SetText("Finalizing");
  const bool pal = BuildSelectionTitleSet(firstPlay);
  // A disc of both standards is not one a player must accept: the user is told which disc is which.
  bool mixed = false;
  const std::string standards = DescribeStandards(discs, mixed);
  if (mixed)
    sink.Warning(FormatText("PAL and NTSC disks were merged (%s); the selection menu is %s. Players may refuse the "
                            "DVD or play parts of it wrongly.",
                            standards.c_str(), pal ? "PAL" : "NTSC"));

  // First Play starts the selection menu, which is also the VMG's title menu.
  const auto selection = static_cast<std::uint16_t>(GetVtsCount());
  m_vmg.AddFirstPlayPgc();
  CPgc* start = m_vmg.GetFirstPlayPgc();
  start->GetPreCommands().Add(
      CCommandBytes::MakeInstruction(NAV_KIND_JUMP, INSTR_JUMP_VTS_MENU, selection, MENU_ROOT, 1));
  start->Fields().category = kPgcEntryBit | MENU_TITLE;
  const std::uint16_t j = m_vmg.MoveFirstPlayToMenu();
  m_vmg.DeleteFirstPlayPgc();
  m_vmg.AddFirstPlayPgc();
  m_vmg.GetFirstPlayPgc()->GetPreCommands().Add(
      CCommandBytes::MakeInstruction(NAV_KIND_JUMP, INSTR_JUMP_VMG_PGC, j + 1));
  steps.Advance(1);

  // The title menu key works everywhere.
  UpdateProhibitedOperations(kTitleMenuCallOperation, 0);
  steps.Advance(1);
  return true;
}

bool CDvd::BuildSelectionTitleSet(const std::vector<std::uint16_t>& firstPlay) {
  const auto discs = static_cast<std::uint32_t>(firstPlay.size());
  CVts& vts = *m_titleSets[m_titleSets.Add(std::make_unique<CVts>(this))];
  const std::uint32_t number = m_titleSets.GetCount();

  // Its one title: a blank program, named by the last VMG title.
  CPgcList& titles = vts.GetPgcs();
  CPgc& title = *titles.GetPgc(titles.Add(std::make_unique<CPgc>(0, &titles)));
  title.Fields().category = kPgcEntryBit | 1;
  title.AddProgram();
  vts.GetTitles().AddTitle(CChapter{0, 0});  // PGC 1, program 1
  m_vmg.GetVmgTitles().AddEntry({static_cast<std::uint8_t>(number - 1), 0});

  // The root menu: the stock picture with a button per disc, still for ever.
  CLanguageUnit& unit = *vts.GetLanguageUnits().AddLanguageUnit();
  CPgc& menu = *unit.GetPgc(unit.Add(std::make_unique<CPgc>(1, &unit)));
  menu.Fields().category = kPgcEntryBit | MENU_ROOT;
  menu.AddProgram();
  CStreamSet streams;
  const bool pal = m_vmg.GetMenuBlocks().GetFirstSourceStreamSet(streams, nullptr) ? streams.m_video.IsPal()
                                                                                    : IsPal();
  const std::uint32_t buttons = discs >= 2 && discs <= kMaxSelectionButtons ? discs : 2;
  CVobData::CreateStockMaterial();
  CVobCell* stock = CVobData::GetStockCell((pal ? kPalMergeStockCell : kNtscMergeStockCell) + int(buttons) - 2);
  if (stock) {
    CAngleBlock* block = vts.GetMenuBlocks().AddBlock(new CVobCell(*stock, nullptr), stock);
    CPgcBlock& played = *menu.GetBlock(0);
    played.SetSharedAngleBlock(block);
    played.SetStillTime(kInfiniteStill);
    vts.RemoveUnusedMenuBlocks();
    CVobCell* cell = block->GetCell(0);
    if (cell && cell->GetButtonSets().GetCount() > 0) {
      CButtonSet& set = *cell->GetButtonSets()[0];
      CCommandBytes linkTail = CCommandBytes::MakeInstruction(NAV_KIND_LINK, INSTR_LINK_TAIL_PGC);
      for (std::uint32_t b = 0; b < set.GetButtonCount() && b < discs; ++b) set.GetButton(b)->SetCommand(3, linkTail);
      for (std::uint32_t b = set.GetButtonCount(); b-- > discs;) set.RemoveButton(static_cast<int>(b), false);
      set.SetModified();
    }
  }
  // Its menu and its title declare the standard of the picture they play.
  CVideoAttr video;
  if (stock && stock->GetVobData()) video = stock->GetVobData()->GetStreamSet().m_video;
  video.SetPal(pal);
  for (CAngleBlockList* blocks : {&vts.GetMenuBlocks(), &vts.GetTitleBlocks()}) {
    CStreamSet declared(blocks->GetStreamSet());
    declared.m_video = video;
    blocks->SetStreamSet(declared);
  }
  CSubpictureControl& subpicture = menu.Fields().subpictures[0];
  subpicture = CSubpictureControl{};
  subpicture.available = 1;
  CClut clut{};
  for (int i = 0; i < 16; ++i) clut[i] = {0, kSelectionClut[i][0], kSelectionClut[i][1], kSelectionClut[i][2]};
  CopyClut(menu.Fields().clut, clut);

  // Pre commands: every general register (set to 0 in register, not counter, mode) and the karaoke
  // mode start at 0.
  for (std::uint16_t r = 0; r < kGeneralRegisterCount; ++r)
    menu.GetPreCommands().Add(CCommandBytes::MakeSystemSet(SYSSET_REGISTER_MODE, r));
  menu.GetPreCommands().Add(CCommandBytes::MakeSystemSet(SYSSET_KARAOKE, 0));
  // Post commands (run by the buttons' LinkTailPGC): the highlighted button picks the disc whose
  // former First Play runs. Disc i's test stands at line 3i - 1 and skips to the next test at 3i + 2.
  CCommandGroup& post = menu.GetPostCommands();
  // General register 0 takes the highlighted button; "goto" skips a disc whose button it is not.
  post.Add(CCommandBytes::MakeSet(0, SET_ASSIGN, SystemRegisterCode(SPRM_HIGHLIGHTED_BUTTON), false));
  for (std::uint32_t i = 1; i <= discs; ++i) {
    if (i < discs)
      post.Add(CCommandBytes::MakeConditional(NAV_KIND_SPECIAL, 0, COMPARE_NOT_EQUAL,
                                              static_cast<std::uint16_t>(i * kButtonNumberUnit), INSTR_GOTO_LINE,
                                              static_cast<std::uint16_t>(3 * i + 2)));
    post.Add(CCommandBytes::MakeSystemSet(SYSSET_REGISTER_MODE, 0));
    post.Add(CCommandBytes::MakeInstruction(NAV_KIND_JUMP, INSTR_JUMP_VMG_PGC, firstPlay[i - 1] + 1));
  }
  return pal;
}
