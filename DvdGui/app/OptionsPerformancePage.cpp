/*
 * Shows four switches that start from the stored options and flip booleans held by the page. Each
 * box works through the address of its boolean, so the getters return the current state without
 * asking the box. Nothing here goes back to the options.
 */
#include "DvdGui/app/OptionsPerformancePage.h"

#include "DvdGui/app/OptionsPageParts.h"
#include "DvdGui/common/Options.h"
#include "controls/SkinCheckBox.h"

namespace {

// Control ids of the check boxes, in the order of m_checks.
constexpr int kCheckIds[4] = {1050, 1051, 1056, 1067};

}  // namespace

COptionsPerformancePage::COptionsPerformancePage(QWidget* parent) : QWidget(parent) {
  // The booleans must be set before the boxes are made, because AddFlipCheck reads them for the
  // first check mark.
  const COptionValues stored = LoadOptions();
  m_highlightErrors = stored.highlightNavErrors;
  m_showSizes = stored.showTreeSizes;
  m_showGotoPgc = stored.showGotoPgc;
  m_showPgcsUsingBlocks = stored.showPgcsUsingBlocks;
  setWindowTitle(kCaption);
  setMinimumSize(options_page::kPageWidth, options_page::kPageHeight);
  resize(options_page::kPageWidth, options_page::kPageHeight);
  using options_page::Place;

  options_page::AddGroup(this, "Dvd Tree", Place(8, 8, 424, 76));
  // The index used here has to match the position of the box's id in kCheckIds.
  m_checks[0] = options_page::AddFlipCheck(this, "Highlight DVD navigation errors", Place(16, 28, 300, 20),
                                           &m_highlightErrors);
  m_checks[1] = options_page::AddFlipCheck(this, "Show sizes", Place(16, 54, 300, 20), &m_showSizes);

  options_page::AddGroup(this, "Domain Content Preview", Place(8, 92, 424, 76));
  m_checks[2] = options_page::AddFlipCheck(this, "Create \"Goto PGC\" item in pop-up menu", Place(16, 112, 300, 20),
                                           &m_showGotoPgc);
  m_checks[3] = options_page::AddFlipCheck(this, "Show PGCs using blocks", Place(16, 138, 300, 20),
                                           &m_showPgcsUsingBlocks);
}

// Finds the box by the position of its id: 1056 is third, so it gives m_checks[2]. An unknown id
// gives null.
CSkinCheckBox* COptionsPerformancePage::GetCheckBox(int id) const {
  for (int i = 0; i < 4; ++i)
    if (kCheckIds[i] == id) return m_checks[i];
  return nullptr;
}
