/*
 * Runs a modal picker that lists the registered video data pools beside a browser of their blocks,
 * and yields either one block or, with kPoolMode, a whole pool. Each row carries its pool's
 * address, and selecting a row hands that pool's source list to the browser. OK goes through
 * CheckSelection, which tests the choice against the flags and keeps the browser's view state for
 * the caller. Loading a file adds rows for the pools that the registry gained. Initialize must
 * have created the controls before the rows can be filled, measured and laid out by Render.
 */
#include "DvdGui/mediaviews/DataPoolView.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
#include <memory>

#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/ifo/ParentalTable.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/VobDataRegistry.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/mediaviews/PopupPlacement.h"
#include "Shared/MessageSink.h"
#include "controls/MessageBox.h"
#include "controls/SplitterBar.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListItem.h"
#include "platform/qt/Profile.h"

namespace {

constexpr std::uint32_t kListStyle = 0x775C9;
constexpr int kPoolColumnMinimum = 80;
constexpr int kDefaultSplit = 300;
constexpr int kFormatColumnWidth = 35;
constexpr std::uint32_t kTextColumnFormat = 0x100101;
constexpr const char* kPrefix = "DPV";

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsPalPool(const CVobData& pool) { return pool.GetStreamSet().m_video.IsPal(); }

// The origin of a pool as its row names it.
std::string PoolOrigin(const CVobData& pool) {
  const int vts = pool.GetVtsNumber();
  if (vts == kVobDataMemory) return "stock";
  if (vts == kVobDataLooseFile) return "vob file";
  if (vts == 0) return "VMG";
  return "VTS " + std::to_string(vts) + (pool.IsMenu() ? " menu" : " movie");
}

// The title-set number of "VTS_nn_0.IFO" (any case, nn 01 to 99); -1 for any other name.
int TitleSetOfIfoName(const std::string& name) {
  // The fixed parts and two digits add up to 4 + 2 + 6 = 12 characters. "VTS_07_0.IFO" gives 0 *
  // 10 + 7 = 7, while "VTS_00_0.IFO" has the right form but fails the range test and gives -1.
  const std::string lower = Lower(name);
  if (lower.size() != 12 || lower.compare(0, 4, "vts_") != 0 || lower.compare(6, 6, "_0.ifo") != 0) return -1;
  if (!std::isdigit(static_cast<unsigned char>(lower[4])) || !std::isdigit(static_cast<unsigned char>(lower[5])))
    return -1;
  const int number = (lower[4] - '0') * 10 + (lower[5] - '0');
  return number >= 1 && number <= int(kMaxTitleSets) ? number : -1;
}

// Reaches the pool through the first angle of the first block. A missing block, a block without
// angles or a missing cell gives null.
CVobData* PoolOfFirstBlock(const CAngleBlockList& blocks) {
  const CAngleBlock* block = blocks.GetBlock(0);
  const CVobCell* cell = block && block->GetAngleCount() >= 1 ? block->GetCell(0) : nullptr;
  return cell ? cell->GetVobData() : nullptr;
}

}  // namespace

CDataPoolView::CDataPoolView(const std::string& captionPrefix, std::uint8_t flags, QWidget* parent,
                             CPreviewPort* port)
    : CPopupDialogWnd(captionPrefix + " (" + FormatText(flags) + " )", nullptr, parent), m_flags(flags), m_port(port) {
  setObjectName(QString::fromStdString(captionPrefix));
}

CDataPoolView::~CDataPoolView() = default;

// The text starts with a space because it is joined directly to what precedes it: "Select" becomes
// "Select PAL pool for replacement", and the caption reads "( PAL )".
std::string CDataPoolView::FormatText(std::uint8_t flags) {
  const bool pal = flags & kPal;
  const bool ntsc = flags & kNtsc;
  if (pal && ntsc) return " PAL or NTSC";
  if (pal) return " PAL";
  if (ntsc) return " NTSC";
  return " none";
}

const CAngleBlock* CDataPoolView::PickBlock(std::uint8_t flags, QWidget* parent) {
  CDataPoolView picker("Select block", flags, parent);
  // The result is read while the picker still exists, since its browser holds the selection. Any
  // ending other than OK gives null.
  if (picker.DoModal() != kOk) return nullptr;
  return picker.GetSelectedBlock();
}

void CDataPoolView::WarnDifferentStreams(const CAngleBlock& picked, const CAngleBlock& target, const char* edit,
                                         const char* warning) {
  const CAngleBlockList* from = picked.GetList();
  const CAngleBlockList* to = target.GetList();
  // A mere warning: the edit is not stopped, and a block without a list is passed over in silence.
  if (from && to && !from->GetStreamSet().Equals(to->GetStreamSet())) AppServices().LogWarningAndFinish(edit, warning);
}

void CDataPoolView::Initialize() {
  const QFont font = PopupFont();
  setFont(font);
  const QSize button = PopupButtonSize(font, " Longtextq ");
  m_buttonWidth = button.width();
  m_buttonHeight = button.height();
  // Outside pool mode label and combo stay null, so the code that uses them later tests for that.
  if (m_flags & kPoolMode) {
    m_replaceLabel = new QLabel("Replace blocks using", this);
    CNotifyReceiver::SetControlId(m_replaceLabel, kReplaceLabelId);
    m_replaceCombo = new QComboBox(this);
    CNotifyReceiver::SetControlId(m_replaceCombo, kReplaceModeId);
    // The item data, 1 or 2, is the replace mode that CheckSelection returns; the profile keeps
    // the item's index, 0 or 1.
    m_replaceCombo->addItem("blocks order", 1);
    m_replaceCombo->addItem("vob/cell id", 2);
    m_replaceCombo->setCurrentIndex(std::clamp(platform::GetProfileInt("Settings", "DPV_R", 0), 0, 1));
  }
  auto makeButton = [&](const char* text, std::uint32_t id) {
    auto* b = new QPushButton(text, this);
    b->setFont(font);
    CNotifyReceiver::SetControlId(b, id);
    return b;
  };
  m_cancel = makeButton("Cancel", kCancelId);
  m_ok = makeButton("OK", kOkId);
  m_load = makeButton("Load ...", kLoadId);
  QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  QObject::connect(m_load, &QPushButton::clicked, this, [this] { OnLoad(); });
  m_ok->setDefault(true);

  m_list = new CTreeListCtrl;
  m_list->Create(kListStyle | CCustomDrawCtrl::kVisible, QRect(0, 0, 300, 200), this, kPoolListId);
  m_list->SetExStyle(1);
  m_list->SetFont(&font);
  m_list->InsertColumn("Data Pools", kTextColumnFormat, 265, -1, kPoolColumnMinimum);
  m_list->InsertColumn("Format", kTextColumnFormat, kFormatColumnWidth, -1, 30);

  m_browser = new CAngleBlockView(true, m_port);
  m_browser->Create("DPV", CCustomDrawCtrl::kVisible, QRect(304, 0, 300, 200), this, kBrowserId);
  m_splitter = new CSplitterBar;
  m_splitter->Create(CCustomDrawCtrl::kVisible, QRect(300, 0, 4, 200), this, kSplitterId);
  m_splitter->SetOrientation(CSplitterBar::kVertical);
  m_splitterPosition = std::max(kMinimumSplit, platform::GetProfileInt("Settings", "DPV_S", kDefaultSplit));
  // Reading the same entry again with -1 as default tells a position that was saved from one that
  // was not. Without a saved one the splitter follows the width of the rows until the user drags
  // it.
  m_splitterFollowsRows = platform::GetProfileInt("Settings", "DPV_S", -1) < 0;
  // Has to come after the browser is created, because filling selects the first row and shows its
  // blocks. The geometry comes next, as WholeSize measures these rows.
  FillPoolList();
  setGeometry(RestorePopupPlacement(kPrefix, 600, 300, WholeSize()));
  Render();
}

QSize CDataPoolView::minimumSizeHint() const {
  const int w = m_buttonWidth;
  const int h = m_buttonHeight;
  // For a button of 80 by 24 this is 240 + 2 * (40 + 12) = 344. Pool mode adds 280 + 40 = 320,
  // which is where the combo box ends in Render.
  int minimum = 3 * w + 2 * (w / 2 + h / 2);
  if (m_flags & kPoolMode) minimum += static_cast<int>(3.5 * w + w / 2);
  return QSize(minimum, 0);
}

void CDataPoolView::Render() {
  if (!m_list) return;
  setMinimumWidth(minimumSizeHint().width());
  const int w = m_buttonWidth;
  const int h = m_buttonHeight;
  const QRect client = rect();
  const int barTop = PopupBarTop(client, h);
  if (m_splitterFollowsRows) m_splitterPosition = SplitterForRows();
  // Limits the position for this layout without changing m_splitterPosition, so a dragged splitter
  // gets its place back when a narrowed window grows again. A window narrower than the minimum
  // gives 0.
  const int p = std::max(0, std::min(m_splitterPosition, client.width() - kMinimumSplit));
  m_list->setGeometry(0, 0, p, barTop);
  m_splitter->setGeometry(p, 0, 4, barTop);
  m_splitter->SetRange(kMinimumSplit, client.width() - kMinimumSplit);
  m_browser->setGeometry(p + 4, 0, std::max(0, client.width() - p - 4), barTop);
  // Needs the list's new geometry, since it reads the width of the viewport.
  FitPoolColumn();
  PlacePopupButtons(client, w, h, {m_cancel, m_ok, m_load});
  if (m_replaceLabel) {
    m_replaceLabel->setGeometry(w / 2, barTop + 8, 2 * w, h);
    // Starts where the label ends: with w = 80 the label covers 40 to 200 and the combo 200 to
    // 320.
    m_replaceCombo->setGeometry(2 * w + w / 2, barTop + 6, static_cast<int>(1.5 * w), h);
  }
  DrawBackground();
  update();
}

void CDataPoolView::DrawBackground() { DrawPopupBackground(GetBitmap(0), m_buttonHeight); }

// ---- the pool list

void CDataPoolView::FillPoolList() {
  m_list->DeleteAllItems();
  const std::vector<CVobData*> pools = RegisteredVobData();
  for (std::size_t i = 0; i < pools.size(); ++i) AddPoolRow(pools[i], static_cast<int>(i));
  FitPoolColumn();
  if (CTreeListItem* first = m_list->GetFirstItem()) SelectPoolRow(first);
}

int CDataPoolView::RowsWidth() {
  // The natural width of the names and folders (FitPoolColumn then fits the column to the list),
  // "Format" beside them, and the list's frame and a vertical scroll bar around its rows (the
  // viewport has its size only once the list is shown).
  m_list->SetColumnWidth(0, -3, kPoolColumnMinimum);
  const int frame = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
  return m_list->GetColumnWidth(0) + kFormatColumnWidth + frame;
}

int CDataPoolView::SplitterForRows() {
  // The rows get what they need, at least the default, as far as the preview beside them stays whole:
  // where the screen is too narrow for both (a long folder), the list gives way, not the preview.
  const int room = width() - 4 - m_browser->GetWholeSize().width();
  // With a window of 1000 and a preview of 600 the room is 396. Rows that need 450 get 396, rows
  // that need 350 get 350, and rows that need 200 get the default of 300, unless kMinimumSplit is
  // larger than the result.
  return std::max(kMinimumSplit, std::min(std::max(kDefaultSplit, RowsWidth()), room));
}

QSize CDataPoolView::WholeSize() {
  const int list = m_splitterFollowsRows ? std::max(kDefaultSplit, RowsWidth()) : m_splitterPosition;
  const QSize browser = m_browser->GetWholeSize();
  return QSize(std::max(list + 4 + browser.width(), minimumSizeHint().width()),
               browser.height() + PopupBarHeight(m_buttonHeight));
}

void CDataPoolView::FitPoolColumn() {
  m_list->SetColumnWidth(0, -3, kPoolColumnMinimum);
  // The column has its natural width at this point. In a viewport of 300 the room is 265, so a
  // natural 400 is cut to 265 and 200 stays; in one of 100 the room of 65 gives way to the minimum
  // of 80.
  const int room = m_list->viewport()->width() - kFormatColumnWidth;
  m_list->SetColumnWidth(0, std::max(kPoolColumnMinimum, std::min(m_list->GetColumnWidth(0), room)),
                         kPoolColumnMinimum);
}

CTreeListItem* CDataPoolView::AddPoolRow(CVobData* pool, int index) {
  const std::string text = "Pool " + std::to_string(index + 1) + " (" + PoolOrigin(*pool) + ")";
  CTreeListItem* row = m_list->InsertItem(text);
  row->SetText(IsPalPool(*pool) ? "PAL" : "NTSC", 1);
  row->m_data = reinterpret_cast<std::uintptr_t>(pool);
  CTreeListItem* child = m_list->InsertItem(pool->GetFolder(), 0, row);
  // The folder line carries the same pool as its parent, so selecting either of them shows the
  // same blocks.
  child->m_data = row->m_data;
  // Pools of the same origin ("VTS 1 movie" of two discs) differ only by their folder: it is shown.
  m_list->Expand(row, 0);
  return row;
}

int CDataPoolView::GetPoolRowCount() const {
  int count = 0;
  // Walks the top level alone, so the folder lines are not counted.
  for (CTreeListItem* row = m_list ? m_list->GetFirstItem() : nullptr; row; row = row->GetNextSibling()) ++count;
  return count;
}

CTreeListItem* CDataPoolView::FindPoolRow(const CVobData* pool) const {
  for (CTreeListItem* row = m_list ? m_list->GetFirstItem() : nullptr; row; row = row->GetNextSibling())
    if (row->m_data == reinterpret_cast<std::uintptr_t>(pool)) return row;
  return nullptr;
}

bool CDataPoolView::SelectPoolRow(CTreeListItem* row) {
  // Accepts null so that LoadPool can pass on the result of FindPoolRow without a test.
  if (!row || !m_list) return false;
  m_list->SelectItem(row, 0, false, false);
  m_list->EnsureVisible(row, 0);
  // The list reports a changed selection; a row chosen again shows its pool anew.
  ShowPoolBlocks(SelectedPool());
  return true;
}

CVobData* CDataPoolView::SelectedPool() const {
  CTreeListItem* row = m_list ? m_list->GetSelectedItem() : nullptr;
  return row ? reinterpret_cast<CVobData*>(row->m_data) : nullptr;
}

void CDataPoolView::ShowPoolBlocks(CVobData* pool) {
  // A null pool leaves the blocks on show as they are.
  if (pool && m_browser) m_browser->ShowBlockList(&pool->GetSourceList(), nullptr);
}

std::intptr_t CDataPoolView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (!header) return 0;
  // Id and code are tested before the cast, because they tell which larger structure the header
  // begins.
  if (id == kPoolListId && header->code == TLN_SELCHANGED) {
    const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
    if (notice->item) ShowPoolBlocks(reinterpret_cast<CVobData*>(notice->item->m_data));
  } else if (id == kSplitterId && header->code == SPLN_MOVED) {
    const auto* notice = reinterpret_cast<const NMSPLITTER*>(header);
    m_splitterPosition = std::max(kMinimumSplit, notice->position);
    // From the first drag on, the position is the user's: Render stops deriving it from the rows
    // and SavePlacement writes it to the profile.
    m_splitterFollowsRows = false;
    Render();
  }
  return 0;
}

// ---- OK and Cancel

CAngleBlock* CDataPoolView::GetSelectedBlock() const {
  return m_browser && m_browser->GetList() ? m_browser->GetList()->GetSelectedBlock() : nullptr;
}

bool CDataPoolView::CheckSelection(std::string& refusal) {
  // Taken while the browser still shows the choice, and also when the selection is then refused.
  // OnReplaceWithStill reads the angle and VOBU from it after the dialog has ended.
  m_keptState = m_browser ? m_browser->GetViewState() : CAngleBlockViewState{};
  const bool acceptPal = m_flags & kPal;
  const bool acceptNtsc = m_flags & kNtsc;
  if (m_flags & kPoolMode) {
    // Cleared first, so a refusal does not leave the pool of an earlier check behind.
    m_chosenPool = nullptr;
    CVobData* pool = SelectedPool();
    if (!pool) {
      refusal = "No pool is selected!";
      return false;
    }
    if (pool->GetSourceList().GetMaxAngleCount() >= 2) {
      refusal = "Pool with interleaved blocks can't be used for replacement!";
      return false;
    }
    const bool pal = IsPalPool(*pool);
    // A pool is either PAL or NTSC, and the flag of its own standard must be set. A PAL pool with
    // kNtsc alone is refused with "Select NTSC pool for replacement".
    if ((acceptPal && pal) || (acceptNtsc && !pal)) {
      m_chosenPool = pool;
      m_replaceMode = static_cast<std::uint8_t>(m_replaceCombo ? m_replaceCombo->currentData().toInt() : 1);
      return true;
    }
    refusal = "Select" + FormatText(m_flags) + " pool for replacement";
    return false;
  }
  CAngleBlock* block = GetSelectedBlock();
  if (!block || block->GetAngleCount() == 0) {
    refusal = "No block is selected!";
    return false;
  }
  // kInterleaved lifts this limit for single blocks; pool mode above refuses such pools whatever
  // the flags say.
  if (block->GetAngleCount() > 1 && !(m_flags & kInterleaved)) {
    refusal = "Interleaved blocks can't be used for replacement!";
    return false;
  }
  const CVobCell* cell = block->GetCell(0);
  const bool pal = cell && cell->GetFirstPci().GetCellElapsedTime().IsPal();
  if ((acceptPal && pal) || (acceptNtsc && !pal)) return true;
  refusal = "Select" + FormatText(m_flags) + " block for replacement";
  return false;
}

void CDataPoolView::OnOK() {
  std::string refusal;
  if (!CheckSelection(refusal)) {
    CMessageBox::Show(refusal);
    return;
  }
  SavePlacement();
  EndDialog(kOk);
}

void CDataPoolView::OnCancel() {
  // Cancel keeps window place, splitter and replace mode too; just the choice is given up.
  SavePlacement();
  EndDialog(kCancel);
}

void CDataPoolView::SavePlacement() {
  SavePopupPlacement(kPrefix, this);
  // An untouched splitter follows the rows of each opening (a longer path is shown whole next time).
  if (!m_splitterFollowsRows) platform::WriteProfileInt("Settings", "DPV_S", m_splitterPosition);
  if ((m_flags & kPoolMode) && m_replaceCombo)
    platform::WriteProfileInt("Settings", "DPV_R", m_replaceCombo->currentIndex());
}

// ---- loading pools

std::string CDataPoolView::ChooseLoadFile() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    "DVD vob file (*.vob);;DVD titleset (*.ifo)");
  return path.toStdString();
}

void CDataPoolView::OnLoad() {
  const std::string path = ChooseLoadFile();
  if (!path.empty()) LoadPool(path);
}

void CDataPoolView::LoadPool(const std::string& path) {
  // The new pools are recognised by position: those from this index on were registered during the
  // load. This relies on the registry listing them after the old ones.
  const std::size_t before = RegisteredVobData().size();
  CMessageSink localSink;
  CMessageSink& sink = AppServices().logSink ? *AppServices().logSink : localSink;
  sink.Info(std::string("\nImporting Data...\n"));
  CProgressWndSink progress;
  progress.Create(this, "Importing Data ... ", true, true, false);
  progress.Start(1);
  progress.Advance(0);

  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string extension = dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
  CVobData* found = nullptr;
  if (extension != "ifo") {
    found = CVobData::OpenFile(sink, nullptr, path, &progress, false);
  } else {
    // The folder keeps its closing slash: "/disc/VTS_02_0.IFO" gives "/disc/". A bare file name
    // gives an empty folder.
    const std::string folder = path.substr(0, path.size() - name.size());
    if (Lower(name) == "video_ts.ifo") {
      // The tree object lives just for this branch. The address in found is later compared with
      // the rows and not dereferenced, so it does no harm if the pool went with the tree.
      auto vmg = std::make_unique<CVmg>(nullptr);
      std::uint32_t count = 0;
      COwningArray<CParentalTable> parental;
      if (vmg->ReadIfo(sink, folder, &count, parental, &progress)) found = PoolOfFirstBlock(vmg->GetMenuBlocks());
    } else {
      const int number = TitleSetOfIfoName(name);
      if (number < 0) {
        sink.Error(std::string("Unrecognized ifo file name format!"));
        CMessageBox::Show("Unrecognized ifo file name format!");
        // This early way out has to do the closing steps itself: reset the sink and destroy the
        // progress window.
        sink.Reset();
        progress.DestroyWindow();
        return;
      }
      auto vts = std::make_unique<CVts>(nullptr);
      const CParentalTable none;
      if (vts->ReadIfo(sink, none, folder, static_cast<std::uint8_t>(number), &progress)) {
        found = PoolOfFirstBlock(vts->GetTitleBlocks());
        // A title set whose titles yield no pool is represented by its menu blocks.
        if (!found) found = PoolOfFirstBlock(vts->GetMenuBlocks());
      }
    }
  }
  progress.DestroyWindow();

  const std::vector<CVobData*> pools = RegisteredVobData();
  if (pools.size() > before) {
    CTreeListItem* last = nullptr;
    // Numbering goes on from the old rows: with two pools before, the first new one has index 2
    // and reads "Pool 3". The last one added is selected below.
    for (std::size_t i = before; i < pools.size(); ++i) last = AddPoolRow(pools[i], static_cast<int>(i));
    Render();  // the list may grow with its new rows; the column fits them
    SelectPoolRow(last);
  } else if (found) {
    // The load succeeded without registering anything new, so the row that already stands for this
    // pool is selected. If there is none, the selection stays.
    SelectPoolRow(FindPoolRow(found));
  }
  m_list->setFocus();
  sink.Reset();
}
