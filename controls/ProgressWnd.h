#pragma once
// The small window a long operation shows while it runs: a one-line status label, a bar without
// text, " Cancel " and, where the operation allows it, " Pause " (" Resume " while paused). The title
// carries the operation's name and the rounded percentage ("Importing DVD ...  [50%]"). Made modal,
// it disables the top-level window it stands over until it is destroyed; its screen position is
// kept in "Settings" ("X", "Y") between runs.
//
// The window and its calls belong to the interface thread. The one exception is IsCancelled: an
// operation running on another thread may poll it, and waits inside it while the user has paused
// (until Resume or Cancel). Cancelled, once set, stays set for the life of the object.
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressWnd : public QWidget {
public:
  static constexpr const char* kSettingsSection = "Settings";
  static constexpr int kWidth = 440;
  static constexpr int kHeight = 130;
  static constexpr int kMargin = 10;
  // Object names of the children, for tests and style sheets.
  static constexpr const char* kLabelName = "progressLabel";
  static constexpr const char* kBarName = "progressBar";
  static constexpr const char* kCancelName = "progressCancel";
  static constexpr const char* kPauseName = "progressPause";

  CProgressWnd();
  ~CProgressWnd() override;
  CProgressWnd(const CProgressWnd&) = delete;
  CProgressWnd& operator=(const CProgressWnd&) = delete;

  // Back to the state of a new object (texts included); the window must not exist.
  void Reset();
  // Builds the window over parent (null: the application's main window) and shows it without
  // activating it; false when it exists already or cannot be built.
  bool Create(QWidget* parent, const std::string& title, bool smooth, bool showCancel, bool showPause);
  // Creates the window when it does not exist (an existing one keeps its title and buttons), then
  // disables the top-level window it stands over; false only when creation fails.
  bool BeginModal(const std::string& title, bool smooth, bool showCancel, bool showPause);
  // Stores the bar's range; 0 and nothing stored while the window does not exist.
  int SetRange(int lower, int upper, int step);
  // Shows a hidden window, moves the bar and puts the rounded percentage into the title when it
  // changed; returns the previous position (the stored one while the window does not exist).
  int SetPos(int position);
  // The label's text, shown as given.
  void SetText(const std::string& text);
  // See the header comment; on the interface thread it sleeps and pumps while paused.
  bool IsCancelled();
  // Handles the events already queued, never waits.
  void PumpMessages(bool handleEscape);
  void Show();
  void Hide();
  // Saves the position, enables the owner again when modal, and takes the window down (the object
  // stays and may create a new window).
  virtual void DestroyWindow();
  // The Cancel button and Esc: the window hides and, when modal, goes away once control returns
  // to the event loop.
  void OnCancel();
  // The Pause button: pauses or resumes.
  void OnPause();
  void RestorePosition();
  void SavePosition();

  bool IsCreated() const { return m_created; }
  bool IsModal() const { return m_modal; }
  bool IsPaused() const { return m_paused; }
  // The cancel mark, read without waiting (IsCancelled waits while paused).
  bool WasCancelled() const { return m_cancelled; }
  bool HasCancel() const { return m_showCancel; }
  bool HasPause() const { return m_showPause; }
  const std::string& GetTitle() const { return m_title; }
  QWidget* GetOwner() const { return m_owner; }
  int GetLower() const { return m_lower; }
  int GetUpper() const { return m_upper; }
  int GetPos() const { return m_position; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The operation's name, shown before the percentage.
  std::string m_title = "Progress";

private:
  void RecalcLayout(int lines, int width);
  void CenterOverOwner();
  static QWidget* MainWindow();

  QPointer<QWidget> m_parent;  // what the window stands over (placement)
  QPointer<QWidget> m_owner;   // the window BeginModal disabled
  bool m_showCancel = true;
  std::atomic<bool> m_cancelled{false};
  bool m_modal = false;
  bool m_rememberPosition = true;
  int m_position = -1;
  int m_lastPercent = -1;
  int m_step = 1;
  int m_upper = 100;
  int m_lower = 0;
  int m_labelLines = 1;
  QLabel* m_label = nullptr;
  QProgressBar* m_bar = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QPushButton* m_pauseButton = nullptr;
  std::string m_cancelText = " Cancel ";
  std::string m_pauseText = " Pause ";
  std::string m_resumeText = " Resume ";
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_showPause{false};
  bool m_created = false;
  bool m_handleEscape = true;

  // Wakes an operation that waits in IsCancelled on another thread.
  std::mutex m_pauseLock;
  std::condition_variable m_pauseChanged;
};
