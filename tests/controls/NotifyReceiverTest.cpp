/*
 * Checks the path of a notice from a control to its parent. Send puts the control and its id into
 * the header, calls OnNotify of the parent directly and returns the parent's answer. Without a
 * parent, or with one that is not a CNotifyReceiver, the answer is 0. The id is stored on the
 * control beforehand with SetControlId.
 */
#include "controls/NotifyReceiver.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

namespace {

class CRecordingParent : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override {
    // The fields are copied because the header belongs to the sender and may be gone after the
    // call.
    received.push_back({id, header->window, header->id, header->code});
    return answer;
  }
  struct Notice {
    std::uintptr_t id;
    QWidget* window;
    std::uintptr_t headerId;
    std::int32_t code;
  };
  std::vector<Notice> received;
  std::intptr_t answer = 0;
};

TEST(NotifyReceiver, ParentAnswersSynchronouslyWithControlAndId) {
  CRecordingParent parent;
  // A value other than 0 tells the parent's own answer from the one given when nobody receives the
  // notice.
  parent.answer = -1;
  auto* control = new QWidget(&parent);
  CNotifyReceiver::SetControlId(control, 104);

  NMHDR header;
  header.code = -401;
  EXPECT_EQ(CNotifyReceiver::Send(control, &header), -1);
  ASSERT_EQ(parent.received.size(), 1u);
  EXPECT_EQ(parent.received[0].id, 104u);
  EXPECT_EQ(parent.received[0].window, control);
  EXPECT_EQ(parent.received[0].headerId, 104u);
  EXPECT_EQ(parent.received[0].code, -401);
}

TEST(NotifyReceiver, WithoutReceivingParentTheAnswerIsZero) {
  struct Case {
    const char* name;
    bool withParent;
  };
  for (const Case& c : {Case{"no parent", false}, Case{"parent takes no notices", true}}) {
    SCOPED_TRACE(c.name);
    QWidget plainParent;
    // Owns the control that has no parent; in the other case plainParent deletes its child.
    std::unique_ptr<QWidget> orphan;
    QWidget* control = nullptr;
    if (c.withParent) {
      control = new QWidget(&plainParent);
    } else {
      orphan = std::make_unique<QWidget>();
      control = orphan.get();
    }
    NMHDR header;
    header.code = -402;
    EXPECT_EQ(CNotifyReceiver::Send(control, &header), 0);
  }
}

TEST(NotifyReceiver, ControlIdStartsAtZero) {
  QWidget control;
  EXPECT_EQ(CNotifyReceiver::GetControlId(&control), 0u);
  // The highest 16-bit id must come back as 65535 and not as a negative number.
  CNotifyReceiver::SetControlId(&control, 0xFFFF);
  EXPECT_EQ(CNotifyReceiver::GetControlId(&control), 0xFFFFu);
}

}  // namespace
