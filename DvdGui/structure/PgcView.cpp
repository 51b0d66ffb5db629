#include "DvdGui/structure/PgcView.h"

#include "DvdGui/shell/DockPaneList.h"
#include "DvdGui/shell/InterfaceUtils.h"

CPgcView::CPgcView() { setObjectName("PGC view"); }

bool CPgcView::Create(const std::string& name, std::uint32_t style, const QRect& rect, QWidget* parent,
                      std::uint32_t id, CDockPaneList* panes) {
  if (!CreateChildWindow(this, name, 0, rect, parent, id)) return false;
  if (panes) {
    const int first = panes->GetPaneCount();
    const int pre = panes->AddPane("Pre Commands", 400, 180, DOCK_SIDE_TOP, false, -1, 50);
    const int audio = panes->AddPane("Audio Tracks", 150, 151, DOCK_SIDE_RIGHT, false, pre, 70);
    const int blocks = panes->AddPane("Blocks", 242, 245, DOCK_SIDE_LEFT, false, -1, 50);
    panes->AddTabbedPane("Buttons", blocks);
    panes->AddTabbedPane("Post Commands", pre);
    panes->AddTabbedPane("Cell Commands", pre);
    const int subpictures = panes->AddTabbedPane("SubPicture Tracks", audio);
    const int extras = panes->AddTabbedPane("Extras", subpictures);
    panes->AddTabbedPane("CLUT", extras);
    panes->AddTabbedPane("Programs", blocks);
    GiveEmptyPaneContents(*panes, first);
  }
  if (style & 0x10000000u) show();
  return true;
}

void CPgcView::SetViewFont(const QFont* font) {
  if (font) setFont(*font);
}

void CPgcView::SetNode(CPgc* pgc, const CPgcViewState* state) {
  m_pgc = pgc;
  m_state = state ? *state : CPgcViewState{};
}
