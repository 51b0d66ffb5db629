#pragma once
// A frame that a window embeds as a child to get dockable, resizable, tabbable and auto-hiding
// panes around a content window (child id 3225), the arrangement remembered under a profile name
// ("CFRMPRGR0", "CFRMPRGR1", "DBG") in the settings group "Docking/Profiles/<profile>". The content
// declares its panes through the frame's pane list; LoadLayout then restores the saved arrangement
// or docks every pane by its declaration. Every move, resize or auto-hide click of the user is saved
// (once the user has paused for 300 ms); nothing is saved on close.
//
// The arrangement travels in layout blocks (WriteLayout, ParseLayoutBlock, ApplyLayoutBlock), all
// numbers little-endian:
//   0      4  tag, 101
//   4      4  n: length of the profile name + 1 (at most 257)
//   8      n  the profile name and a zero byte
//   8+n    1  1 when a bar state follows, 0 when none
//   9+n    4  m: length of the bar state (only with the flag 1)
//   13+n   m  the bar state (our own format: Qt's window state, then the auto-hidden panes)
#include <QMainWindow>

#include <cstdint>
#include <optional>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "DvdGui/framework/DockPaneList.h"

class CAutoHidePanes;
class QTimer;

// One parsed layout block.
struct CLayoutBlock {
  std::string profile;
  std::optional<std::vector<std::uint8_t>> state;  // none: flag 0
};

class CDockPaneFrame : public QMainWindow, public CDockPaneList {
public:
  static constexpr std::int32_t kBlockTag = 101;
  static constexpr std::size_t kMaxProfileName = 256;
  static constexpr int kContentId = 3225;
  static constexpr int kFirstBarId = 3224;
  static constexpr int kSaveDelayMs = 300;

  explicit CDockPaneFrame(const std::string& profile);
  ~CDockPaneFrame() override;

  // Becomes a child of the host; false when it cannot.
  bool Create(QWidget* parent);
  // The content window (id 3225): it gets what the docked panes leave free.
  void SetContentWindow(QWidget* content);

  QDockWidget* CreateBar(const std::string& caption) override;

  // The saved arrangement, or the default one; false when neither could be set up.
  bool LoadLayout();
  void SaveLayout();
  // Deletes the saved arrangement and docks the panes by their declarations.
  bool ResetLayout();
  // Appends this frame's block.
  bool WriteLayout(std::vector<std::uint8_t>& out) const;
  // Applies a parsed block: false when it names another profile or its state does not load (the
  // arrangement then stays as it was); a block without state changes nothing. With save an applied
  // state is saved.
  bool ApplyLayoutBlock(const CLayoutBlock& block, bool save = true);
  // Parses one block at pos, moving pos past it; false (pos unchanged) for a damaged block: another
  // tag, a name longer than 256 or without its zero byte, a flag other than 0 or 1, or a length
  // past the end of the bytes.
  static bool ParseLayoutBlock(const std::vector<std::uint8_t>& bytes, std::size_t& pos, CLayoutBlock* block);

  // Saves at once when a save is waiting for the user's pause.
  void SaveLayoutIfPending();
  bool IsSavePending() const;

  const std::string& GetProfile() const { return m_profile; }
  CAutoHidePanes* GetAutoHidePanes() const { return m_autoHide; }

  // "Docking/Profiles/<profile>".
  static std::string GetProfUisStatePath(const std::string& profile);

  // The arrangement as the bytes of a block's bar state, and back; a state that does not load
  // leaves the arrangement as it was.
  std::vector<std::uint8_t> GetBarState() const;
  bool SetBarState(const std::vector<std::uint8_t>& state);

  // The panes bring no context menu of their own.
  QMenu* createPopupMenu() override { return nullptr; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void SelectTabOf(QWidget* focus);
  void DefaultLayout();
  // The default widths and heights of the panes; the frame applies them again as it grows to its
  // real size, until the user moves a pane or a saved arrangement is loaded.
  void ApplyDefaultSizes();
  // The size a pane at a frame edge and the panes tabbed with it prefer across that edge: the largest
  // size hint of the contents shown and, beside the content, the width of their tabs; never less than
  // the group asked for before (a tab chosen later keeps the room, nothing jumps back), at most half
  // the frame.
  int GroupPreferredSize(int index, bool vertical);
  int GroupContentSize(int index, bool vertical) const;
  // Whether a group's contents now ask for more than its default size gave them.
  bool GroupWantsMore() const;
  // Whether the pane is on view: alone, or the chosen tab of its group.
  bool IsShownTab(const QDockWidget* bar) const;
  // Applies the default sizes again soon when a group's contents ask for more room.
  void ScheduleGrowth();
  void ScheduleSave();

  std::string m_profile;
  CAutoHidePanes* m_autoHide = nullptr;
  QTimer* m_saveTimer = nullptr;
  bool m_loading = false;
  bool m_defaultSizesPending = false;
  // The largest size each group asked for, by pane and direction (true: across a left or right edge).
  std::map<std::pair<int, bool>, int> m_preferredSeen;
  bool m_growthPosted = false;
};
