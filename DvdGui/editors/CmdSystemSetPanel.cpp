/*
 * Lets the user pick a system-set kind and shows the one of five stacked sub-panels that edits it.
 * The sub-panels all write into the same CNavSystemSet, reading its shared fields in their own
 * way, so just the one for the current kind is filled. The constructor builds and measures
 * everything, settles the kind, then calls ShowSubPanel, which is also the path of each later
 * choice in the combo. The part is held by plain pointer and must outlive the panel.
 */
#include "DvdGui/editors/CmdSystemSetPanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>

#include "DVD/commands/NavCommand.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/editors/GprmSetPanel.h"
#include "DvdGui/editors/NavTimerPanel.h"
#include "DvdGui/editors/SetStnPanel.h"
#include "DvdGui/editors/SprmSetPanel.h"

CCmdSystemSetPanel::CCmdSystemSetPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback,
                                       QWidget* parent)
    : CCmdEditorPanel(usedMask, callback, parent), m_part(part) {
  setObjectName("System Set");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_frame = new QGroupBox(" System Set        ", this);
  m_frame->setObjectName(IdName(kFrameId));
  outer->addWidget(m_frame);
  m_kind = new QComboBox(m_frame);
  m_kind->setObjectName(IdName(kKindId));
  m_kind->setMinimumContentsLength(28);

  m_streams = new CSetStnPanel(part, usedMask, callback, m_frame);
  m_timer = new CNavTimerPanel(part, usedMask, callback, m_frame);
  m_registerMode = new CGprmSetPanel(part, usedMask, callback, m_frame);
  m_karaoke = new CSprmSetPanel(part, usedMask, callback, m_frame, "karaoke_audio_mixing_mode", false);
  m_highlight = new CSprmSetPanel(part, usedMask, callback, m_frame, "highlighted_button", true);

  // The kind combo at the top of the frame, the sub-panels at x 15 below it, each at its own size;
  // the frame is as large as the largest sub-panel needs.
  const int margin = fontMetrics().height();
  // The frame has no layout: positions are set by hand, so the sub-panels can lie on top of each
  // other and the frame keeps one size whichever is shown.
  m_kind->move(margin, margin + fontMetrics().height() / 2);
  m_kind->resize(m_kind->sizeHint());
  const int top = m_kind->geometry().bottom() + 2 + 6;
  int width = m_kind->geometry().right() + margin;
  int height = top;
  for (CCmdEditorPanel* sub : std::initializer_list<CCmdEditorPanel*>{m_streams, m_timer, m_registerMode, m_karaoke, m_highlight}) {
    sub->resize(sub->sizeHint());
    sub->move(15, top);
    // Without an explicit hide, Qt would show all five overlapping children together with their
    // parent; GetShownSubPanel also relies on this flag.
    sub->hide();
    width = std::max(width, 15 + sub->width() + margin);
    height = std::max(height, top + sub->height() + margin / 2);
  }
  m_frame->setMinimumSize(width, height);

  QSignalBlocker blocker(m_kind);
  const CDynArray<std::uint8_t>& kinds = part->GetAllowedKinds();
  for (std::uint32_t i = 0; i < kinds.GetCount(); ++i) m_kind->addItem(part->GetKindName(kinds[i]), kinds[i]);
  // When the part's kind is not in the list, the kind that the combo shows is written back, so the
  // part and the combo agree. With an empty list the part keeps its kind.
  if (!SelectComboByData(m_kind, part->m_kind) && m_kind->count() > 0)
    part->m_kind = static_cast<std::uint8_t>(GetComboSelData(m_kind));
  QObject::connect(m_kind, &QComboBox::activated, this, [this](int) {
    // The kind is stored before ShowSubPanel because the sub-panel's Fill reads the part and
    // writes it back. The operand fields are not reset here, so the new sub-panel starts from what
    // the former kind left in them.
    m_part->m_kind = static_cast<std::uint8_t>(GetComboSelData(m_kind));
    ShowSubPanel(m_part->m_kind);
  });
  ShowSubPanel(part->m_kind);
}

void CCmdSystemSetPanel::ShowSubPanel(int kind) {
  const std::pair<int, CCmdEditorPanel*> subPanels[] = {
      {SYSSET_STREAMS, m_streams},     {SYSSET_NAV_TIMER, m_timer}, {SYSSET_REGISTER_MODE, m_registerMode},
      {SYSSET_KARAOKE, m_karaoke},     {SYSSET_HIGHLIGHT, m_highlight},
  };
  for (const auto& [subKind, sub] : subPanels) sub->hide();
  for (const auto& [subKind, sub] : subPanels) {
    if (subKind != kind) continue;
    sub->show();
    sub->Fill();
  }
}

// Asks isHidden() rather than isVisible(): it reflects the sub-panel's own flag, so the answer is
// right even before the dialog itself is on screen.
CCmdEditorPanel* CCmdSystemSetPanel::GetShownSubPanel() const {
  for (CCmdEditorPanel* sub : std::initializer_list<CCmdEditorPanel*>{m_streams, m_timer, m_registerMode, m_karaoke, m_highlight})
    if (!sub->isHidden()) return sub;
  return nullptr;
}
