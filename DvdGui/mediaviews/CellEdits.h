#pragma once
// The cell view's edits of the shown cell and its block (the picture's pop-up over no button), and
// the export of the current frame as a bitmap.
#include <string>

class CAngleBlock;
class CCellView;
class QMenu;
class QPoint;

class CCellEdits {
public:
  explicit CCellEdits(CCellView& view) : m_view(view) {}
  CCellEdits(const CCellEdits&) = delete;
  CCellEdits& operator=(const CCellEdits&) = delete;

  // The cell pop-up: each entry enabled as the state allows; Show runs it at a screen point and
  // carries out the chosen command.
  void FillContextMenu(QMenu* menu);
  void ShowContextMenu(const QPoint& screenPoint);
  // Carries out a command of the cell pop-up (CCellView's ids); false for another id.
  bool OnCommand(int id);

  void OnHideBlock();
  void OnRestoreBlock();
  void OnCutToHere();
  void OnCutFromHere();
  void OnSplitHere();
  void OnConvertToStill();
  void OnReplaceWithStill();
  void OnSetProhibitedOperations();
  void OnShowOriginal();
  void OnExportFrame();
  // Writes the current frame at its decoded size as a bitmap file; false (nothing written) on failure.
  bool ExportFrame(const std::string& path) const;

private:
  // The cell's block, or null.
  CAngleBlock* GetBlock() const;
  // The cell's block when it has at most one angle, else null.
  CAngleBlock* GetSingleAngleBlock() const;

  CCellView& m_view;
};
