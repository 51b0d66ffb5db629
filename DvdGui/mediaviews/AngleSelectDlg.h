#pragma once
// The "Select angle" pop-up of "Strip angles": a column of angle tabs, the strip of the concerned
// multi-angle blocks and a preview of the selected block in the chosen angle. "Keep this" returns
// the angle whose tab is current; switching tabs keeps the preview's place, so the angles can be
// compared at the same frame.
#include <cstdint>

#include "Shared/DynArray.h"
#include "controls/NotifyReceiver.h"
#include "controls/PopupDialogWnd.h"

class CAngleBlock;
class CAngleBlockListView;
class CCellView;
class CFolderTabBar;
class CPreviewPort;
class CSplitterBar;
class QPushButton;

class CAngleSelectDlg : public CPopupDialogWnd, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kCancelId = 1500;
  static constexpr std::uint32_t kKeepId = 1501;
  static constexpr std::uint32_t kTabsId = 1368;
  static constexpr std::uint32_t kCellViewId = 1369;
  static constexpr std::uint32_t kListId = 1370;
  static constexpr std::uint32_t kSplitterId = 1371;

  // angles: one list per angle, entry b the index of block b's cell that belongs to that angle.
  CAngleSelectDlg(const CDynArray<CAngleBlock*>& blocks, const COwningArray<CDynArray<std::uint8_t>>& angles,
                  QWidget* parent, CPreviewPort* port = nullptr);
  ~CAngleSelectDlg() override;

  // The current tab: the angle to keep (0-based).
  int GetSelectedAngle() const;
  CAngleBlockListView* GetList() const { return m_list; }
  CCellView* GetCellView() const { return m_cellView; }
  CFolderTabBar* GetTabs() const { return m_tabs; }
  int GetSplitterPosition() const { return m_splitterPosition; }

  void ShowAngle(bool keepState);
  void OnOK() override;
  void OnCancel() override;
  void Initialize() override;
  void Render() override;
  void DrawBackground() override;
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  QSize minimumSizeHint() const override;

private:
  void FillAngleTabs();

  CDynArray<CAngleBlock*> m_blocks;
  COwningArray<CDynArray<std::uint8_t>> m_angles;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_keep = nullptr;
  int m_buttonWidth = 0;
  int m_buttonHeight = 0;
  CAngleBlockListView* m_list = nullptr;
  CCellView* m_cellView = nullptr;
  CFolderTabBar* m_tabs = nullptr;
  CSplitterBar* m_splitter = nullptr;
  int m_splitterPosition = 0;
  CPreviewPort* m_port;
};
