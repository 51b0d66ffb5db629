#pragma once
// The pane "CLUT" of a PGC view: the PGC's 16-entry colour lookup table as colour swatches. An entry
// is edited in the colour dialog; the whole table is exported to and imported from a ".clt" text
// file. An export is written to a temporary file that replaces the target only when complete, so a
// failed write leaves no partial file; an import changes the table only after the whole file was
// read.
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

class CPgcClutView : public QWidget, public CNotifyReceiver {
public:
  static constexpr std::uint32_t kListId = 1280;
  enum Command : int { ID_EDIT_COLOR = 1296, ID_IMPORT = 1297, ID_EXPORT = 1298 };

  CPgcClutView();

  bool Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner);
  void SetNode(CPgc* pgc, const CItemViewState* state);
  CItemViewState GetViewState() const;
  void SetViewState(const CItemViewState& state);
  bool IsSameViewState(const CItemViewState& a, const CItemViewState& b) const { return ViewStatesEqual(a, b); }
  // A colour table entry of the shown PGC (field 5) selects its row and takes the focus.
  void SelectLocation(const CFieldRef& where);
  void SetListFont(const QFont* font);

  std::unique_ptr<QMenu> BuildContextMenu();
  void OnEditColor();
  // The file is asked for in a file dialog when none is given.
  void OnImport(const std::string& path = std::string());
  void OnExport(const std::string& path = std::string());

  CTreeListCtrl* GetList() const { return m_list; }
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Fill();
  std::string AskFile(bool open);

  CTreeListCtrl* m_list = nullptr;
  CTreeListItem* m_current = nullptr;
  CNodeRef<CPgc> m_pgc;
};
