#pragma once
// The detail view of a domain's material (the VMG menus, a title set's titles, a menu language unit
// or a PGC list), hosted in the node details pane's first docking pane frame. Its centre is the block
// view "BV" with the picture of a block; it declares its panes ("Domain Content", "Video",
// "SubPicture Tracks", "Audio Tracks") to the frame, hands them the domain, shows the block chosen in
// the strip and previews the stream chosen in a track pane. A hidden "Domain Content" pane decodes no
// thumbnails.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "DvdGui/structure/AudioTracksView.h"
#include "DvdGui/structure/SubpictureTracksView.h"
#include "Shared/DynArray.h"
#include "controls/NotifyReceiver.h"

class CAngleBlock;
class CAngleBlockListExView;
class CAngleBlockList;
class CBlockView;
class CDockPaneList;
class CVideoAttributesView;

class CDomainView : public QWidget, public CNotifyReceiver {
public:
  explicit CDomainView(bool previewOnly = false);

  bool Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent, std::uint32_t id,
              CDockPaneList* panes);
  void SetViewFont(const QFont* font);
  // A domain's block list (none empties the view; the state is then dropped).
  void SetBlockList(CAngleBlockList* list, const CDomainViewState* state);
  // A collected set of blocks.
  void SetBlocks(const CDynArray<CAngleBlock*>& blocks, const CDomainViewState* state);
  CDomainViewState GetViewState() const;
  void SetViewState(const CDomainViewState& state);
  bool IsSameViewState(const CDomainViewState& a, const CDomainViewState& b) const { return ViewStatesEqual(a, b); }
  void SelectLocation(const CFieldRef& where);
  void StopPreview();
  // Whether the block strip may move and reorder the blocks.
  void SetAllowReorder(bool allow);
  bool GetAllowReorder() const { return m_allowReorder; }

  const std::vector<CAngleBlock*>& GetBlocks() const { return m_blocks; }
  CBlockView* GetBlockView() const { return m_blockView; }
  CVideoAttributesView* GetVideoView() const { return m_video; }
  // The block strip of the "Domain Content" pane (null without panes).
  CAngleBlockListExView* GetStrip() const;
  CAudioTracksView* GetAudioView() const { return m_audio; }
  CSubpictureTracksView* GetSubpictureView() const { return m_subpictures; }

  // The strip's selection shows its block at the strip's frame; a stream chosen in "Audio Tracks"
  // or "SubPicture Tracks" is previewed in the cell view.
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  // The block the view shows: the strip's selected entry as the state names it, else the first.
  CAngleBlock* ShownBlock() const;

  CBlockView* m_blockView = nullptr;
  CVideoAttributesView* m_video = nullptr;
  QPointer<CAngleBlockListExView> m_strip;
  // Owned by their docking bars.
  QPointer<CAudioTracksView> m_audio;
  QPointer<CSubpictureTracksView> m_subpictures;
  bool m_previewOnly;
  bool m_allowReorder = false;
  CNodeRefList<CAngleBlock> m_blocks;
  CDomainViewState m_state;
  // Set while the view sets the strip and then the block view itself: the strip's selection notices
  // in between would set the block view up for nothing.
  bool m_settingUp = false;
};
