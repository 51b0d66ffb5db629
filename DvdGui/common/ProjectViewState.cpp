/*
 * Compares recorded view states field by field to tell whether two of them name the same place.
 * ProjectViewStatesEqual is the top: it compares the trees, then the node panes, whose parts call
 * the overload for each nested record down to plain values and arrays. A field that is not
 * compared cannot make two states differ, so one added to a record counts only once it is added
 * here too.
 */
#include "DvdGui/common/ProjectViewState.h"

#include <algorithm>

namespace {

template <typename T>
bool SameElements(const CDynArray<T>& a, const CDynArray<T>& b) {
  // The counts come first because std::equal with three iterators reads as many elements of b as a
  // has. Order matters: {1, 2} and {2, 1} differ.
  return a.GetCount() == b.GetCount() && std::equal(a.begin(), a.end(), b.begin());
}

// A command list restores its line, not where the keyboard was.
bool SameLine(const CItemFocusViewState& a, const CItemFocusViewState& b) { return a.row == b.row && a.item == b.item; }

}  // namespace

bool ViewStatesEqual(const CCellViewState& a, const CCellViewState& b) {
  return a.vobu == b.vobu && a.button == b.button && a.audioStreamId == b.audioStreamId &&
         a.audioSubstreamId == b.audioSubstreamId && a.subpictureStream == b.subpictureStream &&
         a.audioTrack == b.audioTrack && a.subpictureTrack == b.subpictureTrack && a.buttons.row == b.buttons.row &&
         a.buttons.button == b.buttons.button && a.buttons.modeTab == b.buttons.modeTab;
}

bool ViewStatesEqual(const CBlockViewState& a, const CBlockViewState& b) {
  return a.angle == b.angle && ViewStatesEqual(a.cell, b.cell);
}

bool ViewStatesEqual(const CAngleBlockListExViewState& a, const CAngleBlockListExViewState& b) {
  // scroll is compared exactly, with no tolerance, so even a tiny scroll gives a different state.
  return a.scroll == b.scroll && SameElements(a.indexes, b.indexes);
}

bool ViewStatesEqual(const CListViewState& a, const CListViewState& b) {
  return a.row == b.row && SameElements(a.selection, b.selection);
}

bool ViewStatesEqual(const CListViewStateEx& a, const CListViewStateEx& b) {
  return a.row == b.row && a.track == b.track && a.entry == b.entry && SameElements(a.collapsed, b.collapsed);
}

bool ViewStatesEqual(const CItemViewState& a, const CItemViewState& b) { return a.row == b.row && a.item == b.item; }

bool ViewStatesEqual(const CItemFocusViewState& a, const CItemFocusViewState& b) {
  return SameLine(a, b) && a.focused == b.focused;
}

bool ViewStatesEqual(const CProgramsViewState& a, const CProgramsViewState& b) {
  return SameElements(a.selection, b.selection) && a.row == b.row;
}

bool ViewStatesEqual(const CDomainViewState& a, const CDomainViewState& b) {
  return ViewStatesEqual(a.strip, b.strip) && ViewStatesEqual(a.block, b.block) &&
         ViewStatesEqual(a.audioTracks, b.audioTracks) && ViewStatesEqual(a.subpictureTracks, b.subpictureTracks) &&
         ViewStatesEqual(a.video, b.video);
}

bool ViewStatesEqual(const CPgcViewState& a, const CPgcViewState& b) {
  // The command lists go through SameLine, so states that differ only in a command list's focus
  // are equal; extras uses the full overload, where focus counts.
  return ViewStatesEqual(a.block, b.block) && SameLine(a.preCommands, b.preCommands) &&
         SameLine(a.postCommands, b.postCommands) && SameLine(a.cellCommands, b.cellCommands) &&
         ViewStatesEqual(a.clut, b.clut) && ViewStatesEqual(a.extras, b.extras) &&
         ViewStatesEqual(a.programs, b.programs) && ViewStatesEqual(a.audio, b.audio) &&
         ViewStatesEqual(a.subpicture, b.subpicture) && ViewStatesEqual(a.strip, b.strip) &&
         a.blockIndex == b.blockIndex;
}

bool ViewStatesEqual(const CVtsTitlesViewState& a, const CVtsTitlesViewState& b) {
  return a.level == b.level && a.title == b.title && a.chapter == b.chapter && a.row == b.row &&
         SameElements(a.expandedTitles, b.expandedTitles);
}

bool ViewStatesEqual(const CVmgTitlesViewState& a, const CVmgTitlesViewState& b) {
  return a.titleSet == b.titleSet && a.title == b.title && a.row == b.row;
}

bool CDvdTreeViewStatesEqual(const CDvdTreeViewState& a, const CDvdTreeViewState& b) {
  // place is needed beside path: a node and its copy share a serial number, so equal paths may
  // stand for two nodes, which places such as {0, 1} and {0, 2} tell apart.
  return a.row == b.row && SameElements(a.path, b.path) && SameElements(a.place, b.place);
}

bool CNodeViewStatesEqual(const CNodeViewState& a, const CNodeViewState& b) {
  // All four parts are compared without asking which view was shown; a part filled in neither
  // state holds its defaults in both and so is equal.
  return ViewStatesEqual(a.domain, b.domain) && ViewStatesEqual(a.vtsTitles, b.vtsTitles) &&
         ViewStatesEqual(a.pgc, b.pgc) && ViewStatesEqual(a.vmgTitles, b.vmgTitles);
}

bool ProjectViewStatesEqual(const CProjectViewState& a, const CProjectViewState& b) {
  return CDvdTreeViewStatesEqual(a.tree, b.tree) && CNodeViewStatesEqual(a.node, b.node);
}
