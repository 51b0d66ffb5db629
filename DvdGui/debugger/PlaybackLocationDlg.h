#pragma once
// The debugger's central window: the location of the shown player state as a line of text with
// buttons to the first, previous, next and last stored step, and under it one of three views: the
// command list with the command about to be executed (pre, post and cell commands), the cell preview
// at the state's cell and VOBU with the audio and sub-picture streams its registers choose (while a
// block plays), or the state's notes (when playback has ended). The frame starts and stops the
// preview itself; the cell view's notices go straight to the frame.
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class CCellView;
class CCommandGroup;
class CCommandListCtrl;
class CFieldRef;
class CNavPlayer;
class CNavPlayerState;
class CPgc;
class CPreviewPort;
class CVobCell;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
struct CPlayerRegisters;

// Codes of the step buttons' notices.
enum LocationStepCode : std::int32_t {
  LOCATION_FIRST_STEP = 1,
  LOCATION_PREVIOUS_STEP = 2,
  LOCATION_NEXT_STEP = 3,
  LOCATION_LAST_STEP = 4,
};

class CPlaybackLocationDlg : public QWidget {
public:
  static constexpr std::uint32_t kPaneId = 18102;
  static constexpr std::uint32_t kCommandListId = 1518;
  static constexpr std::uint32_t kCellViewId = 1519;
  static constexpr int kNoSubpicture = 255;

  // A null port plays through the program's preview player.
  explicit CPlaybackLocationDlg(QWidget* parent = nullptr, CPreviewPort* port = nullptr);
  ~CPlaybackLocationDlg() override;

  void SetOwner(CNavPlayer* player, QWidget* owner);
  void SetFont(const QFont* font);
  void ShowStep(std::int32_t index);
  void ClosePreview();
  std::intptr_t SendStepCommand(std::int32_t code);

  void ShowCommands(CCommandGroup* group, const CFieldRef& location);
  void ShowNotes(const std::vector<std::string>& notes);
  void ShowCellPreview(const CNavPlayerState& state, CVobCell* cell, std::uint32_t vobu);

  // The audio stream the registers choose among the PGC's available streams (PES stream id and
  // sub-stream id; 0 and 0 for none).
  static void PickAudioStream(const CPlayerRegisters& registers, const CPgc& pgc, std::uint8_t& streamId,
                              std::uint8_t& substreamId);
  // The sub-picture stream the registers choose for a picture of that aspect; kNoSubpicture for none.
  static int PickSubpictureStream(const CPlayerRegisters& registers, const CPgc* pgc, bool wide);

  bool IsPreviewShown() const { return m_previewShown; }
  std::string GetLocationText() const;
  std::string GetNotesText() const;
  // The visible view: the command list, the cell view or the notes.
  QWidget* GetVisibleView() const;
  CCommandListCtrl* GetCommandList() const { return m_commands; }
  CCellView* GetCellView() const { return m_cellView; }
  QLabel* GetNotesLabel() const { return m_notes; }
  QToolButton* GetStepButton(std::int32_t code) const { return m_buttons[code - 1]; }

private:
  void SetLocationText(const std::string& text);
  void ShowView(QWidget* view, bool preview);

  QToolButton* m_buttons[4] = {};  // in code order
  QLineEdit* m_location = nullptr;
  QLabel* m_notes = nullptr;
  CCommandListCtrl* m_commands = nullptr;
  CCellView* m_cellView = nullptr;
  QStackedWidget* m_views = nullptr;
  bool m_previewShown = false;
  CNavPlayer* m_player = nullptr;
  QWidget* m_owner = nullptr;
};
