/*
 * Shows a list of blocks as a scrolling strip of pictures and decides which of them the worker
 * thread decodes. SetBlocks stops the worker, builds one record per block and restores the view;
 * layout, painting and hit testing then work from m_scroll, a position counted in cells, not
 * pixels. Scrolling or a new layout repaints the background pixmap and ends in
 * KeepThumbnailsNearView, which prepares records near the view, frees pictures far from it and
 * starts the worker if some are missing. The worker hands a picture over by setting the record's
 * atomic ready flag. After StopAllThumbnails, painting and preparing leave the blocks alone until
 * the next SetBlocks.
 */
#include "DvdGui/mediaviews/AngleBlockListExView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DVD/edit/BlockOperations.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockUserIndex.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "DvdGui/mediaviews/FramePainting.h"

namespace {

const CBlockStripKind kStripKind{};

// Every strip alive (interface thread only): the document stops them all before the model changes.
std::unordered_set<CAngleBlockListExView*>& LiveStrips() {
  static std::unordered_set<CAngleBlockListExView*> strips;
  return strips;
}

int BarThickness(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// A QColor built from a QRgb ignores the alpha byte, so a constant written as 0x00RRGGBB still
// paints opaque.
QColor Rgb(std::uint32_t rgb) { return QColor(static_cast<QRgb>(rgb)); }

}  // namespace

CAngleBlockListExView::CAngleBlockListExView(bool noMenu, bool infoText) : m_noMenu(noMenu), m_infoText(infoText) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // These are only the intervals. m_timer0 is started once there are blocks to show, and
  // m_passTimer by a call the worker posts when a pass begins.
  m_timer0.setInterval(500);
  m_passTimer.setInterval(200);
  QObject::connect(&m_timer0, &QTimer::timeout, this, [this] { OnTimer0(); });
  QObject::connect(&m_passTimer, &QTimer::timeout, this, [this] { OnPassTimer(); });
  LiveStrips().insert(this);
  // The thread starts last because Run uses members of this object and posts calls to m_passTimer,
  // which must be set up by then.
  Start();
}

CAngleBlockListExView::~CAngleBlockListExView() {
  LiveStrips().erase(this);
  // The worker has to be finished before the members are destroyed, since Run reads the records
  // and posts calls to this object.
  StopThumbnailThread();
  StopThread();
  m_timer0.stop();
  m_passTimer.stop();
}

bool CAngleBlockListExView::Create(const std::string& windowName, std::uint32_t style, const QRect& rect,
                                   QWidget* parent, std::uint32_t id, void* param) {
  // A void pointer is cast back without adjustment, so the caller must have passed exactly a
  // QWidget pointer; a pointer to another base of the same object would come out wrong.
  return Create(windowName, style, rect, parent, id, static_cast<QWidget*>(param));
}

bool CAngleBlockListExView::Create(const std::string& windowName, std::uint32_t style, const QRect& rect,
                                   QWidget* parent, std::uint32_t id, QWidget* owner) {
  // Selection notices go to the owner, or to the parent when no owner is given.
  m_target = owner ? owner : parent;
  setObjectName(QString::fromStdString(windowName));
  if (!CCustomDrawCtrl::CreateEx(0, windowName, style, rect, parent, id)) return false;
  // Until this is set SetViewFont stores a font without laying out, so the Render below makes the
  // layout with the final window.
  m_created = true;
  Render();
  return true;
}

void CAngleBlockListExView::Initialize() {
  const int t = BarThickness(this);
  // Both bars are made once as children, so Qt deletes them with the strip. Their geometry here is
  // provisional: Render places the one that fits the orientation and hides the other.
  m_hBar = new QScrollBar(Qt::Horizontal, this);
  m_vBar = new QScrollBar(Qt::Vertical, this);
  CNotifyReceiver::SetControlId(m_hBar, kHorizontalBarId);
  CNotifyReceiver::SetControlId(m_vBar, kVerticalBarId);
  m_hBar->setGeometry(0, 0, 10, t);
  m_vBar->setGeometry(0, 0, t, 10);
  m_hBar->hide();
  m_vBar->hide();
  // actionTriggered reports the user's actions and triggerAction, not setValue, so the code can
  // move the bar without being called back here.
  QObject::connect(m_hBar, &QScrollBar::actionTriggered, this, [this](int action) { OnScroll(true, action); });
  QObject::connect(m_vBar, &QScrollBar::actionTriggered, this, [this](int action) { OnScroll(false, action); });
  SetViewFont(nullptr);
}

void CAngleBlockListExView::SetViewFont(const QFont* font) {
  if (SetStripFont(*this, font, m_labelFont) && m_created) Render();
}

void CAngleBlockListExView::OnEnableChanged(bool enabled) {
  if (QScrollBar* bar = CurrentBar()) bar->setEnabled(enabled);
}

void CAngleBlockListExView::OnCustomDraw(int stage, QPainter* dc) {
  if (stage == 1 && dc) dc->setBrush(Qt::white);
}

QScrollBar* CAngleBlockListExView::CurrentBar() const { return m_horizontal ? m_hBar : m_vBar; }

// An index out of range, such as the -1 used for no block, gives null rather than an access past
// the records.
CAngleBlock* CAngleBlockListExView::GetBlock(int index) const {
  return index >= 0 && index < GetBlockCount() ? m_records[static_cast<std::uint32_t>(index)]->block : nullptr;
}

CDynArray<CAngleBlock*> CAngleBlockListExView::StripBlocks() const {
  CDynArray<CAngleBlock*> blocks;
  for (int i = 0; i < GetBlockCount(); ++i) blocks.Add(GetBlock(i));
  return blocks;
}

const BlockThumbnail* CAngleBlockListExView::GetRecord(int index) const {
  return index >= 0 && index < GetBlockCount() ? m_records[static_cast<std::uint32_t>(index)] : nullptr;
}

// ---- layout and painting

void CAngleBlockListExView::Render() {
  // The bars come from Initialize; before that there is nothing to lay out.
  if (!m_hBar) return;
  const int t = BarThickness(this);
  const double aspect = StripAspect(m_frameWidth, m_frameHeight, m_wide != 0);
  m_layout = ComputeStripLayout(kStripKind, width(), height(), GetBlockCount(), t, aspect, m_scroll.load());
  m_horizontal = m_layout.horizontal ? 1 : 0;
  // The scroll the layout returns replaces the one passed in, and the bar and the painting below
  // must both use it to agree.
  m_scroll = m_layout.scroll;
  QScrollBar* bar = CurrentBar();
  QScrollBar* other = m_horizontal ? m_vBar : m_hBar;
  other->hide();
  if (m_layout.bar) {
    const int length = m_layout.CellLength();
    if (m_horizontal)
      bar->setGeometry(0, height() - t, width(), t);
    else
      bar->setGeometry(width() - t, 0, t, height());
    const QSignalBlocker block(bar);
    const int page = m_horizontal ? width() : height();
    // The bar counts pixels while m_scroll counts cells. With 10 cells of 200 pixels in a window
    // of 800 the range is 0 to 1200, and a scroll of 2.5 puts the bar at 500.
    bar->setRange(0, std::max(0, length * GetBlockCount() - page));
    bar->setPageStep(page);
    bar->setSingleStep(length);
    bar->setValue(static_cast<int>(length * m_scroll.load()));
    bar->show();
  } else {
    bar->hide();
  }
  const int length = m_layout.CellLength();
  // Rounded up, plus one for the cells cut at both ends by a fractional scroll: a window of 800
  // with cells of 200 gives 4 + 1 = 5. GetThumbnailWindow uses the number to choose what to
  // decode.
  if (length > 0) m_visibleCells = ((m_horizontal ? width() : height()) + length - 1) / length + 1;
  DrawBackground();
  update();
  KeepThumbnailsNearView();
}

// Gives a cell's picture without its 3 pixel margin; QRect's corner points are inclusive, hence
// the extra -1. With scroll 2.25 and cells of 200, first is 2 and offset -50, so cell 4 starts at
// 350 and its picture spans 353 to 546. PaintVisibleFrames and HitTest repeat the first and offset
// arithmetic, so the three must change together.
QRect CAngleBlockListExView::PictureRect(int index) const {
  const int length = m_layout.CellLength();
  const int thickness = m_layout.CellThickness();
  const float scroll = m_scroll.load();
  const int first = static_cast<int>(std::floor(scroll));
  const int offset = static_cast<int>((first - scroll) * length);
  const int start = offset + (index - first) * length;
  if (m_horizontal) return QRect(QPoint(start + 3, 3), QPoint(start + length - 3 - 1, thickness - 3 - 1));
  return QRect(QPoint(3, start + 3), QPoint(thickness - 3 - 1, start + length - 3 - 1));
}

void CAngleBlockListExView::DrawBackground() {
  QPixmap& background = GetBitmap(0);
  // The pixmap follows the widget's size, so it is made anew after a resize. Only the pixmap is
  // painted here; callers follow with update() to bring it to the screen.
  if (background.isNull() || background.size() != size()) CreateBitmaps(size());
  // Qt does not support exceptions passing through its event handlers, and this is reached from
  // several of them, so a failed painting is logged and ends here.
  try {
    PaintVisibleFrames();
  } catch (...) {
    AppServices().LogError("Ops. CAngleBlockListExView::PaintVisibleFrames");
  }
}

void CAngleBlockListExView::PaintVisibleFrames() {
  QPainter dc(&GetBitmap(0));
  QRect client = rect();
  // The bar's strip is left out of the clip and of the visible length, so no picture is painted
  // under it.
  if (m_layout.bar) {
    if (m_horizontal)
      client.setBottom(client.bottom() - BarThickness(this));
    else
      client.setRight(client.right() - BarThickness(this));
  }
  dc.fillRect(rect(), Qt::white);
  dc.setFont(m_labelFont.GetFont());
  const int count = GetBlockCount();
  if (count == 0) return;
  CDvdNode* container = nullptr;
  // Looked up once per painting, from the first block's list. It makes the bottom label name the
  // PGCs that use a block; in PGC mode that label shows program and cell numbers instead.
  if (AppServices().options.showPgcsUsingBlocks && !m_pgcMode && !m_modelMoved) {
    if (CAngleBlockList* list = m_records[0]->block->GetList()) container = list->GetPgcContainer();
  }
  const int length = m_layout.CellLength();
  const int visible = m_horizontal ? client.width() : client.height();
  const float scroll = m_scroll.load();
  const int first = static_cast<int>(std::floor(scroll));
  const int offset = static_cast<int>((first - scroll) * length);
  dc.setClipRect(client);
  // Stops at the first cell that starts past the visible edge. With scroll 2.25, cells of 200 and
  // 800 visible pixels, offset is -50, so cells 2 to 6 are painted, cell 6 starting at 750.
  for (int i = std::max(0, first); i < count && (i - first) * length < visible - offset; ++i) {
    PrepareRecord(i);
    const BlockThumbnail& record = *m_records[static_cast<std::uint32_t>(i)];
    const QRect picture = PictureRect(i);
    // The acquire load pairs with the worker's release store, so a record seen as ready has its
    // complete picture.
    if (record.ready.load(std::memory_order_acquire) && record.thumbnail.IsValid()) {
      PaintFrame(dc, picture, record.thumbnail);
    } else {
      dc.fillRect(picture, Rgb(kEmptyColor));
      // A ready record without a valid picture is one the worker settled without a frame; it stays
      // a plain rectangle, and only a pending one says it is being searched.
      if (!record.ready.load(std::memory_order_acquire)) {
        dc.setPen(Qt::white);
        dc.drawText(picture, Qt::AlignCenter | Qt::TextSingleLine, "searching...");
      }
    }
    // Once the model moved the records' blocks may be gone: the labels wait for the next SetBlocks.
    if (!m_modelMoved) DrawLabel(dc, record, i, picture, container);
  }
}

void CAngleBlockListExView::DrawLabel(QPainter& dc, const BlockThumbnail& record, int index, const QRect& picture,
                                      CDvdNode* container) {
  if (!m_infoText || !m_infoShown || !record.block) return;
  const QRect text = picture.adjusted(5, 5, -5, -5);
  if (!text.isValid()) return;
  CAngleBlock& block = *record.block;
  const CVobCell* first = block.GetCell(0);
  const std::uint32_t vobus = first ? first->GetVobuCount() : 0;
  // The gauge counts the shown VOBU as reached: VOBU 4 of 20 gives 5 / 20 = 0.25 and the last one
  // 1.0. A block without a first cell, or with an empty one, gives 0 instead of a division by
  // zero.
  DrawPositionGauge(dc, text, vobus ? (record.vobu.load(std::memory_order_relaxed) + 1.0) / vobus : 0.0);

  std::string label = " " + FormatMegabytes(block.GetExportSize()) + " \n ";
  if (first) label += CellPlayingTime(*first);
  if (block.HasButtons()) {
    label += " \n ";
    const bool angles = block.GetCells().GetCount() > 1;
    // Button counts are joined by + within a cell, and each cell gets braces when there are
    // several: two cells with sets of 3 and 4 buttons and of 3 buttons read "{3+4}{3} buttons", a
    // single cell "3+4 buttons".
    for (CVobCell* cell : block.GetCells()) {
      std::string part;
      for (CButtonSet* set : cell->GetButtonSets()) {
        if (!part.empty()) part += "+";
        part += std::to_string(set->GetButtonCount());
      }
      label += angles ? "{" + part + "}" : part;
    }
    label += " buttons";
  }
  if (block.GetCells().GetCount() > 1) {
    label += " \n ILVU";
    if (first && IsMultiAngleCell(*first)) label += "   MA";
  }
  if (block.IsModified()) label += " \n edited";
  label += " ";
  const QRect textArea = text.adjusted(0, 0, -6, 0);
  DrawLabelText(dc, textArea, label, false);

  std::string bottom;
  if (m_pgcMode && m_pgc) {
    // The strip index serves as the PGC's block index because SetBlockList adds the blocks in PGC
    // order. The numbers count from 0 in the model and from 1 on screen.
    bottom = " pg " + std::to_string(m_pgc->GetProgramOfBlock(static_cast<std::uint32_t>(index)) + 1) + ", cell " +
             std::to_string(m_pgc->GetFirstCellOfBlock(static_cast<std::uint32_t>(index)) + 1) + " ";
  } else if (container) {
    // A PGC may use the same block several times; the set of those already met keeps its name from
    // being repeated.
    std::unordered_set<const CPgc*> seen;
    for (const CPgcBlock* pgcBlock : m_blockUsers.Users(block)) {
      const CPgc* pgc = pgcBlock ? pgcBlock->GetPgc() : nullptr;
      if (!pgc || !seen.insert(pgc).second) continue;
      if (!bottom.empty()) bottom += "\n ";
      bottom += pgc->GetShortName() + " ";
    }
    if (!bottom.empty()) bottom = " " + bottom;
  }
  DrawLabelText(dc, textArea, bottom, true);
}

// Selection frames and the hover band go on top of the background pixmap, so a change of selection
// or hover needs only update() or repaint(), not DrawBackground.
void CAngleBlockListExView::DrawForeground(QPainter& dc) {
  const int count = GetBlockCount();
  for (int i = 0; i < count; ++i) {
    if (!m_records[static_cast<std::uint32_t>(i)]->selected) continue;
    const QRect frame = PictureRect(i).adjusted(-2, -2, 2, 2);
    if (!frame.intersects(rect())) continue;
    dc.setPen(QPen(Rgb(kSelectionColor), 2));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(frame.adjusted(1, 1, 0, 0));
  }
  if (m_hover >= 0 && m_hover < count) {
    const QRect outer = PictureRect(m_hover);
    const QRect inner = outer.adjusted(5, 5, -5, -5);
    // XOR with white inverts the pixels beneath, so the 5 pixel band shows on dark and bright
    // pictures alike. Painting a pixel twice would restore it, which is why the band is filled as
    // a region, whose rectangles do not overlap.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QRegion band(outer);
    band -= QRegion(inner);
    for (const QRect& r : band) dc.fillRect(r, Qt::white);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

// Turns a point into a cell index, or -1 for none; the margin around a picture belongs to its
// cell. With scroll 2.25 and cells of 200, x = 360 gives 2 + (360 + 50) / 200 = 4.
int CAngleBlockListExView::HitTest(int x, int y) const {
  const int length = m_layout.CellLength();
  if (length <= 0) return -1;
  const float scroll = m_scroll.load();
  const int first = static_cast<int>(std::floor(scroll));
  const int offset = static_cast<int>((first - scroll) * length);
  const int along = m_horizontal ? x : y;
  const int across = m_horizontal ? y : x;
  // Integer division rounds towards zero, so without this test a point just before the first cell
  // would count as a hit on it.
  if (along - offset < 0) return -1;
  const int index = first + (along - offset) / length;
  if (index >= GetBlockCount() || across > m_layout.CellThickness()) return -1;
  return index;
}

// ---- scrolling

void CAngleBlockListExView::SetScrollPosition(float position) {
  // m_scroll is set first and the bar then follows it, with its signals blocked.
  m_scroll = std::max(0.0f, position);
  if (QScrollBar* bar = CurrentBar(); bar && m_layout.bar) {
    const QSignalBlocker block(bar);
    bar->setValue(static_cast<int>(m_layout.CellLength() * m_scroll.load()));
  }
  DrawBackground();
  update();
  KeepThumbnailsNearView();
}

void CAngleBlockListExView::OnScroll(bool horizontal, int action) {
  QScrollBar* bar = horizontal ? m_hBar : m_vBar;
  // An action from the bar that is not in use for the current orientation is ignored.
  if (!bar || (horizontal != (m_horizontal != 0))) return;
  // The bar has already moved for the action; line steps are a cell, pages the window.
  (void)action;
  const int length = m_layout.CellLength();
  if (length <= 0) return;
  // While actionTriggered is emitted, sliderPosition already holds the new place but value does
  // not yet, so value would lag one action behind.
  const int position = bar->sliderPosition();
  // The division keeps the fraction, so dragging scrolls by pixels: position 500 with cells of 200
  // is 2.5 cells.
  m_scroll = std::max(0.0f, static_cast<float>(position) / static_cast<float>(length));
  DrawBackground();
  update();
  KeepThumbnailsNearView();
}

void CAngleBlockListExView::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = CurrentBar();
  if (!bar || !m_layout.bar) return;
  const bool towardsStart = event->angleDelta().y() / 120 > 0;
  // Triggering the action goes through actionTriggered, so the wheel scrolls by way of OnScroll
  // like a click on the bar.
  bar->triggerAction(towardsStart ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
  event->accept();
}

void CAngleBlockListExView::EnsureVisible(int index) {
  const int length = m_layout.CellLength();
  if (index < 0 || length <= 0) {
    update();
    return;
  }
  const float scroll = m_scroll.load();
  const int clientLength = m_horizontal ? width() : height();
  // The integer division counts whole cells only, so a block cut at the edge is treated as not
  // visible.
  const float visibleCells = static_cast<float>(clientLength / length);
  float position = scroll;
  if (index < scroll) {
    position = static_cast<float>(index);
  } else if (index > static_cast<int>(std::floor(visibleCells + scroll)) - 1) {
    // Scrolls just far enough to make the block the last whole cell. With 4 whole cells and scroll
    // 2, block 7 gives 2 + (8 - 6) = 4, which shows blocks 4 to 7. A block before the view becomes
    // the first cell instead.
    position = scroll + (index + 1 - (visibleCells + scroll));
  }
  if (position != scroll) {
    SetScrollPosition(position);
  } else {
    // No scrolling is needed, but the selection frames may have changed and are redrawn with the
    // foreground.
    update();
  }
}

// ---- selection

std::intptr_t CAngleBlockListExView::NotifySelection(std::int32_t code, int item, int, int) {
  // The cast gives null for a missing target as well as for a window that is no CNotifyReceiver;
  // in both cases nobody is told and the result is 0.
  auto* receiver = dynamic_cast<CNotifyReceiver*>(m_target.data());
  if (!receiver) return 0;
  NMBLOCKSTRIP notice;
  notice.hdr.window = this;
  notice.hdr.id = GetDlgCtrlID();
  notice.hdr.code = code;
  notice.index = item;
  // A record far from the view may not have been prepared yet; without this the notice would not
  // carry the VOBU remembered by its cell. With no item the notice carries VOBU 0.
  PrepareRecord(item);
  const BlockThumbnail* record = GetRecord(item);
  notice.vobu = record ? record->vobu.load() : 0;
  // The notice lives on this stack frame, so the receiver must copy what it wants to keep after
  // returning.
  return receiver->OnNotify(notice.hdr.id, &notice.hdr);
}

void CAngleBlockListExView::SetItemSelected(int item, bool selected) {
  if (item >= 0 && item < GetBlockCount()) m_records[static_cast<std::uint32_t>(item)]->selected = selected ? 1 : 0;
}

bool CAngleBlockListExView::IsItemSelected(int item) const {
  return item >= 0 && item < GetBlockCount() && m_records[static_cast<std::uint32_t>(item)]->selected;
}

bool CAngleBlockListExView::SelectBlock(int index, bool notify) {
  if (index < 0 || index >= GetBlockCount()) return false;
  const std::uint8_t saved = m_notify;
  // The flag is changed only for the length of this selection and then put back, so a silent
  // selection does not affect the ones that follow.
  m_notify = notify ? 1 : 0;
  const bool result = Select(index, false, false, 0, 0);
  m_notify = saved;
  return result;
}

void CAngleBlockListExView::SelectLocation(const CFieldRef& where) {
  for (int i = 0; i < GetBlockCount(); ++i) {
    // The first block that contains the place wins, also when a PGC lists the same block more than
    // once.
    if (!where.IsWithin(m_records[static_cast<std::uint32_t>(i)]->block)) continue;
    if (parentWidget()) parentWidget()->setFocus();
    SelectBlock(i, true);
    EnsureVisible(i);
    return;
  }
}

// ---- blocks and view state

void CAngleBlockListExView::SetBlocks(const CDynArray<CAngleBlock*>* blocks, const CAngleBlockListExViewState* state) {
  // The worker reads the records without taking m_lock, so the lock alone would not protect them;
  // it has to be stopped before they are dropped.
  StopThumbnailThread();
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // SetViewState below ends in Render and so in KeepThumbnailsNearView, which would start the
    // worker on half-built records; the flag makes it return at once.
    m_rebuilding = true;
    m_timer0.stop();
    m_pgcMode = 0;
    m_pgc = nullptr;
    m_hover = -1;
    m_records.SetSize(0, true);
    m_caret = m_anchor = m_focus = -1;
    m_scroll = 0;
    m_frameWidth = m_frameHeight = 0;
    m_modelMoved = false;
    // A pass takes this number when it starts. An OnPassDone still queued from the previous list
    // carries the older number and is ignored.
    ++m_generation;
    // The blocks' users are found once for all the records (one notice per domain), not once per
    // block: a title set of tens of thousands of blocks would cost their number squared.
    m_blockUsers = CBlockUserIndex{};
    // A decoder failure is logged once per cause for the blocks of one list, however often they are shown.
    if (const CAngleBlock* first = blocks && blocks->GetCount() ? (*blocks)[0] : nullptr; first && first->GetList()) {
      std::lock_guard<std::mutex> failures(m_failureLock);
      if (first->GetList()->GetSerial() != m_failureListSerial) m_failuresLogged.clear();
      m_failureListSerial = first->GetList()->GetSerial();
    }
    // A record takes what it needs from the model when it comes near the view (PrepareRecord).
    if (blocks) {
      // One record is made per entry, so a block listed twice has two records with their own
      // selection and picture.
      for (CAngleBlock* block : *blocks) {
        auto record = std::make_unique<BlockThumbnail>();
        record->block = block;
        record->thumbnail.SetFormat(0, 0, kFormatRgb32, 0);
        m_records.Add(record.release());
      }
    }
    m_wide = 0;
    bool probed = false;
    if (GetBlockCount() > 0) {
      try {
        probed = DetectFrameSize();
      } catch (...) {
        AppServices().LogError("Ops. CAngleBlockListExView::BlockInfo::SetBlocks");
      }
    }
    // When nothing could be probed the layout still needs an aspect to work with, so a fixed size
    // stands in.
    if (!probed || m_frameWidth <= 0 || m_frameHeight <= 0) {
      m_frameWidth = 720;
      m_frameHeight = 480;
    }
    // This comes after the frame size, which its Render needs for the aspect, and before the
    // window below, which depends on the scroll and the visible cells that Render sets.
    SetViewState(state ? *state : CAngleBlockListExViewState{}, true);
    const CThumbnailWindow window = GetThumbnailWindow();
    // KeepThumbnailsNearView did nothing during the rebuild, and the worker passes over unprepared
    // records, so those near the view are prepared here before it starts.
    for (int i = window.low; i <= window.high; ++i) PrepareRecord(i);
    if (GetBlockCount() > 0 && m_paneShown) m_timer0.start();
    m_rebuilding = false;
  }
  // A strip in a hidden pane starts nothing here; SetPaneShown starts the timer and the worker
  // when the pane appears.
  if (GetBlockCount() > 0 && m_paneShown) StartThumbnailThread();
}

void CAngleBlockListExView::SetBlockList(CPgc* pgc, const CAngleBlockListExViewState* state) {
  CDynArray<CAngleBlock*> blocks;
  if (pgc)
    for (std::uint32_t i = 0; i < pgc->GetBlockCount(); ++i) blocks.Add(pgc->GetBlock(i)->GetAngleBlock());
  SetBlocks(pgc ? &blocks : nullptr, state);
  if (pgc) {
    // Set after SetBlocks, which clears both members. The background it painted lacks the program
    // and cell numbers, so it is drawn again.
    m_pgcMode = 1;
    m_pgc = pgc;
    DrawBackground();
    update();
  }
}

// The indexes hold the anchor, the focus, then the selected blocks. Blocks 2 and 5 selected with
// anchor 2 and focus 5 give 2, 5, 2, 5; SetViewState reads them in this order.
CAngleBlockListExViewState CAngleBlockListExView::GetViewState() const {
  CAngleBlockListExViewState state;
  state.scroll = m_scroll.load();
  state.indexes.Add(m_anchor);
  state.indexes.Add(IsItemSelected(m_focus) ? m_focus : -1);
  for (int i = 0; i < GetBlockCount(); ++i)
    if (IsItemSelected(i)) state.indexes.Add(i);
  return state;
}

void CAngleBlockListExView::SetViewState(const CAngleBlockListExViewState& state, bool notify) {
  const std::uint8_t saved = m_notify;
  // More than two entries means at least one selected block; otherwise the current selection is
  // left as it is.
  if (state.indexes.GetCount() > 2) {
    for (int i = 0; i < GetBlockCount(); ++i) SetItemSelected(i, false);
    for (std::uint32_t k = 2; k < state.indexes.GetCount(); ++k) SetItemSelected(state.indexes[k], true);
    // Indexes past the end of a shorter list select nothing and become -1 here. If a state names
    // only block 7 and there are 5 blocks, the focus is -1 and block 0 is selected below.
    m_anchor = IsItemSelected(state.indexes[0]) ? state.indexes[0] : -1;
    m_focus = IsItemSelected(state.indexes[1]) ? state.indexes[1] : -1;
    m_caret = m_focus;
  }
  m_scroll = std::max(0.0f, state.scroll);
  if (m_focus < 0) {
    SelectBlock(0, notify);
  } else if (notify) {
    m_notify = 1;
    NotifySelection(kNotifyChanged, m_focus, 0, 0);
  }
  m_notify = saved;
  Render();
}

// ---- timers and the worker's messages

void CAngleBlockListExView::OnTimer0() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // If the focus leaves while F6 is held, its release goes to another window; this brings the
  // labels back.
  if (!m_infoShown && !hasFocus()) {
    m_infoShown = true;
    DrawBackground();
    update();
  }
  // No mouse move arrives once the pointer has left the strip, so the hover band is cleared by
  // polling.
  if (m_hover >= 0 && QApplication::widgetAt(QCursor::pos()) != this) {
    m_hover = -1;
    repaint();
  }
}

void CAngleBlockListExView::OnPassTimer() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // While a pass runs, each tick remembers the VOBUs of finished records and shows their pictures.
  StoreThumbnailVobus();
  DrawBackground();
  update();
}

void CAngleBlockListExView::OnPassDone(std::uint64_t generation) {
  // Returning here also leaves the timer running for a newer list's pass. For the current one, the
  // worker cleared m_passActive before posting this call, so KeepThumbnailsNearView below can
  // start another pass.
  if (generation != m_generation.load()) return;
  m_passTimer.stop();
  StoreThumbnailVobus();
  DrawBackground();
  update();
  // The view may have moved while the pass was ending.
  KeepThumbnailsNearView();
}

// The worker calls this too, each time it chooses a record, so scrolling during a pass changes
// what is decoded next.
CThumbnailWindow CAngleBlockListExView::GetThumbnailWindow() const {
  return ThumbnailWindow(m_scroll.load(), m_visibleCells.load(), GetBlockCount(), kKeptAroundView);
}

void CAngleBlockListExView::KeepThumbnailsNearView() {
  if (m_rebuilding) return;
  bool missing = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const CThumbnailWindow window = GetThumbnailWindow();
    for (int i = 0; i < GetBlockCount(); ++i) {
      BlockThumbnail& record = *m_records[static_cast<std::uint32_t>(i)];
      const bool ready = record.ready.load(std::memory_order_acquire) != 0;
      if (window.Keeps(i)) {
        PrepareRecord(i);
        missing = missing || !ready;
      } else if (ready) {
        // The worker leaves a ready record alone, so its picture is ours to give back; the record
        // is decoded again (at its remembered VOBU) when the view comes near it.
        record.thumbnail.FreePixels();
        // Cleared only after the pixels are freed: from then on the worker may choose the record
        // and write its picture.
        record.ready.store(0, std::memory_order_release);
      }
    }
  }
  // A pass already running needs no new start, since the worker picks up the records prepared
  // above by itself.
  if (missing && !m_passActive.load() && m_paneShown && !m_modelMoved) StartThumbnailThread();
}

// Copies the remembered VOBU, the probing limit and the palette from the model into the record,
// once per record and on the interface thread; the worker takes them from there.
void CAngleBlockListExView::PrepareRecord(int index) {
  // Once the model moved the record's cell may be gone; the next SetBlocks makes new records.
  if (index < 0 || index >= GetBlockCount() || m_modelMoved) return;
  BlockThumbnail& record = *m_records[static_cast<std::uint32_t>(index)];
  // A relaxed load is enough, as the flag is set on this same thread.
  if (record.prepared.load(std::memory_order_relaxed)) return;
  if (const CVobCell* cell = record.block ? record.block->GetCell(0) : nullptr) {
    record.storedVobu = cell->GetThumbnailVobu();
    record.vobuLimit = std::min<std::uint32_t>(cell->GetVobuCount(), kMaxProbedVobus);
    // A remembered VOBU past the cell (the cell was cut since) starts again at 0.
    const std::uint32_t start = record.storedVobu < cell->GetVobuCount() ? record.storedVobu : 0;
    record.vobu = static_cast<std::int32_t>(start);
    CClut clut{};
    m_blockUsers.GetCellPalette(*cell, clut);
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 4; ++j) record.palette[i][j] = clut[i][j];
  }
  // The release store publishes the fields above to the worker, which loads the flag with acquire.
  // A record without a cell is marked as well, so the worker can settle it as one without a
  // picture instead of passing over it for good.
  record.prepared.store(1, std::memory_order_release);
}

bool CAngleBlockListExView::FindCellPalette(const CVobCell& cell, CClut& palette) {
  // A false result leaves the palette as the caller filled it.
  if (m_modelMoved) return false;
  m_blockUsers.GetCellPalette(cell, palette);
  return true;
}

void CAngleBlockListExView::StoreThumbnailVobus() {
  // After a change began the records' cells may be gone; the next SetBlocks makes new records.
  if (m_modelMoved) return;
  for (BlockThumbnail* record : m_records) {
    // Until a record is ready the worker may still be stepping its VOBU past blank frames, so only
    // a settled choice is stored.
    if (!record->ready.load(std::memory_order_acquire) || !record->block) continue;
    const auto vobu = static_cast<std::uint16_t>(record->vobu.load());
    // Cells whose choice did not change are not written. A remembered VOBU 40 in a cell cut to 30
    // restarted at 0, so the VOBU settled on replaces it here.
    if (vobu == record->storedVobu) continue;
    if (CVobCell* cell = record->block->GetCell(0)) cell->SetThumbnailVobu(vobu);
    record->storedVobu = vobu;
  }
}

void CAngleBlockListExView::StopThumbnails() {
  StopThumbnailThread();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_timer0.stop();
  // The timer is stopped directly because the worker's own request is only posted and takes effect
  // later.
  m_passTimer.stop();
}

void CAngleBlockListExView::SetPaneShown(bool shown) {
  if (shown == m_paneShown) return;
  m_paneShown = shown;
  if (!shown) return StopThumbnails();
  // Once the model moved the records may name blocks that are gone; the next SetBlocks starts over.
  if (m_modelMoved || GetBlockCount() == 0) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_timer0.start();
  }
  // Ready records are passed over, and one interrupted midway resumes at the VOBU it had reached,
  // so showing the pane again does not repeat finished work.
  StartThumbnailThread();
}

void CAngleBlockListExView::StopAllThumbnails() {
  for (CAngleBlockListExView* strip : LiveStrips()) {
    // Each worker is stopped before its strip is marked, as it may still be reading a cell. The
    // mark stays until that strip's next SetBlocks, and the index goes because it was built from
    // the model about to change.
    strip->StopThumbnails();
    strip->m_modelMoved = true;
    strip->m_blockUsers = CBlockUserIndex{};
  }
}

// ---- mouse and keys

void CAngleBlockListExView::mouseMoveEvent(QMouseEvent* event) {
  if (GetBlockCount() == 0) return;
  const int hit = HitTest(event->position().toPoint().x(), event->position().toPoint().y());
  if (hit != m_hover) {
    m_hover = hit;
    repaint();
  }
}

void CAngleBlockListExView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const QPoint p = event->position().toPoint();
  const int hit = HitTest(p.x(), p.y());
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::LeftButton) {
    if (hit >= 0) Select(hit, ctrl, shift, p.x(), p.y());
    m_hover = hit;
    update();
  } else if (event->button() == Qt::RightButton) {
    // A right click on a selected block keeps the whole selection, so the menu applies to all of
    // it; on another block it selects that one first.
    if (hit >= 0 && !IsItemSelected(hit)) Select(hit, false, false, p.x(), p.y());
  }
}

void CAngleBlockListExView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return;
  std::unique_ptr<QMenu> menu = BuildContextMenu();
  if (!menu) return;
  // The menu runs its own event loop until it closes and gives null when dismissed without a
  // choice.
  QAction* chosen = menu->exec(event->globalPosition().toPoint());
  if (chosen) OnCommand(GetMenuCommandId(chosen));
}

void CAngleBlockListExView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int hit = HitTest(p.x(), p.y());
  // Qt delivers the second press of a double click here and not to mousePressEvent, so the
  // selection has to be made here too.
  if (hit >= 0) Select(hit, false, false, p.x(), p.y());
  if ((event->modifiers() & Qt::ControlModifier) && !m_noMenu && m_focus >= 0) GotoFirstPgcOfFocus();
}

bool CAngleBlockListExView::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // The strip's own keys come before the shortcuts of the windows around it; the others (Ctrl+Z,
    // Ctrl+Y, Ctrl+S, ...) stay the main window's, also while the strip has the focus.
    auto* key = static_cast<QKeyEvent*>(e);
    const bool plainF6 = key->key() == Qt::Key_F6 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool ctrlSpace = key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier) && !IsMenuKey(*key);
    // Accepting the override makes Qt send the key to keyPressEvent as an ordinary press instead
    // of triggering a shortcut. ShortcutCommand serves both places, so a key claimed here is also
    // one that is handled there.
    if (plainF6 || ctrlSpace || ShortcutCommand(*key) != 0) {
      e->accept();
      return true;
    }
  }
  return CCustomDrawCtrl::event(e);
}

int CAngleBlockListExView::ShortcutCommand(const QKeyEvent& event) {
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  const bool shift = event.modifiers() & Qt::ShiftModifier;
  if (!ctrl || IsMenuKey(event)) return 0;
  switch (event.key()) {
    case Qt::Key_A: return shift ? 0 : kSelectAll;
    // With Shift these are other keys.
    case Qt::Key_C: return shift ? 0 : kCopy;
    case Qt::Key_H: return shift ? 0 : kHide;
    case Qt::Key_R: return shift ? 0 : kReplace;
    case Qt::Key_V: return shift ? 0 : kPaste;
    case Qt::Key_Z: return shift ? kRestore : 0;
    case Qt::Key_Comma:
    // With Shift held, some keyboard layouts report the comma key as the less-than sign, so both
    // codes are taken; the period key below is the same.
    case Qt::Key_Less: return shift ? kHideBefore : 0;
    case Qt::Key_Period:
    case Qt::Key_Greater: return shift ? kHideAfter : 0;
    default: return 0;
  }
}

bool CAngleBlockListExView::HandleShortcut(QKeyEvent* event) {
  const int command = ShortcutCommand(*event);
  if (command == 0) return false;
  OnCommand(command);
  return true;
}

void CAngleBlockListExView::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // -1 means no move: End in an empty strip, or an arrow key at either end, leaves the selection
  // alone.
  int target = -1;
  switch (event->key()) {
    case Qt::Key_Home: target = GetBlockCount() > 0 ? 0 : -1; break;
    case Qt::Key_End: target = GetBlockCount() - 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up:
      if (m_focus > 0) target = m_focus - 1;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      target = m_focus < 0 ? (GetBlockCount() > 0 ? 0 : -1) : (m_focus + 1 < GetBlockCount() ? m_focus + 1 : -1);
      break;
    case Qt::Key_F6:
      // The labels stay hidden while F6 is held; keyReleaseEvent shows them again.
      if (m_infoShown && !event->isAutoRepeat()) {
        m_infoShown = false;
        DrawBackground();
        update();
      }
      return;
    default:
      if (HandleShortcut(event)) return;
      CCustomDrawCtrl::keyPressEvent(event);
      return;
  }
  if (target >= 0) {
    // The band under the mouse would otherwise stay on its old block while the keys move the
    // selection elsewhere.
    m_hover = -1;
    Select(target, ctrl, shift, 0, 0);
  }
}

void CAngleBlockListExView::keyReleaseEvent(QKeyEvent* event) {
  // A held key also produces repeated releases. Skipping them keeps the labels hidden until F6 is
  // really let go and makes Ctrl+Space jump once.
  if (event->isAutoRepeat()) return;
  if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
    if (!m_noMenu) GotoFirstPgcOfFocus();
    return;
  }
  if (event->key() == Qt::Key_F6) {
    m_infoShown = true;
    DrawBackground();
    update();
    return;
  }
  CCustomDrawCtrl::keyReleaseEvent(event);
}
