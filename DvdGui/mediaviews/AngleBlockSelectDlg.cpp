/*
 * Offers a filtered copy of a block list in a browser and closes with OK only when a usable block
 * is selected. Initialize creates the buttons and the browser, sets the layout mode, sizes the
 * window from it and hands over the blocks last. The selection lives in the browser's list, so
 * GetSelectedBlock asks it each time, and CheckSelection also stores the view state for
 * GetKeptState. Both ways of closing save the window placement under one prefix.
 */
#include "DvdGui/mediaviews/AngleBlockSelectDlg.h"

#include <QPainter>
#include <QPushButton>

#include "DVD/vob/AngleBlock.h"
#include "DvdGui/mediaviews/PopupPlacement.h"
#include "controls/MessageBox.h"

namespace {
constexpr const char* kPrefix = "ABSD";
}  // namespace

CAngleBlockSelectDlg::CAngleBlockSelectDlg(const CDynArray<CAngleBlock*>& blocks, QWidget* parent,
                                           const std::string& caption, CPreviewPort* port)
    : CPopupDialogWnd(caption, nullptr, parent), m_port(port) {
  setObjectName(QString::fromStdString(caption));
  // Null entries are dropped here, but a block with zero angles passes the filter; CheckSelection
  // is what refuses it on OK.
  for (CAngleBlock* block : blocks)
    if (block && block->GetAngleCount() <= 1) m_blocks.Add(block);
}

CAngleBlockSelectDlg::~CAngleBlockSelectDlg() = default;

void CAngleBlockSelectDlg::Initialize() {
  const QFont font = PopupFont();
  setFont(font);
  const QSize button = PopupButtonSize(font, " Longtextq ");
  m_buttonWidth = button.width();
  m_buttonHeight = button.height();
  m_cancel = new QPushButton("Cancel", this);
  m_ok = new QPushButton("OK", this);
  CNotifyReceiver::SetControlId(m_cancel, kCancelId);
  CNotifyReceiver::SetControlId(m_ok, kOkId);
  QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  m_ok->setDefault(true);
  m_browser = new CAngleBlockView(true, m_port);
  m_browser->Create("ABSD", CCustomDrawCtrl::kVisible, QRect(0, 0, 540, 360), this, kBrowserId);
  // Browsing only: the list offers no edits.
  m_browser->GetList()->SetEditsAllowed(false);
  // This must precede GetWholeSize, which adds the list's height only while the list is shown. One
  // block hides the list, two or more show it.
  m_browser->SetLayoutMode(m_blocks.GetCount() > 1);
  const QSize browser = m_browser->GetWholeSize();
  setGeometry(
      RestorePopupPlacement(kPrefix, 540, 400, QSize(browser.width(), browser.height() + PopupBarHeight(m_buttonHeight))));
  Render();
  // The list selects its first block, which the picture shows (also when the list is hidden).
  m_browser->SetBlocks(&m_blocks, nullptr);
}

void CAngleBlockSelectDlg::Render() {
  if (!m_browser) return;
  const int w = m_buttonWidth;
  const int h = m_buttonHeight;
  const QRect client = rect();
  m_browser->setGeometry(0, 0, client.width(), std::max(0, PopupBarTop(client, h)));
  PlacePopupButtons(client, w, h, {m_cancel, m_ok});
  DrawBackground();
  update();
}

void CAngleBlockSelectDlg::DrawBackground() { DrawPopupBackground(GetBitmap(0), m_buttonHeight); }

CAngleBlock* CAngleBlockSelectDlg::GetSelectedBlock() const {
  return m_browser ? m_browser->GetList()->GetSelectedBlock() : nullptr;
}

bool CAngleBlockSelectDlg::CheckSelection() {
  // The state is stored before the check, so it is updated even when OK is then refused.
  m_keptState = m_browser ? m_browser->GetViewState() : CAngleBlockViewState{};
  const CAngleBlock* block = GetSelectedBlock();
  return block && block->GetAngleCount() >= 1;
}

void CAngleBlockSelectDlg::OnOK() {
  if (!CheckSelection()) {
    // A refusal returns here: the pop-up stays open and no placement is saved.
    CMessageBox::Show("No block is selected!");
    return;
  }
  SavePopupPlacement(kPrefix, this);
  EndDialog(kOk);
}

void CAngleBlockSelectDlg::OnCancel() {
  SavePopupPlacement(kPrefix, this);
  EndDialog(kCancel);
}
