/*
 * Builds a dialog whose controls write straight into the public value members through signal
 * connections. Each control is given its start value before its signal is connected or through a
 * call that does not emit it, so the members change only when the user acts. The start values are
 * also copied to m_initial, against which the Changed methods compare. Cancel does not restore the
 * members, so the owner must read them only after OK.
 */
#include "DvdGui/structure/PgcCellAttributesDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

#include "DVD/commands/CommandGroup.h"
#include "DVD/tree/Pgc.h"
#include "DvdGui/common/ComboBoxes.h"

namespace {

// Returns the widget with its own type, so that it can be created, named and placed in one
// expression.
template <typename T>
T* Named(T* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

}  // namespace

// Covers each value a byte can hold (0, 255 and 1 to 254), so a stored still time has an entry to
// select. The list is cleared first, so a combo can be filled again. The PGC extras dialog uses it
// too.
void CPgcCellAttributesDlg::FillStillTimes(QComboBox* combo, std::uint8_t value) {
  combo->clear();
  combo->addItem("no still", 0);
  combo->addItem("infinity", kInfiniteStill);
  char text[32];
  for (int seconds = 1; seconds < kInfiniteStill; ++seconds) {
    std::snprintf(text, sizeof text, "%d seconds", seconds);
    combo->addItem(text, seconds);
  }
  SelectComboByData(combo, value);
}

CPgcCellAttributesDlg::CPgcCellAttributesDlg(const CCommandGroup* cellCommands, std::uint8_t commandNumber,
                                             std::uint8_t stillTime, std::uint8_t restricted, std::uint8_t seamless,
                                             QWidget* parent)
    : QDialog(parent),
      m_commandNumber(commandNumber),
      m_stillTime(stillTime),
      m_restricted(restricted),
      m_seamless(seamless),
      m_initial{commandNumber, stillTime, restricted, seamless} {
  setWindowTitle("PGC Block Attributes");
  setObjectName("PGC Block Attributes");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  grid->addWidget(Named(new QLabel("Command #", this), kCommandLabel), 0, 0);
  auto* command = Named(new QComboBox(this), kCommandCombo);
  command->addItem("no command", 0);
  const std::uint32_t count = cellCommands ? cellCommands->GetCount() : 0;
  // Numbers start at 1 because 0 stands for no command, and stop at 255 because the choice is kept
  // in one byte: 300 cell commands give the entries 1 to 255.
  for (std::uint32_t n = 1; n <= count && n <= 255; ++n) command->addItem(QString::number(n), static_cast<int>(n));
  // A number beyond the cell commands shows "no command" but stays unless the user picks an entry.
  SelectComboByData(command, commandNumber);
  grid->addWidget(command, 0, 1);
  grid->addWidget(Named(new QLabel("Still time", this), kStillLabel), 1, 0);
  auto* still = Named(new QComboBox(this), kStillCombo);
  FillStillTimes(still, stillTime);
  grid->addWidget(still, 1, 1);
  auto* seamlessBox = Named(new QCheckBox("Seamless playback", this), kSeamlessCheck);
  seamlessBox->setChecked(seamless != 0);
  layout->addWidget(seamlessBox);
  auto* restrictedBox = Named(new QCheckBox("Restricted", this), kRestrictedCheck);
  restrictedBox->setChecked(restricted != 0);
  layout->addWidget(restrictedBox);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The activated signal comes only from a choice by the user, not from a selection made in code.
  // That is what keeps a stored number 9 when there are only 4 cell commands.
  QObject::connect(command, &QComboBox::activated, this,
                   [this, command] { m_commandNumber = static_cast<std::uint8_t>(GetComboSelData(command)); });
  QObject::connect(still, &QComboBox::activated, this,
                   [this, still] { m_stillTime = static_cast<std::uint8_t>(GetComboSelData(still)); });
  // Connected after setChecked, so showing the start value does not write it back.
  QObject::connect(seamlessBox, &QCheckBox::toggled, this, [this](bool on) { m_seamless = on ? 1 : 0; });
  QObject::connect(restrictedBox, &QCheckBox::toggled, this, [this](bool on) { m_restricted = on ? 1 : 0; });
  setFixedSize(sizeHint());
}
