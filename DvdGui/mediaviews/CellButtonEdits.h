#pragma once
// The cell view's menu editing: the button pop-up and the button-set tabs' import and export pop-up,
// and the commands behind them, the keys and the buttons list. Each edit is one undoable change; the
// target is the overlay's command target button, the set the overlay's current set.
#include <Qt>
#include <string>

#include "DVD/node/DvdNode.h"

class CCellView;
class CMenuButton;
class QMenu;
class QPoint;

class CCellButtonEdits {
public:
  explicit CCellButtonEdits(CCellView& view) : m_view(view) {}
  CCellButtonEdits(const CCellButtonEdits&) = delete;
  CCellButtonEdits& operator=(const CCellButtonEdits&) = delete;

  // The pop-ups: Fill* builds a menu with each entry enabled as the state allows; Show* runs it at a
  // screen point and carries out the chosen command.
  void FillButtonMenu(QMenu* menu);
  void FillTabMenu(QMenu* menu);
  void ShowButtonMenu(const QPoint& screenPoint);
  void ShowTabMenu(const QPoint& screenPoint);
  // Carries out a command of the button and tab pop-ups (CCellView's ids); false for another id.
  bool OnCommand(int id);
  // A double click or Space release on the command target, by its modifiers.
  void RunButtonAction(Qt::KeyboardModifiers modifiers);

  void OnImportButtons();
  void OnExportButtons();
  void OnAddButton();
  void OnEditColorSchemes();
  void OnEditButton();
  void OnDeleteButton();
  void OnHideButton();
  void OnCopyButtonCommand();
  void OnPasteButtonCommand();
  void OnOpenDestination();
  void OnOpenDestinationInNewWindow();
  void OnBypassMenu();
  void OnEditButtonSetAttributes();
  void OnEditButtonCommand();
  void EditButton(int initialMode);
  void EditButtonCommand(int button, int group, bool singleGroupOnly);
  // Where the button's command leads in the display group; an empty reference when nowhere.
  CFieldRef GetButtonCommandTarget(int button) const;
  // The Save-menu-buttons dialog for the current set into a bitmap at path.
  void ExportButtonBitmap(const std::string& path);

private:
  bool CanBypassMenu() const;
  bool CanPasteButtonCommand() const;
  // The target button of the current set, or null.
  CMenuButton* GetTargetButton() const;

  CCellView& m_view;
};
