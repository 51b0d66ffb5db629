#pragma once
// The title-set dialog: a title set of the disc on the left, one of its titles (or several) on the
// right.
#include <optional>
#include <utility>

#include "DvdGui/structure/TwoListSelDlg.h"

class CDvd;

class CTtsSelDlg : public CTwoListSelDlg {
public:
  // initial: (title-set index, title index).
  CTtsSelDlg(bool multiple, const CDvd* disc, std::optional<std::pair<std::uint16_t, std::uint16_t>> initial,
             QWidget* parent);

  std::uint16_t GetTitleSet() const { return GetLeft(); }
  const CDynArray<std::uint16_t>& GetTitles() const { return GetSelected(); }
};
