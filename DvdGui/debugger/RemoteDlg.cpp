/*
 * Places nine keys and two captions as a keypad by hand, without a Qt layout, and turns a click
 * into a notice to the owner. The constructor creates the keys in code order, so code 9 is at
 * index 8, the rule GetKey relies on. LayoutKeys computes positions from the children's current
 * sizes and runs again on a resize.
 */
#include "DvdGui/debugger/RemoteDlg.h"

#include <QLabel>

#include <algorithm>

#include "DvdGui/debugger/RemoteButton.h"

namespace {

struct KeyDesc {
  const char* tip;
  QStyle::StandardPixmap image;
  int size;
};

// In code order (1 to 9).
const KeyDesc kKeys[9] = {
    {"Title", QStyle::SP_CustomBase, CRemoteDlg::kMenuKeySize},
    {"Menu", QStyle::SP_CustomBase, CRemoteDlg::kMenuKeySize},
    {"Prev", QStyle::SP_MediaSkipBackward, CRemoteDlg::kKeySize},
    {"Next", QStyle::SP_MediaSkipForward, CRemoteDlg::kKeySize},
    {"Left", QStyle::SP_ArrowLeft, CRemoteDlg::kKeySize},
    {"Right", QStyle::SP_ArrowRight, CRemoteDlg::kKeySize},
    {"Up", QStyle::SP_ArrowUp, CRemoteDlg::kKeySize},
    {"Down", QStyle::SP_ArrowDown, CRemoteDlg::kKeySize},
    {"Select", QStyle::SP_DialogApplyButton, CRemoteDlg::kKeySize},
};

}  // namespace

CRemoteDlg::CRemoteDlg(QWidget* parent) : QWidget(parent) {
  setObjectName("Remote");
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor::fromRgb(kBackground));
  grey.setColor(QPalette::Button, QColor::fromRgb(kBackground));
  setPalette(grey);
  m_titleLabel = new QLabel("Title", this);
  m_menuLabel = new QLabel("Menu", this);
  // No layout sizes the labels, so they must take their text's size before LayoutKeys reads it.
  for (QLabel* label : {m_titleLabel, m_menuLabel}) label->adjustSize();
  for (int i = 0; i < 9; ++i) {
    m_keys[i] = new CRemoteButton(this, kKeys[i].tip, kKeys[i].image, kKeys[i].size);
    // The lambda copies the code, since it runs long after this loop step has ended.
    const std::int32_t code = i + 1;
    connect(m_keys[i], &QToolButton::clicked, this, [this, code] { SendKey(code); });
  }
  LayoutKeys();
}

std::intptr_t CRemoteDlg::SendKey(std::int32_t code) {
  NMHDR header;
  // The header lives just for this call, so a receiver must not keep its address.
  return CNotifyReceiver::SendToOwner(m_owner, this, kPaneId, code, &header);
}

void CRemoteDlg::LayoutKeys() {
  const int w = GetKey(REMOTE_SELECT)->width();
  const int t = GetKey(REMOTE_TITLE)->width();
  const int lw = m_titleLabel->width();
  const int lh = m_titleLabel->height();
  // The top row must hold both a menu key with its caption and the Up key. With w 32, t 22 and a
  // caption 16 high, h is 38 and Up starts at top + 6, ending exactly where the Select row begins.
  const int h = std::max(w, t + lh);
  const int left = (width() - 3 * w) / 2;
  const int top = (height() - 2 * w - h - kPrevNextGap) / 2;
  GetKey(REMOTE_TITLE)->move(left + (w - t) / 2, top);
  m_titleLabel->move(left + (w - lw) / 2, top + t);
  GetKey(REMOTE_MENU)->move(left + 2 * w + (w - t) / 2, top);
  m_menuLabel->move(left + 2 * w + (w - lw) / 2, top + t);
  GetKey(REMOTE_UP)->move(left + w, top + h - w);
  GetKey(REMOTE_LEFT)->move(left, top + h);
  GetKey(REMOTE_SELECT)->move(left + w, top + h);
  GetKey(REMOTE_RIGHT)->move(left + 2 * w, top + h);
  GetKey(REMOTE_DOWN)->move(left + w, top + h + w);
  GetKey(REMOTE_PREV)->move(left, top + h + w + kPrevNextGap);
  GetKey(REMOTE_NEXT)->move(left + 2 * w, top + h + w + kPrevNextGap);
}

void CRemoteDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutKeys();
}
