#pragma once
// "Windows": the list of the main frame's project and debugger windows, to activate or close them.
// Windows are never saved from here, so the dialog has no Save button.
#include <QDialog>

class QListWidget;
class QMdiArea;
class QPushButton;

class CWindowsListDlg : public QDialog {
public:
  CWindowsListDlg(QMdiArea* area, QWidget* parent);

  QListWidget* GetList() const { return m_list; }
  // Activates the selected window (the first when several are selected) and closes the dialog.
  void OnActivate();
  // Asks each selected window to close, then refills the list.
  void OnCloseWindows();

private:
  void Fill();
  void UpdateButtons();

  QMdiArea* m_area;
  QListWidget* m_list;
  QPushButton* m_activate;
  QPushButton* m_close;
};
