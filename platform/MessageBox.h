#pragma once
// Message boxes raised below the interface (the disc model never shows a window itself).
// The application installs a handler that shows a real box; without one the text goes to stderr.
#include <functional>
#include <string>

namespace platform {

enum class MessageBoxIcon { Information, Warning, Error, Question, None };

using MessageBoxHandler = std::function<void(const std::string& title, const std::string& text, MessageBoxIcon icon)>;

void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxIcon icon);

}  // namespace platform
