#pragma once
// The block-select pop-up: offers a given list of one-angle blocks in a block browser for browsing
// ("Original Preview") or picking one ("Select block"). With one block only its picture is shown.
#include <cstdint>
#include <string>

#include "DvdGui/mediaviews/AngleBlockView.h"
#include "Shared/DynArray.h"
#include "controls/PopupDialogWnd.h"

class CAngleBlock;
class QPushButton;

class CAngleBlockSelectDlg : public CPopupDialogWnd {
public:
  static constexpr std::uint32_t kCancelId = 1500;
  static constexpr std::uint32_t kOkId = 1501;
  static constexpr std::uint32_t kBrowserId = 1358;

  // Keeps the blocks of at most one angle, in order. A null port plays through the program's player.
  CAngleBlockSelectDlg(const CDynArray<CAngleBlock*>& blocks, QWidget* parent, const std::string& caption,
                       CPreviewPort* port = nullptr);
  ~CAngleBlockSelectDlg() override;

  const CAngleBlockViewState& GetKeptState() const { return m_keptState; }
  CAngleBlock* GetSelectedBlock() const;
  const CDynArray<CAngleBlock*>& GetOfferedBlocks() const { return m_blocks; }
  CAngleBlockView* GetBrowser() const { return m_browser; }

  // The OK check: a selected block with at least one angle.
  bool CheckSelection();
  void OnOK() override;
  void OnCancel() override;
  void Initialize() override;
  void Render() override;
  void DrawBackground() override;

private:
  CAngleBlockViewState m_keptState;
  CDynArray<CAngleBlock*> m_blocks;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_ok = nullptr;
  CAngleBlockView* m_browser = nullptr;
  int m_buttonWidth = 0;
  int m_buttonHeight = 0;
  CPreviewPort* m_port;
};
