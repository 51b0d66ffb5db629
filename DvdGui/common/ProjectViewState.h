#pragma once
// What a project view shows, as plain values that can be shown again later: for back and forward
// through "Open Destination", and to return to the same place after an edit, undo or redo. The
// records nest as the windows do: the project view holds the disc tree's state and the node details
// pane's, which holds one part per kind of detail view, which hold their panes' states.
//
// Nothing here points into the model: nodes are named by their serial numbers, which survive the
// copies a revision makes, so a state taken in one revision applies to another. List rows are named
// by screen row (the row's distance from the top visible row), by item value or by index.
//
// Equality decides whether a location is new. Each record compares what its owner restores; what
// it does not compare (the tree's expanded rows, a command list's focus) is said at the record.
#include <cstdint>

#include "Shared/DynArray.h"

// The buttons list of a cell view.
struct CButtonsViewState {
  std::int32_t row = 0;      // screen row of the selected row
  std::int32_t button = 0;   // selected button index
  std::int32_t modeTab = 4;  // selected display-mode tab; 4 when there are no tabs
};

// A cell view: where the preview stands and what it plays.
struct CCellViewState {
  std::int32_t vobu = 0;
  std::int32_t button = 0;
  std::uint8_t audioStreamId = 0;     // PES stream id
  std::uint8_t audioSubstreamId = 0;  // sub-stream id
  std::int32_t subpictureStream = 0;
  std::int32_t audioTrack = 0;
  std::int32_t subpictureTrack = 0;
  CButtonsViewState buttons;
};

// The block view: its angle tab and its cell view.
struct CBlockViewState {
  std::uint8_t angle = 0;
  CCellViewState cell;
};

// A block strip: the scroll position, then the anchor's and the focus's index (-1 for none) and the
// selected blocks' indexes. An array of fewer than three elements restores only the scroll position.
struct CAngleBlockListExViewState {
  float scroll = 0;
  CDynArray<std::int32_t> indexes;
};

// A list with multiple selection.
struct CListViewState {
  std::int32_t row = 0;
  CDynArray<std::uint32_t> selection;  // as the tree-list control saves it
};

// A track list: tracks as top rows, their streams as child rows.
struct CListViewStateEx {
  std::int32_t row = 0;
  std::int32_t track = 0;                // item value of the current row's track
  std::int32_t entry = -1;               // item value of the current child row; -1 on a track row
  CDynArray<std::uint32_t> collapsed;    // item values of the collapsed tracks
};

// A single-selection list.
struct CItemViewState {
  std::int32_t row = 0;
  std::int32_t item = 0;
};

// A single-selection list that also remembers whether it had the keyboard focus.
struct CItemFocusViewState {
  std::int32_t row = 0;
  std::int32_t item = 0;  // 16 bits wide: a command line number or an extras entry
  std::int32_t focused = 0;
};

// The programs pane.
struct CProgramsViewState {
  CDynArray<std::uint32_t> selection;
  std::int32_t row = 0;
};

struct CDomainViewState {
  CAngleBlockListExViewState strip;
  CBlockViewState block;
  CListViewStateEx audioTracks;
  CListViewStateEx subpictureTracks;
  CItemViewState video;
};

struct CPgcViewState {
  CBlockViewState block;
  CItemFocusViewState preCommands;
  CItemFocusViewState postCommands;
  CItemFocusViewState cellCommands;
  CItemViewState clut;
  CItemFocusViewState extras;
  CProgramsViewState programs;
  CListViewState audio;
  CListViewState subpicture;
  CAngleBlockListExViewState strip;
  // The PGC block the block view shows; the view shows the first block when it is past the end.
  std::int32_t blockIndex = 0;
};

struct CVtsTitlesViewState {
  std::int32_t level = 0;  // 0 nothing current, 1 a title row, 2 a chapter row
  std::int32_t title = 0;
  std::int32_t chapter = 0;
  std::int32_t row = 0;
  CDynArray<std::uint16_t> expandedTitles;
};

// The selected row is found again by its entry's two bytes.
struct CVmgTitlesViewState {
  std::uint8_t titleSet = 0;
  std::uint8_t title = 0;
  std::int32_t row = 0;
};

// The disc tree: the selected item's screen row (-1: none) and the serial numbers of its node and
// of its ancestors' nodes up to the disc; the serial numbers of the expanded items' nodes.
struct CDvdTreeViewState {
  std::int32_t row = 0;
  CDynArray<std::uint64_t> path;
  CDynArray<std::uint64_t> expanded;
  // Where the selected node stands: its child index under each node from the disc down. A copied
  // node keeps its source's serial number, so the serial alone may name several nodes; the node at
  // this place wins when its serial is the one in the path.
  CDynArray<std::uint32_t> place;
};

// The node details pane: one part per kind of detail view; only the shown view's part is filled.
struct CNodeViewState {
  CDomainViewState domain;
  CVtsTitlesViewState vtsTitles;
  CPgcViewState pgc;
  CVmgTitlesViewState vmgTitles;
};

struct CProjectViewState {
  CDvdTreeViewState tree;
  CNodeViewState node;
};

// Equality, record by record. A command list's focus flag is not compared (CPgcViewState); the
// extras pane's is (CItemFocusViewState). The tree's expanded rows are not compared.
bool ViewStatesEqual(const CCellViewState& a, const CCellViewState& b);
bool ViewStatesEqual(const CBlockViewState& a, const CBlockViewState& b);
bool ViewStatesEqual(const CAngleBlockListExViewState& a, const CAngleBlockListExViewState& b);
bool ViewStatesEqual(const CListViewState& a, const CListViewState& b);
bool ViewStatesEqual(const CListViewStateEx& a, const CListViewStateEx& b);
bool ViewStatesEqual(const CItemViewState& a, const CItemViewState& b);
bool ViewStatesEqual(const CItemFocusViewState& a, const CItemFocusViewState& b);
bool ViewStatesEqual(const CProgramsViewState& a, const CProgramsViewState& b);
bool ViewStatesEqual(const CDomainViewState& a, const CDomainViewState& b);
bool ViewStatesEqual(const CPgcViewState& a, const CPgcViewState& b);
bool ViewStatesEqual(const CVtsTitlesViewState& a, const CVtsTitlesViewState& b);
bool ViewStatesEqual(const CVmgTitlesViewState& a, const CVmgTitlesViewState& b);
bool CDvdTreeViewStatesEqual(const CDvdTreeViewState& a, const CDvdTreeViewState& b);
bool CNodeViewStatesEqual(const CNodeViewState& a, const CNodeViewState& b);
bool ProjectViewStatesEqual(const CProjectViewState& a, const CProjectViewState& b);
