/*
 * Turns the format word into text flags and keeps a column's width within its limits. Where
 * opposing bits are both set the first one tested wins, and without a horizontal bit captions are
 * centred while cells get no horizontal flag. A divider drag runs BeginResize, TrackResize for the
 * moves, then EndResize.
 */
#include "controls/TreeListColumn.h"

#include "controls/DrawText.h"

std::uint32_t CTreeListColumn::GetTextFormat() const {
  std::uint32_t f = textformat::kSingleLine;
  if (m_format & TLCF_CELLRIGHT)
    f |= textformat::kRight;
  else if (m_format & TLCF_CELLCENTER)
    f |= textformat::kCenter;
  if (m_format & TLCF_CELLTOP)
    f |= textformat::kTop;
  else if (m_format & TLCF_CELLBOTTOM)
    f |= textformat::kBottom;
  else
    f |= textformat::kVCenter;
  if (m_format & TLCF_CELLELLIPSIS) f |= textformat::kWordEllipsis;
  return f;
}

std::uint32_t CTreeListColumn::GetCaptionFormat() const {
  std::uint32_t f = textformat::kSingleLine;
  if (m_format & TLCF_CAPTIONLEFT)
    f |= textformat::kLeft;
  else if (m_format & TLCF_CAPTIONRIGHT)
    f |= textformat::kRight;
  else
    f |= textformat::kCenter;
  if (m_format & TLCF_CAPTIONTOP)
    f |= textformat::kTop;
  else if (m_format & TLCF_CAPTIONBOTTOM)
    f |= textformat::kBottom;
  else
    f |= textformat::kVCenter;
  if (m_format & TLCF_CAPTIONELLIPSIS) f |= textformat::kWordEllipsis;
  return f;
}

void CTreeListColumn::SetWidths(int width, int minimum, int maximum) {
  if (minimum < 0) minimum = 0;
  if (maximum < 0) maximum = 0;
  if (width < minimum) width = minimum;
  // A maximum of 0 means no upper limit. The call (10, 20, 15) ends with 20 for all three: the
  // width rises to the minimum and then the maximum does.
  if (maximum != 0) {
    if (maximum < minimum) maximum = minimum;
    if (width > maximum) width = maximum;
  }
  m_width = width;
  m_minWidth = minimum;
  m_maxWidth = maximum;
}

void CTreeListColumn::BeginResize(int position) {
  m_resizeStartWidth = m_width;
  m_resizeStartPosition = position;
}

int CTreeListColumn::TrackResize(int position) {
  // Measured from the start of the drag rather than the last move, so limiting does not
  // accumulate: width 30 grabbed at 100 gives 80 at 150.
  int width = m_resizeStartWidth + position - m_resizeStartPosition;
  if (width < m_minWidth) width = m_minWidth;
  m_width = (m_maxWidth != 0 && width > m_maxWidth) ? m_maxWidth : width;
  return width;
}

int CTreeListColumn::EndResize(int position) {
  TrackResize(position);
  m_resizeStartWidth = 0;
  m_resizeStartPosition = 0;
  return m_width;
}
