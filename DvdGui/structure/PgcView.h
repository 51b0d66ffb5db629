#pragma once
// The detail view of one program chain, hosted in the node details pane's second docking pane frame.
// Its centre is the block view "IV" with the picture of a block of the PGC; it declares its panes to
// the frame (the command lists, tracks, attributes, colour table, block strip, buttons and
// programs), hands the PGC and their parts of its state to the panes, and routes their selections:
// a block chosen in one of "Blocks" and "Programs" is selected in the other without a notice back and
// shown, a track chosen in a track pane is previewed. A hidden "Blocks" pane decodes no thumbnails.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/structure/PgcAttributesView.h"
#include "DvdGui/structure/PgcAudioView.h"
#include "DvdGui/structure/PgcClutView.h"
#include "DvdGui/structure/PgcProgramsView.h"
#include "DvdGui/structure/PgcSubpictureView.h"
#include "controls/NotifyReceiver.h"

class CAngleBlockListExView;
class CBlockView;
class CCommandListCtrl;
class CDockPaneList;
class CPgc;

class CPgcView : public QWidget, public CNotifyReceiver {
public:
  CPgcView();

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id,
              CDockPaneList* panes);
  void SetViewFont(const QFont* font);
  // Shows a PGC (none empties the view), restoring the state when one is given.
  void SetNode(CPgc* pgc, const CPgcViewState* state);
  CPgc* GetNode() const { return m_pgc; }
  // Shows a block of the PGC in the block view (an index out of range shows the first).
  void ShowBlock(int index, const CPgcViewState* state);
  CPgcViewState GetViewState() const;
  void SetViewState(const CPgcViewState& state);
  bool IsSameViewState(const CPgcViewState& a, const CPgcViewState& b) const { return ViewStatesEqual(a, b); }
  // The command lists select the line a reference names (and take the focus), the block view the
  // cell, button set and button; others ignore it.
  void SelectLocation(const CFieldRef& where);
  void StopPreview();
  void RefreshBreakpoints();
  // The preview plays track n of the PGC: the audio stream its control entry names in the coding of
  // the domain's attribute n, or the sub-picture stream of the cell view's display mode. A track the
  // domain does not have (or past the 32 sub-picture entries) changes nothing.
  void PreviewAudioTrack(int n);
  void PreviewSubpictureTrack(int n);

  // The command list panes: 0 pre, 1 post, 2 cell commands (null before Create).
  CCommandListCtrl* GetCommandList(int group) const;
  CBlockView* GetBlockView() const { return m_blockView; }
  // The block strip of the "Blocks" pane (null without panes).
  CAngleBlockListExView* GetStrip() const;
  CPgcProgramsView* GetProgramsView() const { return m_programs; }
  CPgcAttributesView* GetExtrasView() const { return m_extras; }
  CPgcClutView* GetClutView() const { return m_clut; }
  CPgcAudioView* GetAudioView() const { return m_audio; }
  CPgcSubpictureView* GetSubpictureView() const { return m_subpictures; }

  // The panes' selections: a block chosen in the strip is shown at the strip's frame and selected
  // in "Programs"; one chosen in "Programs" is shown and selected in the strip; a track chosen in
  // "Audio Tracks" or "SubPicture Tracks" is previewed.
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  CBlockView* m_blockView = nullptr;
  int m_shownBlock = 0;
  CNodeRef<CPgc> m_pgc;
  CPgcViewState m_state;
  // Owned by their docking bars.
  QPointer<CCommandListCtrl> m_commandLists[3];
  QPointer<CAngleBlockListExView> m_strip;
  QPointer<CPgcProgramsView> m_programs;
  QPointer<CPgcAttributesView> m_extras;
  QPointer<CPgcClutView> m_clut;
  QPointer<CPgcAudioView> m_audio;
  QPointer<CPgcSubpictureView> m_subpictures;
};
