/*
 * Checks which answer a message box falls back on and how boxes are answered when the interface
 * thread or a worker asks for them. MessageBoxAnswers plays the user: a test pushes an answer
 * before the box is asked for and afterwards reads the recorded boxes. A worker's box is shown on
 * the interface thread, so that thread has to process events while the worker waits. After
 * CloseInterface a worker gets the least changing answer without any box, until OpenInterface is
 * called.
 */
#include "controls/MessageBox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <thread>

#include "tests/support/QtTestSupport.h"

namespace {

TEST(MessageBox, LeastChangingAnswerOfEachButtonSet) {
  struct Case {
    const char* name;
    MessageBoxButtons buttons;
    MessageBoxAnswer answer;
  };
  // Cancel wins wherever it is offered, then No; Ok is the answer only when there is no other
  // button.
  const Case cases[] = {
      {"OK alone", MessageBoxButtons::Ok, MessageBoxAnswer::Ok},
      {"OK and Cancel", MessageBoxButtons::OkCancel, MessageBoxAnswer::Cancel},
      {"Yes and No", MessageBoxButtons::YesNo, MessageBoxAnswer::No},
      {"Yes, No and Cancel", MessageBoxButtons::YesNoCancel, MessageBoxAnswer::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CMessageBox::LeastChangingAnswer(c.buttons), c.answer);
  }
}

TEST(MessageBox, AnsweredOnTheInterfaceThread) {
  testsupport::MessageBoxAnswers answers;
  answers.Push(MessageBoxAnswer::Yes);
  EXPECT_EQ(CMessageBox::Show("Remove these files?", "Export", platform::MessageBoxIcon::Question,
                              MessageBoxButtons::YesNoCancel),
            MessageBoxAnswer::Yes);
  auto boxes = answers.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.text, "Remove these files?");
  EXPECT_EQ(boxes[0].request.caption, "Export");
  EXPECT_EQ(boxes[0].request.icon, platform::MessageBoxIcon::Question);
  EXPECT_EQ(boxes[0].request.buttons, MessageBoxButtons::YesNoCancel);
}

TEST(MessageBox, BoxOfAWorkerShowsOnTheInterfaceThreadWhileTheWorkerWaits) {
  testsupport::MessageBoxAnswers answers;
  answers.Push(MessageBoxAnswer::No);
  std::atomic<bool> done{false};
  // Starts as an answer that a Yes/No box cannot give, so the No checked below must come from the
  // call.
  MessageBoxAnswer answer = MessageBoxAnswer::Ok;
  std::thread worker([&] {
    answer = CMessageBox::Show("From a worker", CMessageBox::kDefaultCaption,
                               platform::MessageBoxIcon::Warning, MessageBoxButtons::YesNo);
    done = true;
  });
  // Waiting this way processes events, which lets the worker's box be shown and answered. A bare
  // join here would block the very thread the worker is waiting for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
  worker.join();
  EXPECT_EQ(answer, MessageBoxAnswer::No);
  auto boxes = answers.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].thread, std::this_thread::get_id());
}

TEST(MessageBox, WorkerIsAnsweredAtOnceOnceTheInterfaceHasClosed) {
  testsupport::MessageBoxAnswers answers;
  CMessageBox::CloseInterface();
  // Starts as Yes, which is not a button of this box, so Cancel can only come from Show.
  MessageBoxAnswer answer = MessageBoxAnswer::Yes;
  // No events are processed here: the worker must not wait for the interface thread.
  std::thread worker([&] {
    answer = CMessageBox::Show("Late", CMessageBox::kDefaultCaption, platform::MessageBoxIcon::None,
                               MessageBoxButtons::OkCancel);
  });
  worker.join();
  // The interface is opened again for the tests that follow. Processing events afterwards would
  // bring out a box that had been queued, so the empty list shows that none was.
  CMessageBox::OpenInterface();
  QCoreApplication::processEvents();
  EXPECT_EQ(answer, MessageBoxAnswer::Cancel);
  EXPECT_TRUE(answers.Boxes().empty());
}

}  // namespace
