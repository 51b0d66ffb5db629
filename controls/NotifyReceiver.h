#pragma once
// Synchronous notices from a control to the window that holds it. A control fills a record that
// starts with NMHDR and hands it to its parent; the parent answers at once, and some answers veto
// what the control was about to do. A parent that is no CNotifyReceiver answers 0.
#include <cstdint>

class QWidget;

// The header of every notice record: the sending control, its id and the notice code.
struct NMHDR {
  QWidget* window = nullptr;
  std::uintptr_t id = 0;
  std::int32_t code = 0;
};

class CNotifyReceiver {
public:
  virtual ~CNotifyReceiver() = default;

  // Answers the notice of the child control with the given id; 0 when there is nothing to say.
  virtual std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) = 0;

  // Fills the header's window and id from the control and sends it to the control's parent widget;
  // returns the parent's answer, or 0 without sending when the control has no parent or the parent
  // takes no notices.
  static std::intptr_t Send(QWidget* control, NMHDR* header);
  // Sends a notice of the sender (window, id and code filled in) to an owner that is not its parent;
  // returns the owner's answer, or -1 when there is no owner or it takes no notices.
  static std::intptr_t SendToOwner(QWidget* owner, QWidget* sender, std::uintptr_t id, std::int32_t code,
                                   NMHDR* header);

  // A control's id within its parent (0 until set).
  static void SetControlId(QWidget* control, std::uintptr_t id);
  static std::uintptr_t GetControlId(const QWidget* control);
};
