/*
 * Delivers a control's notice as a direct call to its parent or to a given owner, and keeps
 * control ids in a dynamic property of the widget.
 */
#include "controls/NotifyReceiver.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kControlIdProperty = "quillmoorControlId";
}  // namespace

std::intptr_t CNotifyReceiver::Send(QWidget* control, NMHDR* header) {
  if (!control || !header) return 0;
  // The parent has to derive from both QWidget and CNotifyReceiver; the cast crosses between the
  // two bases. The notice code is left as the caller set it.
  auto* receiver = dynamic_cast<CNotifyReceiver*>(control->parentWidget());
  if (!receiver) return 0;
  header->window = control;
  header->id = GetControlId(control);
  return receiver->OnNotify(header->id, header);
}

std::intptr_t CNotifyReceiver::SendToOwner(QWidget* owner, QWidget* sender, std::uintptr_t id, std::int32_t code,
                                           NMHDR* header) {
  auto* receiver = dynamic_cast<CNotifyReceiver*>(owner);
  if (!receiver || !header) return -1;
  header->window = sender;
  header->id = id;
  header->code = code;
  return receiver->OnNotify(id, header);
}

void CNotifyReceiver::SetControlId(QWidget* control, std::uintptr_t id) {
  control->setProperty(kControlIdProperty, QVariant::fromValue<qulonglong>(id));
}

std::uintptr_t CNotifyReceiver::GetControlId(const QWidget* control) {
  // A property never set reads as an invalid QVariant, which converts to 0.
  return static_cast<std::uintptr_t>(control->property(kControlIdProperty).toULongLong());
}
