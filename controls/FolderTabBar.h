#pragma once
// A strip of folder tabs: trapezoids that overlap their neighbours by 8 pixels, the selected one
// drawn in front, laid out left to right or, rotated, top to bottom. Arrow buttons at the start of
// the strip scroll the tabs. The owner fills the tabs and is told through an NMFOLDERTAB notice when
// the user selects a tab, right-clicks, renames a tab or sends one of the bar's commands.
#include <QFont>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/CustomDrawCtrl.h"
#include "controls/FolderTab.h"

class CFolderButton;
class QLineEdit;

// Notice codes of the bar.
inline constexpr std::int32_t FTN_TABSELECTED = 1;  // index: the new selection
inline constexpr std::int32_t FTN_COMMAND_2 = 2;    // command 34069
inline constexpr std::int32_t FTN_RENAMED = 3;      // index, text: the new label
inline constexpr std::int32_t FTN_COMMAND_4 = 4;    // command 34071
inline constexpr std::int32_t FTN_COMMAND_5 = 5;    // command 34072
inline constexpr std::int32_t FTN_RIGHTCLICK = 6;   // index under the cursor or -1, point on the screen

struct NMFOLDERTAB {
  NMHDR hdr;
  int index = -1;
  std::string text;
  QPoint point;
};

class CFolderTabBar : public CCustomDrawCtrl {
public:
  // Tab styles as stored.
  static constexpr int kPrevNextArrows = 0x02;
  static constexpr int kFirstLastArrows = 0x04;
  static constexpr int kRenaming = 0x08;
  static constexpr int kHorizontal = 0x80;
  // Asked of Create: a vertical strip.
  static constexpr int kVertical = 0x100;
  // The bar's commands.
  static constexpr std::uint32_t kCommand2 = 34069;
  static constexpr std::uint32_t kCommand4 = 34071;
  static constexpr std::uint32_t kCommand5 = 34072;
  static constexpr std::uint32_t kRenameCommand = 34073;
  static constexpr int kRenameLimit = 39;

  explicit CFolderTabBar(int tabHeight);
  ~CFolderTabBar() override;

  using CCustomDrawCtrl::Create;
  virtual bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id, int tabStyle);

  int AddTab(const std::string& label);
  int RemoveAllTabs();
  CFolderTab* GetTab(int index) const;
  int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
  int GetCurSel() const { return m_selection; }
  // Selects without a notice; -1 for an index out of range.
  int SetCurSel(int index);
  // Selects, and sends FTN_TABSELECTED when the selection changed.
  int SelectTab(int index);
  // The tab under a client point, or -1.
  int HitTest(int x, int y) const;

  int GetFirstVisible() const { return m_firstVisible; }
  int GetArrowsExtent() const { return m_arrowsExtent; }
  int GetStyle() const { return m_style; }
  // 1 first, 2 previous, 3 next, 4 last; each repaints.
  void OnScroll(int buttonId);
  void OnCommand(std::uint32_t id);
  CFolderButton* GetButton(int buttonId) const;
  QLineEdit* GetRenameEdit() const { return m_renameEdit; }

  void DrawBackground() override;
  void DrawForeground(QPainter& dc) override;
  void Render() override;
  void Initialize() override;

protected:
  // Width of a label in the selected font.
  virtual int MeasureLabel(const std::string& label) const;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool IsHorizontal() const { return (m_style & kHorizontal) != 0; }
  void RecalcLayout();
  // Along the strip, client = strip + this.
  int StripToClient() const;
  void InvalidateTab(int index);
  void Notify(std::int32_t code, int index, const std::string& text = std::string(), QPoint point = QPoint());
  void StartRename();
  void EndRename(bool accepted);

  std::vector<CFolderButton*> m_buttons;  // children, in strip order
  QLineEdit* m_renameEdit = nullptr;       // a child while a label is being edited
  std::vector<std::unique_ptr<CFolderTab>> m_tabs;
  int m_style = kHorizontal;
  int m_selection = 0;
  QFont m_tabFont;
  QFont m_selectedFont;
  int m_arrowsExtent = 0;
  int m_firstVisible = 0;
  int m_tabHeight;
};
