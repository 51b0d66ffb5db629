/*
 * Counts the programs of each PGC in a title set and hands those counts, with fixed captions, to
 * the base dialog, whose two lists then show PGCs and their programs.
 */
#include "DvdGui/structure/PrgsSelDlg.h"

#include "DVD/tree/PgcList.h"
#include "DVD/tree/VisitNode.h"

namespace {

const CTwoListSelDlg::Texts kTexts = {"Select Program ", "Program Chains", "Programs", "PGC %d", "Program %d",
                                      "Prgs Sel Dlg", 17034, 17036, 17039};

// Entry i belongs to PGC i, so the order must stay that of the PGC list. A node that yields no
// CVts gives an empty vector.
std::vector<std::uint16_t> ProgramCounts(const CDvdNode* titleSet) {
  std::vector<std::uint16_t> counts;
  const CVts* vts = NodeOfClass<CVts>(titleSet);
  const CPgcList* pgcs = vts ? &vts->GetPgcs() : nullptr;
  for (std::uint32_t i = 0; pgcs && i < pgcs->GetCount(); ++i)
    counts.push_back(static_cast<std::uint16_t>(pgcs->GetPgc(i)->GetProgramCount()));
  return counts;
}

}  // namespace

CPrgsSelDlg::CPrgsSelDlg(bool multiple, const CDvdNode* titleSet,
                         std::optional<std::pair<std::uint16_t, std::uint16_t>> initial, QWidget* parent)
    : CTwoListSelDlg(kTexts, multiple, ProgramCounts(titleSet), initial, parent) {}
