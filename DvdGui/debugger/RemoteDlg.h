#pragma once
// The debugger's "Remote" pane: nine keys of a remote control (Title, Menu, the four arrows, Select,
// Prev and Next) on a grey keypad. A key press sends its code to the owner (the debugger frame) as a
// notice; the frame turns it into player input or into a key press on the cell preview.
#include <QWidget>

#include <cstdint>

#include "controls/NotifyReceiver.h"

class CRemoteButton;
class QLabel;

// The codes the keys send.
enum RemoteKeyCode : std::int32_t {
  REMOTE_TITLE = 1,
  REMOTE_MENU = 2,
  REMOTE_PREV = 3,
  REMOTE_NEXT = 4,
  REMOTE_LEFT = 5,
  REMOTE_RIGHT = 6,
  REMOTE_UP = 7,
  REMOTE_DOWN = 8,
  REMOTE_SELECT = 9,
};

class CRemoteDlg : public QWidget {
public:
  static constexpr std::uint32_t kPaneId = 18110;
  static constexpr std::uint32_t kBackground = 0xB9B9B9;
  static constexpr int kKeySize = 32;
  static constexpr int kMenuKeySize = 22;
  static constexpr int kPrevNextGap = 10;

  explicit CRemoteDlg(QWidget* parent = nullptr);

  void SetOwner(QWidget* owner) { m_owner = owner; }
  // Sends the code to the owner; its answer, or -1 without an owner.
  std::intptr_t SendKey(std::int32_t code);
  // Places the keys as a keypad centred in the pane (keys keep their sizes; a pane smaller than the
  // keypad places them at negative offsets).
  void LayoutKeys();

  CRemoteButton* GetKey(std::int32_t code) const { return m_keys[code - 1]; }
  QLabel* GetTitleLabel() const { return m_titleLabel; }
  QLabel* GetMenuLabel() const { return m_menuLabel; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QLabel* m_titleLabel = nullptr;
  QLabel* m_menuLabel = nullptr;
  CRemoteButton* m_keys[9] = {};
  QWidget* m_owner = nullptr;
};
