/*
 * Routes messages to one process-wide handler, or to stderr while none is set.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
MessageBoxHandler g_handler;
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handler = std::move(handler);
}

void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxIcon icon) {
  // The copy is called after the mutex is released, so a handler may itself call either function
  // without deadlock.
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    handler = g_handler;
  }
  if (handler)
    handler(title, text, icon);
  else
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

}  // namespace platform
