#pragma once
// The pane "Extras" of a PGC view: the PGC's Next, Prev and Go Up links, its still time and its
// program playback mode, each checked by the structure checker (a wrong value is red with the
// checker's message as its tip). The links open as destinations; the five values are edited
// together in the "Program Chain Extras Dialog".
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "DVD/node/DvdNode.h"
#include "DVD/node/NodeRef.h"
#include "DvdGui/common/ProjectViewState.h"
#include "controls/NotifyReceiver.h"

class CPgc;
class CTreeListCtrl;
class CTreeListItem;
class QMenu;

class CPgcAttributesView : public QWidget, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kListId = 1281;
  enum Command : int { ID_EDIT = 1311, ID_OPEN_DESTINATION = 1308, ID_OPEN_DESTINATION_NEW_WINDOW = 1309 };
  // The rows' field ids, in row order.
  static constexpr std::uint8_t kRowFields[5] = {PGC_FIELD_NEXT, PGC_FIELD_PREVIOUS, PGC_FIELD_GO_UP,
                                                  PGC_FIELD_STILL_TIME, PGC_FIELD_PLAYBACK_MODE};

  CPgcAttributesView();

  bool Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner);
  void SetNode(CPgc* pgc, const CItemFocusViewState* state);
  CItemFocusViewState GetViewState() const;
  void SetViewState(const CItemFocusViewState& state);
  bool IsSameViewState(const CItemFocusViewState& a, const CItemFocusViewState& b) const {
    return ViewStatesEqual(a, b);
  }
  void SetListFont(const QFont* font);

  // The pop-up menu for the current row (the selected row).
  std::unique_ptr<QMenu> BuildContextMenu();
  void OnEdit();
  void OnOpenDestination(bool newWindow);
  // Where the current row's link leads (the empty reference for none).
  CFieldRef GetDestination() const;

  CTreeListCtrl* GetList() const { return m_list; }
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FillValues();
  void SetValueCell(CTreeListItem* row, const std::string& text);
  void RunRowCommand(Qt::KeyboardModifiers modifiers);

  CNodeRef<CPgc> m_pgc;
  CTreeListCtrl* m_list = nullptr;
  CTreeListItem* m_rows[5] = {};
  CTreeListItem* m_current = nullptr;
};
