#pragma once
// The modal "Save menu buttons" dialog: draws the buttons of one display-mode group of a button set
// into a bitmap of the picture's size (a background colour, the buttons filled in their colour with
// square or rounded corners, one default button in a colour of its own) and writes it as a .bmp
// file. The look is kept in the "LAYOUT_EXPORT" settings. The model is never changed.
#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>

#include "Shared/DynArray.h"

class CColorPickButton;
class CMenuButton;
class QCheckBox;
class QLabel;
class QSpinBox;

class CBtnExpDlg : public QDialog {
public:
  enum : int {
    kBackgroundId = 16141,
    kGroupId = 16142,
    kButtonColorId = 16144,
    kRadiusId = 16145,
    kRoundedId = 16146,
    kDefaultColorId = 16148,
    kDefaultButtonId = 16149,
    kDefaultIdId = 16150,
  };
  static constexpr const char* kSection = "LAYOUT_EXPORT";

  // group: the group shown first (from 0).
  CBtnExpDlg(const std::string& path, int group, const COwningArray<CMenuButton>& buttons, int width, int height,
             QWidget* parent);

  // The picture as the settings in the dialog draw it.
  QImage DrawButtons() const;

  QSpinBox* GetGroup() const { return m_group; }
  QCheckBox* GetRounded() const { return m_rounded; }
  QSpinBox* GetRadius() const { return m_radius; }
  QCheckBox* GetDefaultButton() const { return m_defaultButton; }
  QSpinBox* GetDefaultId() const { return m_defaultId; }
  CColorPickButton* GetBackground() const { return m_background; }
  CColorPickButton* GetButtonColor() const { return m_buttonColor; }
  CColorPickButton* GetDefaultColor() const { return m_defaultColor; }

  // Writes the settings, then the bitmap; stays open when the file cannot be written.
  void accept() override;

private:
  void UpdateEnabled();

  std::string m_path;
  const COwningArray<CMenuButton>& m_buttons;
  int m_width;
  int m_height;
  CColorPickButton* m_background;
  CColorPickButton* m_buttonColor;
  CColorPickButton* m_defaultColor;
  QSpinBox* m_group;
  QCheckBox* m_rounded;
  QSpinBox* m_radius;
  QLabel* m_pixels;
  QCheckBox* m_defaultButton;
  QSpinBox* m_defaultId;
  QLabel* m_idLabel;
};
