#pragma once
// A strip of equally wide images addressed by index, drawn transparently or blended with the
// selection colour. Image lists are built from images drawn for the controls (TreeListImages.h) or
// by the panes from their own pictures.
#include <QImage>
#include <vector>

class QPainter;

class CImageList {
public:
  CImageList() = default;
  // Cells `cellWidth` wide and `height` high; pixels of `maskColor` in the added images turn transparent.
  CImageList(int cellWidth, int height);

  // Adds every cell of a strip (its width a multiple of the cell width); answers the first new index.
  int Add(const QImage& strip, QRgb maskColor);
  // Draws one image with its top-left at (x, y); blend25 lays a quarter of the highlight colour over it.
  // An index out of range draws nothing.
  void Draw(QPainter& painter, int index, int x, int y, bool blend25 = false) const;
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  int GetCellWidth() const { return m_cellWidth; }
  int GetHeight() const { return m_height; }

private:
  int m_cellWidth = 16;
  int m_height = 16;
  std::vector<QImage> m_images;
};
