#pragma once
// The pictures the tree-list control and its header draw: check and lock boxes, default item
// images, header editor marks and column images, and the tiled backgrounds. Each strip is drawn here
// at its fixed cell size on a mask colour (magenta, or white for the item images).
#include <QImage>

namespace treelistimages {
inline constexpr QRgb kMagenta = 0xFFFF00FF;
inline constexpr QRgb kWhite = 0xFFFFFFFF;

QImage CheckBoxes();    // 3 cells of 16 x 16: off, on, partly (mask magenta)
QImage LockBoxes();     // 3 cells of 8 x 16: open, locked, partly (mask magenta)
QImage ItemImages();    // 4 cells of 16 x 16: normal, expanded, selected, selected expanded (mask white)
QImage EditorMarks();   // 5 cells of 8 x 16 (mask magenta)
QImage ColumnImages();  // 4 cells of 16 x 16 (mask magenta)
QImage Background(bool enabled);  // a 32 x 32 tile
}  // namespace treelistimages
