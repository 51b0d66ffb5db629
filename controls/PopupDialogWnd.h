#pragma once
// A modal dialog without a template: a resizable, custom-drawn top-level window whose subclass
// creates its controls in Initialize and places them in Render. DoModal disables the chain of
// enabled owners above it, shows the window once the event queue is idle and runs its own loop
// until OnOK, OnCancel, the close box or a subclass's EndDialog ends it. The object outlives
// DoModal, so the caller reads the chosen values from it afterwards.
#include <QRect>
#include <string>

#include "controls/CustomDrawCtrl.h"

class QEventLoop;

class CPopupDialogWnd : public CCustomDrawCtrl {
public:
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

  // rect in screen coordinates; owner may be null. No window exists yet.
  CPopupDialogWnd(const std::string& title, const QRect* rect, QWidget* owner);
  ~CPopupDialogWnd() override;

  // 1 after OnOK, 2 after OnCancel or the close box, what a subclass gave EndDialog, or -1 when the
  // window could not be created or the loop ended through an exception.
  int DoModal();
  // Ends the modal loop with result; outside the loop nothing happens.
  void EndDialog(int result);
  bool IsInModalLoop() const { return m_loop != nullptr; }

  // Takes the controls' values (saveAndValidate true) or shows them; false keeps the popup open.
  virtual bool UpdateData(bool saveAndValidate) { return true; }
  virtual void OnOK();
  virtual void OnCancel();
  // What a child button's click sends: kOk and kCancel end the popup through the handlers above.
  void OnCommand(int id);

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::string m_title;
  QRect m_rect;
  QWidget* m_owner;
  QEventLoop* m_loop = nullptr;
  int m_result = -1;
  bool m_windowCreated = false;
};
