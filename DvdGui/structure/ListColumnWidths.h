#pragma once
// The column widths of the structure views' lists, kept in "Settings": a width the user dragged
// comes back as it was; a column whose width was never saved opens as wide as its caption and its
// rows, never narrower than its default, so that nothing in it is cut at first open.
#include <string>

class CTreeListCtrl;

// Sets the saved width, or the default when none was saved (at least the minimum).
void RestoreColumnWidth(CTreeListCtrl& list, int column, const std::string& setting, int defaultWidth, int minimum);
// After the rows were filled: a column without a saved width fits its caption and rows, those inside
// collapsed rows too (at least its default, never narrower than it was). A saved width is left alone.
void FitUnsavedColumnWidth(CTreeListCtrl& list, int column, const std::string& setting, int defaultWidth, int minimum);
