#pragma once
// The modal "Button" dialog: one menu highlight button in each of its display-mode groups (its
// rectangle, neighbours, command, auto action and colour scheme), a tab per group and, with two or
// more groups, an "All modes" tab that edits the fields every group shares. It works on a copy; the
// caller copies the groups back into the model after OK.
#include <QDialog>
#include <QSize>

#include <cstdint>
#include <memory>

#include "DVD/commands/NavCommand.h"

class CMenuButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabBar;

class CBtnDlg : public QDialog {
public:
  enum : int {
    kTopId = 16201,
    kBottomId = 16202,
    kLeftId = 16203,
    kRightId = 16204,
    kUpLinkId = 16205,
    kDownLinkId = 16206,
    kLeftLinkId = 16207,
    kRightLinkId = 16208,
    kCommandTextId = 16209,
    kEditCommandId = 16210,
    kAutoActionId = 16211,
    kColorSchemeId = 16212,
    kTabsId = 16213,
    kOwnIndexId = 16284,
  };

  // tab: the tab shown first, clamped to the "All modes" tab (0 with one group). picture: the size
  // of the picture the rectangle lies in; its edges are kept inside it (and inside the 10 bits a
  // highlight stores).
  CBtnDlg(int tab, int index, int count, const CMenuButton& button, QWidget* parent, QSize picture = QSize(720, 576));
  ~CBtnDlg() override;

  // The edited copy: its group count and groups are the result.
  const CMenuButton& GetButton() const { return *m_button; }
  int GetTab() const { return m_tab; }
  QWidget* GetControl(int id) const;
  QTabBar* GetTabs() const { return m_tabs; }

  // Shows tab n's values (the tab strip's own selection stays as it is).
  void LoadButton(int n);
  // Takes the edits into the copy for tab n.
  void StoreButton(int n);
  void OnEditCommand();
  // Stores the shown tab and closes with OK.
  void accept() override;

private:
  QLineEdit* AddNumberEdit(int id, const char* tip);
  void ClampLink(QLineEdit* edit);
  void ClampPosition(QLineEdit* edit, int limit);
  void OnTabChanged(int tab);
  void ShowCommandText();

  std::unique_ptr<CMenuButton> m_button;
  CCommandBytes m_command;
  int m_index;
  int m_count;
  int m_tab;
  int m_maxX;
  int m_maxY;
  QTabBar* m_tabs = nullptr;
  QLineEdit* m_position[4] = {};  // top, bottom, left, right
  QLineEdit* m_links[4] = {};     // up, down, left, right
  QLineEdit* m_ownIndex = nullptr;
  QCheckBox* m_auto = nullptr;
  QLineEdit* m_commandText = nullptr;
  QPushButton* m_editCommand = nullptr;
  QLineEdit* m_colorScheme = nullptr;
};
