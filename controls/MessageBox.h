#pragma once
// The program's one message box: a text, a caption, an icon and a set of buttons, answered by the
// button the user pressed. Any thread may ask; a box asked for on another thread is shown on the
// interface thread while the caller waits. Tests install an answerer in place of the user.
#include <functional>
#include <optional>
#include <string>

#include "platform/MessageBox.h"

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

struct CMessageBoxRequest {
  std::string text;
  std::string caption;
  platform::MessageBoxIcon icon = platform::MessageBoxIcon::None;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  // The button Enter presses; nothing: the box's own choice (Yes or OK).
  std::optional<MessageBoxAnswer> defaultButton;
};

class CMessageBox {
public:
  using Answerer = std::function<MessageBoxAnswer(const CMessageBoxRequest&)>;

  static constexpr const char* kDefaultCaption = "Quillmoor Pro";

  // Shows the box and returns the answer. Without a running interface (no application object, or
  // the program is closing) nothing is shown, the text goes to stderr and the answer is the one
  // that changes least: Cancel when offered, else No, else OK.
  static MessageBoxAnswer Show(const std::string& text, const std::string& caption = kDefaultCaption,
                               platform::MessageBoxIcon icon = platform::MessageBoxIcon::None,
                               MessageBoxButtons buttons = MessageBoxButtons::Ok,
                               std::optional<MessageBoxAnswer> defaultButton = std::nullopt);

  // Installs the answerer that stands in for the user (called on the interface thread); returns the
  // one it replaces. An empty answerer brings back the real box.
  static Answerer SetAnswerer(Answerer answerer);

  // From now on boxes asked for on other threads are no longer carried to the interface thread;
  // their callers get the least-changing answer at once. The application calls this when its event
  // loop ends, so a worker that asks while the program shuts down cannot wait for ever.
  static void CloseInterface();
  static void OpenInterface();

  static MessageBoxAnswer LeastChangingAnswer(MessageBoxButtons buttons);

private:
  static MessageBoxAnswer AnswerOnInterfaceThread(const CMessageBoxRequest& request);
};
