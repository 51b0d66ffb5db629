/*
 * Implements the cells and state bits of one row; the tree links and subtree counts are left alone
 * here. Column access goes through a bounds check that yields null, which each caller turns into
 * its own answer for a missing cell. Check and lock states are each held as a pair of bits in
 * m_state, and their setters go through ModifyState so that both bits of a pair change together.
 */
#include "controls/TreeListItem.h"

// A negative count becomes 0; cast directly to size_t it would ask for an enormous vector.
CTreeListItem::CTreeListItem(int cells) : m_cells(cells > 0 ? static_cast<std::size_t>(cells) : 0) {}

CTreeListItem::~CTreeListItem() = default;

// The range is checked before the cast, since a negative column would turn into a huge index. The
// pointer refers into m_cells and is good only while that vector is not resized.
CTreeListCell* CTreeListItem::Cell(int column) {
  if (column < 0 || column >= GetCellCount()) return nullptr;
  return &m_cells[static_cast<std::size_t>(column)];
}

const CTreeListCell* CTreeListItem::GetCell(int column) const {
  if (column < 0 || column >= GetCellCount()) return nullptr;
  return &m_cells[static_cast<std::size_t>(column)];
}

// The pointer belongs to the cell's string, so a later SetText on the same cell can invalidate it.
const char* CTreeListItem::GetText(int column) const {
  const CTreeListCell* cell = GetCell(column);
  return cell ? cell->text.c_str() : nullptr;
}

int CTreeListItem::SetText(const std::string& text, int column) {
  CTreeListCell* cell = Cell(column);
  if (!cell) return 0;
  cell->text = text;
  return 1;
}

namespace {
// Sets one colour of one cell, or of every cell for column -1; answers the previous colour
// (of cell 0 for -1), kNoColor when there is no such cell.
ColorRef SetCellColor(std::vector<CTreeListCell>& cells, ColorRef CTreeListCell::*field, ColorRef color, int column) {
  if (column == -1) {
    if (cells.empty()) return kNoColor;
    // Only cell 0's colour is reported, so putting it back with column -1 does not restore cells
    // that had different colours.
    ColorRef previous = cells[0].*field;
    for (CTreeListCell& cell : cells) cell.*field = color;
    return previous;
  }
  if (column < 0 || column >= static_cast<int>(cells.size())) return kNoColor;
  ColorRef previous = cells[static_cast<std::size_t>(column)].*field;
  cells[static_cast<std::size_t>(column)].*field = color;
  return previous;
}
}  // namespace

ColorRef CTreeListItem::SetTextColor(ColorRef color, int column) {
  return SetCellColor(m_cells, &CTreeListCell::textColor, color, column);
}
ColorRef CTreeListItem::SetBkColor(ColorRef color, int column) {
  return SetCellColor(m_cells, &CTreeListCell::backColor, color, column);
}
ColorRef CTreeListItem::GetTextColor(int column) const {
  const CTreeListCell* cell = GetCell(column);
  return cell ? cell->textColor : kNoColor;
}
ColorRef CTreeListItem::GetBkColor(int column) const {
  const CTreeListCell* cell = GetCell(column);
  return cell ? cell->backColor : kNoColor;
}
bool CTreeListItem::ClearTextColor(int column) {
  // The cell is checked first because SetTextColor answers kNoColor both for a missing cell and
  // for one without its own colour. Column -1 succeeds even on an item with no cells.
  if (column != -1 && !GetCell(column)) return false;
  SetTextColor(kNoColor, column);
  return true;
}
bool CTreeListItem::ClearBkColor(int column) {
  if (column != -1 && !GetCell(column)) return false;
  SetBkColor(kNoColor, column);
  return true;
}
// False means either an own colour or no such cell.
bool CTreeListItem::IsTextColorDefault(int column) const {
  const CTreeListCell* cell = GetCell(column);
  return cell && cell->textColor == kNoColor;
}
bool CTreeListItem::IsBkColorDefault(int column) const {
  const CTreeListCell* cell = GetCell(column);
  return cell && cell->backColor == kNoColor;
}

bool CTreeListItem::SetTip(const std::string& text, int column) {
  if (column == -1) {
    for (CTreeListCell& cell : m_cells) cell.tip = text;
    return true;
  }
  CTreeListCell* cell = Cell(column);
  if (!cell) return false;
  cell->tip = text;
  return true;
}
std::string CTreeListItem::GetTip(int column) const {
  const CTreeListCell* cell = GetCell(column);
  return cell ? cell->tip : std::string();
}
bool CTreeListItem::HasTip(int column) const {
  const CTreeListCell* cell = GetCell(column);
  return cell && !cell->tip.empty();
}

// Both masks are widened before use, and a bit in both ends up cleared because the removal comes
// last. From 0, adding TLIS_EXPANDED gives 0x6; removing TLIS_EXPANDED then leaves 0x4, so the
// item still counts as expanded once, while removing TLIS_EXPANDEDONCE would give 0.
std::uint32_t CTreeListItem::ModifyState(std::uint32_t add, std::uint32_t remove) {
  if (add & TLIS_EXPANDED) add |= TLIS_EXPANDEDONCE;
  if (remove & TLIS_EXPANDEDONCE) remove |= TLIS_EXPANDED;
  m_state = (m_state | add) & ~remove;
  return ~remove;
}

void CTreeListItem::GetImages(int& normal, int& expanded, int& selected, int& selectedExpanded) const {
  normal = m_images[0];
  expanded = m_images[1];
  selected = m_images[2];
  selectedExpanded = m_images[3];
}
void CTreeListItem::SetImages(int normal, int expanded, int selected, int selectedExpanded) {
  m_images[0] = normal;
  m_images[1] = expanded;
  m_images[2] = selected;
  m_images[3] = selectedExpanded;
}
void CTreeListItem::ShowImage(bool show) {
  if (show)
    m_state |= TLIS_SHOWIMAGE;
  else
    m_state &= ~std::uint32_t{TLIS_SHOWIMAGE};
}

int CTreeListItem::GetCheck() const {
  // The pair must be tested first: partly checked also has TLIS_CHECKED set and would otherwise
  // read as 1.
  if ((m_state & (TLIS_CHECKED | TLIS_UNCHECKED)) == (TLIS_CHECKED | TLIS_UNCHECKED)) return 2;
  return (m_state & TLIS_CHECKED) ? 1 : 0;
}
// Sets one bit and clears the other, so this also ends the partly checked state. That state is
// reached by adding both bits through ModifyState.
void CTreeListItem::SetCheck(bool on) {
  on ? ModifyState(TLIS_CHECKED, TLIS_UNCHECKED) : ModifyState(TLIS_UNCHECKED, TLIS_CHECKED);
}
int CTreeListItem::GetLock() const {
  if ((m_state & (TLIS_LOCKED | TLIS_UNLOCKED)) == (TLIS_LOCKED | TLIS_UNLOCKED)) return 2;
  return (m_state & TLIS_LOCKED) ? 1 : 0;
}
// Works on its bit pair as SetCheck does.
void CTreeListItem::SetLock(bool on) {
  on ? ModifyState(TLIS_LOCKED, TLIS_UNLOCKED) : ModifyState(TLIS_UNLOCKED, TLIS_LOCKED);
}
