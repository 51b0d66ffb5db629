/*
 * Lets the user pick one title from a combo box and tick whether the PGC becomes its entry. The
 * results are stored only in accept, so after Cancel the title is still -1 and the flag false.
 */
#include "DvdGui/structure/TitleSelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/common/WindowBuilding.h"
#include "Shared/StringHelpers.h"

CTitleSelDlg::CTitleSelDlg(std::uint32_t titleCount, int initial, QWidget* parent)
    : QDialog(parent), m_count(titleCount) {
  setWindowTitle("Select title");
  setObjectName("Select title");
  auto* layout = new QVBoxLayout(this);
  m_list = new QComboBox(this);
  m_list->setObjectName(QString::number(kListId));
  layout->addWidget(m_list);
  m_entry = new QCheckBox("set PGC as entry for this title", this);
  m_entry->setObjectName(QString::number(kEntryBoxId));
  layout->addWidget(m_entry);
  auto* bottom = new QHBoxLayout;
  layout->addLayout(bottom);
  AddOkCancelButtons(this, bottom);
  // The text counts from 1 and the item data from 0: "Title 1" carries index 0, which is what
  // GetTitle returns.
  for (std::uint32_t i = 0; i < titleCount; ++i)
    m_list->addItem(QString::fromStdString(FormatText("Title %u", i + 1)), static_cast<int>(i));
  SelectComboByData(m_list, initial);
}

void CTitleSelDlg::accept() {
  m_title = GetComboSelData(m_list);
  // The range check comes first, so a ticked box without a valid title does not count.
  m_isEntry = m_title >= 0 && static_cast<std::uint32_t>(m_title) < m_count && m_entry->isChecked();
  QDialog::accept();
}
