#pragma once
// "Select Program ": a PGC of a title set's title domain on the left, one of its programs (or
// several) on the right.
#include <optional>
#include <utility>

#include "DvdGui/structure/TwoListSelDlg.h"

class CDvdNode;

class CPrgsSelDlg : public CTwoListSelDlg {
public:
  // titleSet: the title set whose title PGCs are listed. initial: (PGC index, program index).
  CPrgsSelDlg(bool multiple, const CDvdNode* titleSet, std::optional<std::pair<std::uint16_t, std::uint16_t>> initial,
              QWidget* parent);

  std::uint16_t GetPgc() const { return GetLeft(); }
  const CDynArray<std::uint16_t>& GetPrograms() const { return GetSelected(); }
};
