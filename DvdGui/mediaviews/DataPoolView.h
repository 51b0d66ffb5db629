#pragma once
// The data-pool picker: a modal pop-up that lists every open VOB data set (the pools: the imported
// discs' domains, discs and loose VOB files loaded for the purpose, the stock material) beside a
// block browser, and returns either one block of a pool (block mode) or a whole pool (pool mode).
// "Load ..." opens further VOB files or a disc's IFO files as pools. The mode flags say which video
// standards are acceptable and whether multi-angle blocks are.
#include <cstdint>
#include <string>

#include "DvdGui/mediaviews/AngleBlockView.h"
#include "controls/NotifyReceiver.h"
#include "controls/PopupDialogWnd.h"

class CAngleBlock;
class CSplitterBar;
class CTreeListCtrl;
class CTreeListItem;
class CVobData;
class QComboBox;
class QLabel;
class QPushButton;

class CDataPoolView : public CPopupDialogWnd, public CNotifyReceiver {
public:
  enum Flags : std::uint8_t { kPal = 1, kNtsc = 2, kPoolMode = 4, kInterleaved = 8 };
  static constexpr std::uint32_t kCancelId = 1500;
  static constexpr std::uint32_t kOkId = 1501;
  static constexpr std::uint32_t kLoadId = 1502;
  static constexpr std::uint32_t kReplaceLabelId = 1503;
  static constexpr std::uint32_t kReplaceModeId = 1504;
  static constexpr std::uint32_t kPoolListId = 1348;
  static constexpr std::uint32_t kBrowserId = 1349;
  static constexpr std::uint32_t kSplitterId = 1350;
  static constexpr int kMinimumSplit = 150;

  // A null port plays the browser's preview through the program's preview player.
  CDataPoolView(const std::string& captionPrefix, std::uint8_t flags, QWidget* parent, CPreviewPort* port = nullptr);
  ~CDataPoolView() override;

  // " PAL or NTSC", " PAL", " NTSC" or " none" for the standard flags.
  static std::string FormatText(std::uint8_t flags);
  // Runs the picker in block mode with the caption "Select block"; the picked block, or null.
  static const CAngleBlock* PickBlock(std::uint8_t flags, QWidget* parent);
  // Logs the warning of the edit (the name of its step) and finishes the log's operation when the
  // lists of the two blocks carry different stream sets.
  static void WarnDifferentStreams(const CAngleBlock& picked, const CAngleBlock& target, const char* edit,
                                   const char* warning);

  // Results, read after DoModal.
  const CAngleBlockViewState& GetKeptState() const { return m_keptState; }
  CAngleBlock* GetSelectedBlock() const;
  CVobData* GetChosenPool() const { return m_chosenPool; }
  std::uint8_t GetReplaceMode() const { return m_replaceMode; }

  // The OK check: true when the selection may be returned; else the refusal's text.
  bool CheckSelection(std::string& refusal);
  void OnOK() override;
  void OnCancel() override;
  // "Load ...": asks for a file, then LoadPool.
  void OnLoad();
  // Opens a .vob file or a disc's .ifo file as pools and shows the pool that was added or found.
  void LoadPool(const std::string& path);

  // What the pop-up shows, for tests.
  CTreeListCtrl* GetPoolList() const { return m_list; }
  CAngleBlockView* GetBrowser() const { return m_browser; }
  QComboBox* GetReplaceModeCombo() const { return m_replaceCombo; }
  // The top-level row of a pool; null when the list has none.
  CTreeListItem* FindPoolRow(const CVobData* pool) const;
  int GetPoolRowCount() const;
  bool SelectPoolRow(CTreeListItem* row);

  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;
  void Initialize() override;
  void Render() override;
  void DrawBackground() override;

protected:
  // The file the user chose in the open-file dialog; empty when cancelled.
  virtual std::string ChooseLoadFile();
  QSize minimumSizeHint() const override;

private:
  void FillPoolList();
  CTreeListItem* AddPoolRow(CVobData* pool, int index);
  // Column 0 as wide as the pool names and folders, but never so wide that "Format" leaves the list.
  void FitPoolColumn();
  // The list's width that shows its rows whole.
  int RowsWidth();
  // Where the splitter stands before the user placed it: the list as wide as its rows need (at
  // least the default) as far as the browser keeps its preview whole, and at least the minimum.
  int SplitterForRows();
  // The picker shown whole: the list at the splitter's place (as wide as its rows before the user
  // placed it), the browser with its preview's controls, the buttons below.
  QSize WholeSize();
  void ShowPoolBlocks(CVobData* pool);
  void SavePlacement();
  CVobData* SelectedPool() const;

  CAngleBlockViewState m_keptState;
  std::uint8_t m_flags;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_load = nullptr;
  int m_buttonWidth = 0;
  int m_buttonHeight = 0;
  QLabel* m_replaceLabel = nullptr;
  QComboBox* m_replaceCombo = nullptr;
  CAngleBlockView* m_browser = nullptr;
  CTreeListCtrl* m_list = nullptr;
  CSplitterBar* m_splitter = nullptr;
  std::int32_t m_splitterPosition = 300;
  // No position was saved and the user has not moved the splitter: it follows the rows.
  bool m_splitterFollowsRows = false;
  CVobData* m_chosenPool = nullptr;
  std::uint8_t m_replaceMode = 1;
  CPreviewPort* m_port;
};
