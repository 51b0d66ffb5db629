#pragma once
// The detail view shown when the disc tree's selection has no view of its own (nothing selected,
// the disc, a title...): a picture with the slogan directly above it.
#include <QImage>

#include "controls/CustomDrawCtrl.h"

class CStartPane : public CCustomDrawCtrl {
public:
  static constexpr int kControlId = 1148;
  static constexpr const char* kSlogan = "Every disc\nedited your way.";
  static constexpr int kPictureWidth = 204;
  static constexpr int kPictureHeight = 126;

  CStartPane();

  void Initialize() override;
  void Render() override;
  void DrawBackground() override;
  // Where the picture's top-left corner goes for the current size: centred, 25 pixels below the
  // vertical centre position.
  QPoint PicturePosition() const;

private:
  QImage m_picture;
};
