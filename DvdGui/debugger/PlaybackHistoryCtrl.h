#pragma once
// The list of the debugger's "Playback history" pane: one row per stored player state (the domain,
// the PGC and the location text), optionally with the state's notes as rows above it. The current
// state is white on dark blue, the states after it grey. Every row carries the state's absolute number
// (the player's dropped states plus its index), so a click on a state or on one of its notes reaches
// the right state also after older states were dropped. The list never selects by itself: a click or
// a key asks the owner (the debugger frame) to go to the state, and the frame selects it back.
#include <cstdint>
#include <string>

#include "controls/NotifyReceiver.h"
#include "controls/TreeListCtrl.h"

class CNavPlayer;
class CNavPlayerState;

// The notice the list sends its owner: code 1 with the index of the state to go to.
struct CHistoryNotify {
  NMHDR hdr;
  std::int32_t index = 0;
};

class CPlaybackHistoryCtrl : public CTreeListCtrl {
public:
  static constexpr std::uint32_t kListId = 480;
  static constexpr std::int32_t kGoToState = 1;
  static constexpr int kStatesColumn = 3;
  static constexpr ColorRef kCurrentBack = 0xA00000;
  static constexpr ColorRef kCurrentNoteBack = 0xC08080;
  static constexpr ColorRef kCurrentText = 0xFFFFFF;
  static constexpr ColorRef kGreyText = 0xA0A0A0;

  CPlaybackHistoryCtrl();

  // Creates the window with its four columns.
  bool CreateList(QWidget* parent);
  void Attach(CNavPlayer* player, QWidget* owner);
  void Rebuild();
  void SelectState(std::int32_t index);
  std::intptr_t NotifyOwner(std::int32_t code, std::int32_t index);
  bool GetShowNotes() const { return m_showNotes; }
  void SetShowNotes(bool show) { m_showNotes = show; }
  CNavPlayer* GetPlayer() const { return m_player; }

  // The domain and PGC texts of a state ("VMG" and "FP", "VTSM 1" and "en/PGC 2", ...).
  static void GetStateDomainText(const CNavPlayerState& state, std::string& domain, std::string& pgc);

  int SelectItem(CTreeListItem* item, int column, bool ctrl, bool shift) override;
  bool ProcessKey(QKeyEvent* event) override;

private:
  void SetRowColours(CTreeListItem* row, std::int64_t number, bool isStateRow);

  bool m_showNotes = true;
  CNavPlayer* m_player = nullptr;
  QWidget* m_owner = nullptr;
};
