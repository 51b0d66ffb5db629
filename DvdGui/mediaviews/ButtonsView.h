#pragma once
// The buttons of one button set of a menu cell: a row per button with its auto action, command,
// colour scheme and neighbours, for one display mode or for all modes together, and above it the
// set's highlight information ("Field"/"Value"). It belongs to a cell view, which it tells about
// selections and editing requests; moving a button up or down it does itself.
#include <QWidget>

#include <cstdint>
#include <string>

#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "controls/NotifyReceiver.h"

class CButtonSet;
class CFolderTabBar;
class CSplitterBar;
class CTreeListCtrl;

// Codes of the list's notices to its owner.
enum ButtonsViewNotifyCode : std::int32_t {
  BVN_COMMAND = -400,      // value: the command id
  BVN_MODE_CHANGED = -401,  // value: the mode tab
  BVN_SELCHANGED = -402,    // value: the mode tab
};

struct CButtonsViewNotify {
  NMHDR hdr;
  std::int32_t button = -1;  // the selected button, -1 none
  std::int32_t value = 0;
};

class CButtonsView : public QWidget, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kListId = 1508;
  static constexpr std::uint32_t kModeTabsId = 1509;
  static constexpr std::uint32_t kInfoListId = 1512;
  static constexpr std::uint32_t kSplitterId = 1513;
  // Commands.
  static constexpr int kMoveUp = 1510;
  static constexpr int kMoveDown = 1511;
  static constexpr int kEditSetAttributes = 1514;
  static constexpr int kAddButton = 5058;
  static constexpr int kEditButton = 5059;
  static constexpr int kDeleteButton = 5060;
  static constexpr int kHideButton = 5061;
  static constexpr int kCopyCommand = 5063;
  static constexpr int kPasteCommand = 5064;
  static constexpr int kOpenDestination = 5065;
  static constexpr int kOpenDestinationInNewWindow = 5066;
  static constexpr int kSetAttributes = 5067;
  static constexpr int kEditCommand = 5068;
  static constexpr int kMinimumInfoHeight = 40;
  static constexpr int kDefaultInfoHeight = 90;

  CButtonsView();
  ~CButtonsView() override;

  // The owner receives the notices (the parent when none is given).
  bool Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner);
  void SetButtonSet(CButtonSet* set, const CButtonsViewState* state);
  CButtonSet* GetButtonSet() const { return m_set; }
  CButtonsViewState GetViewState() const;
  void SetViewState(const CButtonsViewState& state);
  void SelectButton(int index);
  int GetSelectedButton() const;
  int GetModeTab() const;
  void SetListFont(const QFont* font);
  void RecalcLayout();
  // Wide enough for every column of the buttons list: a pane opens showing all of them.
  QSize sizeHint() const override;

  void OnMoveButtonUp();
  void OnMoveButtonDown();
  void OnEditButtonSetAttributes();
  // Forwards a command of the pop-up menu and gives the list the focus.
  void OnSelectButtonCommand(int id);
  void ForwardCommand(std::int32_t code, std::int32_t value);

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

  CTreeListCtrl* GetList() const { return m_list; }
  CTreeListCtrl* GetInfoList() const { return m_info; }
  CFolderTabBar* GetModeTabs() const { return m_modeTabs; }
  CSplitterBar* GetSplitter() const { return m_splitter; }
  int GetInfoHeight() const { return m_infoHeight; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Fill(int modeTab, int button, int row);
  void FillModeTabs();
  void FillInfo();
  void MoveButton(int delta);
  void ShowButtonMenu(const QPoint& point);
  void ShowSetMenu(const QPoint& point);
  bool IsEditable() const;
  void ForwardRowCommand(Qt::KeyboardModifiers modifiers);

  int m_commandTarget = -1;
  CTreeListCtrl* m_list = nullptr;
  CTreeListCtrl* m_info = nullptr;
  CFolderTabBar* m_modeTabs = nullptr;
  CSplitterBar* m_splitter = nullptr;
  int m_infoHeight = kDefaultInfoHeight;
  CNodeRef<CButtonSet> m_set;
  QWidget* m_owner = nullptr;
  bool m_filling = false;
};
