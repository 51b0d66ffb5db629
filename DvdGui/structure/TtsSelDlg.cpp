/*
 * Fills the two-list dialog with a disc's title sets and the title count of each; selection and
 * results are left to the base class.
 */
#include "DvdGui/structure/TtsSelDlg.h"

#include "DVD/tree/Dvd.h"

namespace {

const CTwoListSelDlg::Texts kTexts = {"", "Video Title Sets", "VTS Titles", "VTS %d", "Title %d",
                                      "Tts Sel Dlg", 17032, 17033, 17035};

std::vector<std::uint16_t> TitleCounts(const CDvd* disc) {
  std::vector<std::uint16_t> counts;
  // The disc is tested before each use, so a null disc gives no counts and an empty left list.
  for (std::uint32_t i = 0; disc && i < disc->GetVtsCount(); ++i)
    counts.push_back(static_cast<std::uint16_t>(disc->GetVts(i)->GetTitles().GetCount()));
  return counts;
}

}  // namespace

CTtsSelDlg::CTtsSelDlg(bool multiple, const CDvd* disc, std::optional<std::pair<std::uint16_t, std::uint16_t>> initial,
                       QWidget* parent)
    : CTwoListSelDlg(kTexts, multiple, TitleCounts(disc), initial, parent) {}
