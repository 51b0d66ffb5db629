#pragma once
// A button drawn only from images of one sheet: normal, hot, pressed and disabled. Equal indexes
// for pressed and normal give no press feedback.
#include <QAbstractButton>
#include <QImage>
#include <cstdint>
#include <vector>

class CImageButton : public QAbstractButton {
public:
  explicit CImageButton(QWidget* parent = nullptr);

  // Cuts the sheet into cells of cellWidth (maskColour 0xRRGGBB transparent) and keeps the four
  // indexes; false when the sheet has no such cells.
  bool SetImages(const QImage& sheet, int cellWidth, std::uint32_t maskColour, int normal, int hot, int pressed,
                 int disabled);
  // One image's size.
  void SizeToContent();
  // The index drawn now.
  int CurrentImage() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<QPixmap> m_images;
  int m_indexes[4] = {0, 0, 0, 0};
};
