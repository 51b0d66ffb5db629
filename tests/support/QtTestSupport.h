#pragma once
// Helpers of the interface tests: a settings file of their own, and answering message boxes in
// place of the user.
#include <QString>

#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "controls/MessageBox.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// Points the program's settings at an empty INI file in a scratch folder while it exists, and its
// state (the log files) at the folder's "state"; the folder and the previous locations come back
// when it goes away.
class SettingsSandbox {
public:
  SettingsSandbox();
  ~SettingsSandbox();
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  // The INI file (it exists once something was written).
  std::filesystem::path IniPath() const;
  // The file's whole text, empty when it does not exist.
  std::string IniText() const;
  // $XDG_STATE_HOME while the sandbox exists.
  std::filesystem::path StateDir() const { return m_dir.Path() / "state"; }

private:
  TempDir m_dir;
  QString m_previousPath;
  ScopedEnv m_state{"XDG_STATE_HOME", (m_dir.Path() / "state").string()};
};

// Answers every message box while it exists, recording each request and the thread that showed
// it; answers come from the queue given with Push, then the least-changing one. The previous
// answerer comes back when the object goes away.
class MessageBoxAnswers {
public:
  struct Shown {
    CMessageBoxRequest request;
    std::thread::id thread;
  };

  MessageBoxAnswers();
  ~MessageBoxAnswers();
  MessageBoxAnswers(const MessageBoxAnswers&) = delete;
  MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

  void Push(MessageBoxAnswer answer);
  std::vector<Shown> Boxes() const;
  std::vector<std::string> Texts() const;

private:
  mutable std::mutex m_lock;
  std::deque<MessageBoxAnswer> m_answers;
  std::vector<Shown> m_shown;
  CMessageBox::Answerer m_previous;
};

}  // namespace testsupport
