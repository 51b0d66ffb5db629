/*
 * Shows blocks as one horizontal row of still pictures with labels, a selection frame and a hover
 * band, and turns keys into edits of the selected block. SetBlocks makes one record per block,
 * finds a frame size, lays out the strip and selects a block. Pictures are decoded on the calling
 * thread the first time their cell is painted, so long lists cost little until scrolled. Pictures
 * and labels go into a background bitmap, while selection and hover are drawn over it and change
 * without repainting it. Layout, painting, hit testing and the scroll bar share m_scroll, a
 * fractional position counted in cells; Initialize must have made the bar before Render does
 * anything.
 */
#include "DvdGui/mediaviews/AngleBlockListView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "DVD/edit/BlockOperations.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockDataStream.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/mediaviews/FramePainting.h"
#include "Shared/DvdSector.h"
#include "media/ImageBuffer.h"
#include "media/MpegVideoDecoder.h"

// One block of the list with its own stream and decoder, kept open while the record lives.
struct FrameRecord {
  // The decoder reads from the record's own stream, so it is stopped here, before the members are
  // destroyed.
  ~FrameRecord() {
    if (started) decoder.Stop();
  }
  CAngleBlock* block = nullptr;
  // Declared before the decoder so that it is destroyed after it: the decoder was given a pointer
  // to this stream.
  CBlockDataStream stream;
  CMpegVideoDecoder decoder;
  CImageBuffer frame;  // RGB32
  // Set when decoding is first tried, whether or not it succeeds.
  bool started = false;
  // The VOBU of the first cell that was tried last in the search for a picture that is not blank.
  std::int32_t probe = 0;
};

namespace {

const CBlockStripKind kListKind{80, 280, 106, 80, false};
// Compared with the VOBU just tried, not with the next one. In steps of 6 the search goes 0, 6, 12
// and so on; 48 still passes the test, so the last VOBU that can be tried is 54.
constexpr int kMaxProbe = 50;
constexpr int kProbeStep = 6;

int BarHeight(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

}  // namespace

CAngleBlockListView::CAngleBlockListView(bool noMenu, bool infoText) : m_noMenu(noMenu), m_infoText(infoText) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events arrive while a button is held and at no other time, and the
  // hover band would not follow the pointer.
  setMouseTracking(true);
  m_timer0.setInterval(500);
  QObject::connect(&m_timer0, &QTimer::timeout, this, [this] { OnTimer0(); });
}

CAngleBlockListView::~CAngleBlockListView() = default;

void CAngleBlockListView::Initialize() {
  m_bar = new QScrollBar(Qt::Horizontal, this);
  CNotifyReceiver::SetControlId(m_bar, kBarId);
  m_bar->setGeometry(0, 0, 10, BarHeight(this));
  m_bar->hide();
  QObject::connect(m_bar, &QScrollBar::actionTriggered, this, [this](int) { OnScroll(); });
  SetViewFont(nullptr);
}

void CAngleBlockListView::SetViewFont(const QFont* font) { SetStripFont(*this, font, m_labelFont); }

void CAngleBlockListView::OnEnableChanged(bool enabled) {
  if (m_bar) m_bar->setEnabled(enabled);
}

void CAngleBlockListView::OnCustomDraw(int stage, QPainter* dc) {
  if (stage == 1 && dc) dc->setBrush(Qt::white);
}

int CAngleBlockListView::GetBlockCount() const { return static_cast<int>(m_records.GetCount()); }

CDynArray<CAngleBlock*> CAngleBlockListView::StripBlocks() const {
  CDynArray<CAngleBlock*> blocks;
  for (const FrameRecord* record : m_records) blocks.Add(record->block);
  return blocks;
}

// Null when nothing is selected (m_selected is -1), which OnEdit relies on to ignore edit keys.
CAngleBlock* CAngleBlockListView::GetSelectedBlock() const {
  return m_selected >= 0 && m_selected < GetBlockCount() ? m_records[static_cast<std::uint32_t>(m_selected)]->block
                                                         : nullptr;
}

// Gives 0 for a bad index and for a block whose picture has not been tried yet, as well as for one
// that really starts at VOBU 0.
int CAngleBlockListView::GetProbeVobu(int index) const {
  if (index < 0 || index >= GetBlockCount()) return 0;
  const FrameRecord& record = *m_records[static_cast<std::uint32_t>(index)];
  return record.started ? record.probe : 0;
}

// True once decoding was tried, even if it gave no picture; an empty GetFrameSize tells the two
// apart.
bool CAngleBlockListView::IsDecoded(int index) const {
  return index >= 0 && index < GetBlockCount() && m_records[static_cast<std::uint32_t>(index)]->started;
}

QSize CAngleBlockListView::GetFrameSize(int index) const {
  if (index < 0 || index >= GetBlockCount()) return {};
  const CImageBuffer& frame = m_records[static_cast<std::uint32_t>(index)]->frame;
  return frame.IsValid() ? QSize(static_cast<int>(frame.GetWidth()), static_cast<int>(frame.GetHeight())) : QSize();
}

int CAngleBlockListView::GetStripHeight() const { return BarHeight(this) + 120; }

CAngleBlockListViewState CAngleBlockListView::GetViewState() const { return {m_scroll, m_selected}; }

// Replaces the whole strip. The block pointers are kept as given and read again at each paint and
// edit, so the blocks must outlive their records or the strip must be set again.
void CAngleBlockListView::SetBlocks(const CDynArray<CAngleBlock*>* blocks, const CAngleBlockListViewState* state) {
  m_timer0.stop();
  m_hover = m_selected = -1;
  m_scroll = 0;
  m_frameWidth = m_frameHeight = 0;
  m_records.SetSize(0, true);
  if (blocks)
    for (CAngleBlock* block : *blocks) {
      // Each record has its own heap allocation, so its stream keeps the address the decoder holds
      // while the array grows.
      auto record = std::make_unique<FrameRecord>();
      record->block = block;
      m_records.Add(record.release());
    }
  const CAngleBlock* first = GetBlockCount() ? m_records[0]->block : nullptr;
  const CAngleBlockList* list = first ? first->GetList() : nullptr;
  m_wide = list && list->GetStreamSet().m_video.IsWide() ? 1 : 0;
  // Decodes blocks in order until one yields both dimensions. Usually that is the first block; a
  // block without a usable cell passes the search on to the next. Painting later reuses the
  // pictures decoded here.
  for (FrameRecord* record : m_records) {
    if (m_frameWidth != 0 && m_frameHeight != 0) break;
    DecodeFirstFrame(*record);
    m_frameWidth = static_cast<std::int32_t>(record->decoder.GetFrameWidth());
    m_frameHeight = static_cast<std::int32_t>(record->decoder.GetFrameHeight());
  }
  if (m_frameWidth == 0 || m_frameHeight == 0) {
    m_frameWidth = 720;
    m_frameHeight = 480;
  }
  // Set before Render, because painting lists the PGCs that use a block when there is a root. An
  // empty list leaves it null, which also turns the edits off.
  m_root = first ? first->GetRoot() : nullptr;
  m_scroll = state ? std::max(0.0f, state->scroll) : 0.0f;
  Render();
  // Comes after Render, since scrolling to the selection needs the cell width of the new layout.
  // The selection was reset to -1 above, so a valid index counts as changed and sends the notice
  // even if the same position was selected before.
  SelectIndex(state ? state->selected : 0, true);
  m_timer0.start();
}

// Decodes the record's picture once, from the block's first cell, and copies it as RGB32. With the
// skip option on, it steps through the cell until a frame has enough contrast.
void CAngleBlockListView::DecodeFirstFrame(FrameRecord& record) {
  if (record.started) return;
  // Set before any step that can fail, so an undecodable block is tried once and not again at
  // every paint.
  record.started = true;
  record.probe = 0;
  // Starts from an empty picture; every early return below leaves it so, and the cell is then
  // painted as a grey box.
  record.frame.SetFormat(0, 0, kFormatRgb32, 0);
  const CVobCell* cell = record.block ? record.block->GetCell(0) : nullptr;
  if (!cell) return;
  record.stream.Open(cell, false);
  CVideoDecoderParams params;
  params.source = &record.stream;
  params.subpictureSubstreamId = SubpictureSubstreamId(0);
  CClut clut{};
  cell->GetCellPalette(clut);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 4; ++j) params.palette[i][j] = clut[i][j];
  if (!record.decoder.Init(&params) || !StartDecoderAt(record.decoder, 0)) return;
  record.decoder.Stop();
  if (!StartDecoderAt(record.decoder, 0)) return;
  CImageBuffer* shown = nullptr;
  CImageBuffer* frame = nullptr;
  const bool skipBlank = AppServices().options.skipBlankFrames;
  const int vobus = static_cast<int>(cell->GetVobuCount());
  for (;;) {
    if (!record.decoder.GetFrame(&frame)) frame = nullptr;
    if (frame) {
      // The loop holds one decoder frame at a time and releases the old one when a new one
      // arrives. If a later probe yields nothing, the previous frame, though blank, is still there
      // to show.
      if (shown) shown->Release();
      shown = frame;
    }
    // A missing frame ends the search as well, since there is no contrast to measure.
    if (!skipBlank || !frame || frame->GetLumaContrast() >= kBlankContrast) break;
    const int next = record.probe + kProbeStep;
    // A cell with 10 VOBUs is tried at 0 and 6; the next would be 12, past its end, so the frame
    // at 6 is kept even if blank.
    if (record.probe > kMaxProbe || next >= vobus) break;
    record.probe = next;
    record.decoder.Stop();
    // The decoder has to be stopped before it can begin at another place in the stream. If the
    // restart fails, the search ends with the frame found so far.
    if (!StartDecoderAt(record.decoder, CellVobuPosition(record.stream, *cell, next))) break;
  }
  // The pixels are copied before the frame is released, so the picture no longer depends on the
  // decoder's buffer.
  if (shown) {
    record.frame.SetFormat(shown->GetWidth(), shown->GetHeight(), kFormatRgb32, 0);
    record.frame.ConvertFrom(*shown);
    shown->Release();
  }
}

// ---- layout and painting

void CAngleBlockListView::Render() {
  if (!m_bar) return;
  const int t = BarHeight(this);
  m_layout = ComputeStripLayout(kListKind, width(), height(), GetBlockCount(), t,
                                StripAspect(m_frameWidth, m_frameHeight, m_wide != 0), m_scroll);
  // The layout may return a different position from the one passed in; it is taken over so that
  // painting and hit testing agree with it.
  m_scroll = m_layout.scroll;
  if (m_layout.bar) {
    const int length = m_layout.cellWidth;
    m_bar->setGeometry(0, height() - t, width(), t);
    const QSignalBlocker block(m_bar);
    // The bar counts pixels while m_scroll counts cells. Ten cells of 100 pixels in a window 350
    // wide give a range of 0 to 650, and a scroll of 2.25 puts the bar at 225.
    m_bar->setRange(0, std::max(0, length * GetBlockCount() - width()));
    m_bar->setPageStep(width());
    m_bar->setSingleStep(length);
    m_bar->setValue(static_cast<int>(length * m_scroll));
    m_bar->show();
  } else {
    m_bar->hide();
  }
  DrawBackground();
  update();
}

// With cells 100 wide and a scroll of 2.25, cell 2 starts at -25 and cell 3 at 75. The picture of
// cell 3 then spans x 78 to 171, both included, leaving a 3-pixel margin in which the selection
// frame is drawn.
QRect CAngleBlockListView::PictureRect(int index) const {
  const int length = m_layout.cellWidth;
  const int first = static_cast<int>(std::floor(m_scroll));
  const int offset = static_cast<int>((first - m_scroll) * length);
  const int start = offset + (index - first) * length;
  return QRect(QPoint(start + 3, 3), QPoint(start + length - 4, m_layout.cellHeight - 4));
}

int CAngleBlockListView::HitTest(int x, int y) const {
  const int length = m_layout.cellWidth;
  if (length <= 0) return -1;
  const int first = static_cast<int>(std::floor(m_scroll));
  const int offset = static_cast<int>((first - m_scroll) * length);
  // Integer division rounds toward zero, so without this test a point just left of the first cell
  // would count as inside it.
  if (x - offset < 0) return -1;
  // The inverse of PictureRect, but over whole cells with their margins: at scroll 2.25 and width
  // 100, x = 80 gives 2 + 105 / 100 = 3.
  const int index = first + (x - offset) / length;
  if (index >= GetBlockCount() || y > m_layout.cellHeight) return -1;
  return index;
}

void CAngleBlockListView::DrawBackground() {
  QPixmap& background = GetBitmap(0);
  // The bitmap must match the window before it is painted, so a resize replaces it.
  if (background.isNull() || background.size() != size()) CreateBitmaps(size());
  PaintVisibleFrames();
}

void CAngleBlockListView::PaintVisibleFrames() {
  QPainter dc(&GetBitmap(0));
  dc.fillRect(rect(), Qt::white);
  dc.setFont(m_labelFont.GetFont());
  const int length = m_layout.cellWidth;
  const int visible = width();
  const int first = std::max(0, static_cast<int>(std::floor(m_scroll)));
  const int offset = static_cast<int>((std::floor(m_scroll) - m_scroll) * length);
  // The offset is zero or negative and widens the range by the hidden part of the first cell. A
  // window 300 wide with offset -25 covers 325 pixels, so four cells of 100 are painted, the last
  // one partly.
  for (int i = first; i < GetBlockCount() && (i - first) * length < visible - offset; ++i) {
    FrameRecord& record = *m_records[static_cast<std::uint32_t>(i)];
    DecodeFirstFrame(record);
    const QRect picture = PictureRect(i);
    if (record.frame.IsValid()) {
      PaintFrame(dc, picture, record.frame);
    } else {
      dc.fillRect(picture, QColor(0x505050));
    }
    if (!m_infoText || !record.block) continue;
    const QRect text = picture.adjusted(5, 5, -5, -5);
    // A picture too small for the 5-pixel inset has no room for the gauge or labels.
    if (!text.isValid()) continue;
    const CVobCell* cell = record.block->GetCell(0);
    if (cell) {
      // The gauge's full length is the cell's size less one sector per VOBU: 1000 sectors in 20
      // VOBUs count as 980 sectors of bytes. The decoder's output position is measured against
      // this.
      double denominator = static_cast<double>(cell->GetSectorCount()) * double(kSectorSize) - cell->GetVobuCount() * double(kSectorSize);
      if (denominator == 0) denominator = 1;
      DrawPositionGauge(dc, text, static_cast<double>(record.decoder.GetOutputPosition()) / denominator);
    }
    std::string label = " " + (cell ? CellPlayingTime(*cell) : std::string());
    if (record.block->GetCells().GetCount() > 1) {
      label += "\n ILVU ";
      if (cell && IsMultiAngleCell(*cell)) label += "  MA ";
    }
    if (record.block->IsModified()) label += "\n edited ";
    const QRect textArea = text.adjusted(0, 0, -6, 0);
    DrawLabelText(dc, textArea, label, false);
    if (m_root) {
      CDynArray<CPgcBlock*> users;
      record.block->CollectUsers(users);
      std::string bottom;
      for (const CPgcBlock* user : users)
        if (const CPgc* pgc = user->GetPgc()) bottom += "\n" + pgc->GetShortName();
      DrawLabelText(dc, textArea, bottom, true);
    }
  }
}

void CAngleBlockListView::DrawForeground(QPainter& dc) {
  if (m_selected >= 0 && m_selected < GetBlockCount()) {
    dc.setPen(QPen(QColor(255, 0, 0), 2));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(PictureRect(m_selected).adjusted(-1, -1, 2, 2));
  }
  if (m_hover >= 0 && m_hover < GetBlockCount()) {
    const QRect outer = PictureRect(m_hover);
    QRegion band(outer);
    // Cutting the inner area out leaves a 5-pixel frame made of rectangles that do not overlap.
    // Overlap would matter, because XOR applied twice restores the pixel.
    band -= QRegion(outer.adjusted(5, 5, -5, -5));
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (const QRect& r : band) dc.fillRect(r, Qt::white);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

// ---- selection, scrolling, mouse and keys

bool CAngleBlockListView::SelectIndex(int index, bool notify) {
  if (index < 0 || index >= GetBlockCount()) return false;
  const bool changed = index != m_selected;
  // Stored before the notice goes out, so a receiver that asks for the selected block gets the new
  // one.
  m_selected = index;
  if (changed && notify) {
    NMBLOCKSTRIP notice;
    notice.hdr.code = kNotifySelected;
    notice.index = index;
    notice.vobu = GetProbeVobu(index);
    CNotifyReceiver::Send(this, &notice.hdr);
  }
  EnsureVisible(index);
  update();
  return true;
}

void CAngleBlockListView::EnsureVisible(int index) {
  const int length = m_layout.cellWidth;
  if (length <= 0) return;
  // Integer division: cells that fit completely are counted, a partly shown one is not.
  const float visibleCells = static_cast<float>(width() / length);
  float position = m_scroll;
  if (index < m_scroll)
    position = static_cast<float>(index);
  else if (index > static_cast<int>(std::floor(visibleCells + m_scroll)) - 1)
    position = m_scroll + (index + 1 - (visibleCells + m_scroll));
  if (position == m_scroll) return;
  m_scroll = std::max(0.0f, position);
  if (m_bar && m_layout.bar) {
    const QSignalBlocker block(m_bar);
    m_bar->setValue(static_cast<int>(length * m_scroll));
  }
  DrawBackground();
}

void CAngleBlockListView::OnScroll() {
  const int length = m_layout.cellWidth;
  if (!m_bar || length <= 0) return;
  // The bar signals an action before its value is updated, so the slider position is read instead.
  m_scroll = std::max(0.0f, static_cast<float>(m_bar->sliderPosition()) / static_cast<float>(length));
  DrawBackground();
  update();
}

// A pointer that leaves the window sends it no more move events, so the timer checks twice a
// second and removes a stale hover band.
void CAngleBlockListView::OnTimer0() {
  if (m_hover >= 0 && QApplication::widgetAt(QCursor::pos()) != this) {
    m_hover = -1;
    repaint();
  }
}

void CAngleBlockListView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const QPoint p = event->position().toPoint();
  const int hit = HitTest(p.x(), p.y());
  if (hit >= 0) SelectIndex(hit, true);
}

void CAngleBlockListView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int hit = HitTest(p.x(), p.y());
  if (hit != m_hover) {
    m_hover = hit;
    repaint();
  }
}

void CAngleBlockListView::wheelEvent(QWheelEvent* event) {
  if (!m_bar || !m_layout.bar) return;
  // Triggering the action makes the bar emit the signal that OnScroll handles, so the wheel needs
  // no scrolling code of its own.
  m_bar->triggerAction(event->angleDelta().y() / 120 > 0 ? QAbstractSlider::SliderPageStepSub
                                                         : QAbstractSlider::SliderPageStepAdd);
  event->accept();
}

bool CAngleBlockListView::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Its edit keys come before the main window's shortcuts; Ctrl+Z without Shift stays Undo.
    auto* key = static_cast<QKeyEvent*>(e);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if ((key->modifiers() & Qt::ControlModifier) && !IsMenuKey(*key)) {
      switch (key->key()) {
        case Qt::Key_H: case Qt::Key_R:
          // Accepting the override makes Qt deliver the key as an ordinary key press, which
          // keyPressEvent then handles, instead of firing a shortcut.
          e->accept();
          return true;
        // Shift changes comma and period to < and > on many keyboards, so both forms of each key
        // are listed.
        case Qt::Key_Z: case Qt::Key_Comma: case Qt::Key_Less: case Qt::Key_Period: case Qt::Key_Greater:
          if (!shift) break;
          e->accept();
          return true;
        default: break;
      }
    }
  }
  return CCustomDrawCtrl::event(e);
}

void CAngleBlockListView::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (ctrl) {
    switch (event->key()) {
      case Qt::Key_H: OnEdit(kEditHide); return;
      case Qt::Key_R: OnEdit(kEditReplace); return;
      case Qt::Key_Z:
        if (shift) OnEdit(kEditRestore);
        return;
      case Qt::Key_Comma:
      case Qt::Key_Less:
        if (shift) OnEdit(kEditHideBefore);
        return;
      case Qt::Key_Period:
      case Qt::Key_Greater:
        if (shift) OnEdit(kEditHideAfter);
        return;
      default: break;
    }
  }
  switch (event->key()) {
    // The navigation keys need no range checks, because SelectIndex refuses bad indexes: Left on
    // the first block or End in an empty list does nothing. With nothing selected, Right goes from
    // -1 to the first block.
    case Qt::Key_Home: SelectIndex(0, true); return;
    case Qt::Key_End: SelectIndex(GetBlockCount() - 1, true); return;
    case Qt::Key_Left: SelectIndex(m_selected - 1, true); return;
    case Qt::Key_Right: SelectIndex(m_selected + 1, true); return;
    default: CCustomDrawCtrl::keyPressEvent(event);
  }
}

void CAngleBlockListView::OnEdit(Edit edit) {
  CAngleBlock* block = GetSelectedBlock();
  // Edits need a selected block, a root that is editable and the host's permission; otherwise the
  // key has no effect.
  if (!block || !m_root || !m_editsAllowed || !m_root->IsEditable()) return;
  // Named after the step the edit makes.
  CEditNotes notes([edit] {
    switch (edit) {
      case kEditHide: return "hide block";
      case kEditReplace: return "replace block";
      case kEditRestore: return "restore block";
      case kEditHideBefore: return "hide blocks before";
      case kEditHideAfter: return "hide blocks after";
    }
    return "";
  }());
  switch (edit) {
    case kEditHide: HideBlock(*block, &notes); break;
    case kEditRestore: RestoreBlock(*block); break;
    case kEditReplace: {
      CAngleBlockList* list = block->GetList();
      if (!list) return;
      CStreamSet found(list->GetStreamSet());
      // Mode 3 stays when either stream lookup fails. When both succeed, the video standard found
      // narrows the picker to 1 for PAL or 2 otherwise.
      std::uint8_t mode = 3;
      if (list->GetStreamSetFromBlocks(found, block) && list->GetFirstSourceStreamSet(found, block))
        mode = found.m_video.IsPal() ? 1 : 2;
      const CAngleBlock* picked = CDataPoolView::PickBlock(mode, this);
      // Nothing picked leaves the block as it was.
      if (!picked) return;
      CDataPoolView::WarnDifferentStreams(*picked, *block, "replace block", "Replace block >> different streams");
      ReplaceBlock(*block, *picked, &notes);
      break;
    }
    case kEditHideBefore:
      // The first block has nothing before it, and the test also keeps the index passed below from
      // being zero.
      if (m_selected < 1) return;
      HideBlocksBefore(StripBlocks(), static_cast<std::uint32_t>(m_selected), &notes);
      break;
    case kEditHideAfter:
      if (m_selected + 1 >= GetBlockCount()) return;
      HideBlocksAfter(StripBlocks(), static_cast<std::uint32_t>(m_selected), &notes);
      break;
  }
  setFocus();
}
