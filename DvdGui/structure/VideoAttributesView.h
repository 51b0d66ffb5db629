#pragma once
// The pane "Video" of a domain view: the domain's video attributes (format, display, conversion to
// 4:3) as a "Field"/"Value" list, edited in the "Video Track Attributes" dialog, copied and pasted
// between domains.
#include <QWidget>

#include <cstdint>
#include <string>

#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "controls/NotifyReceiver.h"

class CAngleBlockList;
class CStreamSet;
class CTreeListCtrl;

class CVideoAttributesView : public QWidget, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kListId = 1498;
  static constexpr int kEdit = 1499;
  static constexpr int kCopyInfo = 1500;
  static constexpr int kPasteInfo = 1501;

  CVideoAttributesView();

  bool Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner);
  // The angle block list of a domain (none empties the view).
  void SetBlocks(CAngleBlockList* node, const CItemViewState* state);
  CItemViewState GetViewState() const;
  void SetViewState(const CItemViewState& state);
  bool IsSameViewState(const CItemViewState& a, const CItemViewState& b) const { return ViewStatesEqual(a, b); }

  void OnEdit();
  void OnCopyInfo();
  void OnPasteInfo();

  CTreeListCtrl* GetList() const { return m_list; }
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CStreamSet* GetStreams() const;
  void ShowMenu(const QPoint& point);
  void Refill();

  CNodeRef<CAngleBlockList> m_node;
  CTreeListCtrl* m_list = nullptr;
  QWidget* m_owner = nullptr;
};
