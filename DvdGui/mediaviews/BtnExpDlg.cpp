/*
 * Paints the rectangles of a button set into an image, in colours and a corner shape chosen by the
 * user, and saves it as a bitmap. The constructor fills the controls from the stored settings, and
 * UpdateEnabled keeps the dependent controls in step with the two check boxes. On Save, accept
 * stores the settings, lets DrawButtons paint from the current state of the controls and copies
 * the pixels into the buffer that the file writer takes. The button set is held by reference, so
 * it must outlive the dialog.
 */
#include "DvdGui/mediaviews/BtnExpDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "DVD/vob/button.h"
#include "Shared/BmpFile.h"
#include "controls/ColorPickButton.h"
#include "controls/MessageBox.h"
#include "platform/qt/Profile.h"

namespace {

// Colours are kept as 0x00BBGGRR values.
QColor FromColorRef(int value) {
  // Red is the lowest byte: 16711680 is 0xFF0000, which gives red 0, green 0 and blue 255.
  const auto v = static_cast<std::uint32_t>(value);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// The inverse of FromColorRef, with alpha dropped: red 255, green 128 and blue 0 give 255 + 128 *
// 256 = 33023.
int ToColorRef(const QColor& colour) {
  return static_cast<int>(static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
                          (static_cast<std::uint32_t>(colour.blue()) << 16));
}

constexpr int kDefaultBackground = 65280;       // green
constexpr int kDefaultButtonColor = 255;        // red
constexpr int kDefaultDefaultColor = 16711680;  // blue

CColorPickButton* MakeColorButton(int id, int value, QWidget* parent) {
  auto* button = new CColorPickButton(parent);
  button->setObjectName(QString::number(id));
  button->m_colour = FromColorRef(value);
  // The button is both sender and context, so the connection ends with it and the captured pointer
  // is not used after that.
  QObject::connect(button, &QPushButton::clicked, button, [button] { button->OnClicked(); });
  // The three swatches alike, whatever column of the layout they stand in.
  button->setFixedSize(button->sizeHint());
  return button;
}

}  // namespace

CBtnExpDlg::CBtnExpDlg(const std::string& path, int group, const COwningArray<CMenuButton>& buttons, int width,
                       int height, QWidget* parent)
    : QDialog(parent), m_path(path), m_buttons(buttons), m_width(width), m_height(height) {
  setObjectName("Save menu buttons");
  setWindowTitle("Save menu buttons");
  const int count = static_cast<int>(buttons.GetCount());
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  // The default colour counts until accept has stored a value under the same key.
  m_background = MakeColorButton(kBackgroundId, platform::GetProfileInt(kSection, "BK_COLOR", kDefaultBackground), this);
  top->addWidget(m_background);
  top->addWidget(new QLabel("background color", this));
  top->addStretch();
  top->addWidget(new QLabel("Group", this));
  m_group = new QSpinBox(this);
  m_group->setObjectName(QString::number(kGroupId));
  m_group->setToolTip("Select group of buttons to save.");
  // Only groups every button has: from 1 to the group count of the first button.
  const int groups = count > 0 ? buttons[0]->GetGroupCount() : 1;
  // An empty set gives the range 1 to 1, and the box is disabled below.
  m_group->setRange(1, groups);
  // A typed number outside the range becomes the nearest limit instead of going back to the
  // previous value.
  m_group->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  // The parameter counts from 0 and the box from 1. With three groups, 1 shows as 2, and 3 (one
  // past the last group) gives 4, which is cut to 3.
  m_group->setValue(std::clamp(group + 1, 1, groups));
  m_group->setEnabled(count > 0);
  top->addWidget(m_group);
  layout->addLayout(top);

  auto* box = new QGroupBox("Buttons", this);
  auto* grid = new QGridLayout(box);
  m_buttonColor = MakeColorButton(kButtonColorId, platform::GetProfileInt(kSection, "BTN_COLOR", kDefaultButtonColor), box);
  grid->addWidget(m_buttonColor, 0, 0);
  grid->addWidget(new QLabel("color", box), 0, 1);
  m_rounded = new QCheckBox("rounded", box);
  m_rounded->setObjectName(QString::number(kRoundedId));
  m_rounded->setChecked(platform::GetProfileInt(kSection, "ROUNDED", 0) != 0);
  m_radius = new QSpinBox(box);
  m_radius->setObjectName(QString::number(kRadiusId));
  m_radius->setRange(0, 50);
  // The range is set first, so a stored radius outside 0 to 50 is brought to the nearer limit.
  m_radius->setValue(platform::GetProfileInt(kSection, "RADIUS", 0));
  m_pixels = new QLabel("pixels", box);
  grid->addWidget(m_rounded, 1, 0);
  grid->addWidget(m_radius, 1, 1);
  grid->addWidget(m_pixels, 1, 2);
  m_defaultButton = new QCheckBox("default button", box);
  m_defaultButton->setObjectName(QString::number(kDefaultButtonId));
  m_defaultButton->setEnabled(count > 0);
  m_idLabel = new QLabel("ID", box);
  m_defaultId = new QSpinBox(box);
  m_defaultId->setObjectName(QString::number(kDefaultIdId));
  // The upper limit is at least 1, so the range stays valid for an empty set.
  m_defaultId->setRange(1, std::max(1, count));
  m_defaultId->setValue(1);
  m_defaultColor =
      MakeColorButton(kDefaultColorId, platform::GetProfileInt(kSection, "DEF_BTN_COLOR", kDefaultDefaultColor), box);
  grid->addWidget(m_defaultButton, 2, 0);
  grid->addWidget(m_idLabel, 2, 1);
  grid->addWidget(m_defaultId, 2, 2);
  grid->addWidget(m_defaultColor, 2, 3);
  layout->addWidget(box);
  connect(m_rounded, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  connect(m_defaultButton, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  // The stored state was set before the signals were connected, so the first update has to be made
  // by hand.
  UpdateEnabled();

  auto* buttonBox = new QDialogButtonBox(this);
  QPushButton* save = buttonBox->addButton("&Save", QDialogButtonBox::AcceptRole);
  save->setToolTip("Save nondeleted buttons from selected group as bitmap image.");
  buttonBox->addButton(QDialogButtonBox::Cancel)->setToolTip("Cancel.");
  connect(buttonBox, &QDialogButtonBox::accepted, this, &CBtnExpDlg::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &CBtnExpDlg::reject);
  layout->addWidget(buttonBox);
}

void CBtnExpDlg::UpdateEnabled() {
  const bool rounded = m_rounded->isChecked();
  m_radius->setEnabled(rounded);
  m_pixels->setEnabled(rounded);
  // With an empty set the check box itself is disabled, and the ID and colour controls then stay
  // disabled too.
  const bool withDefault = m_defaultButton->isEnabled() && m_defaultButton->isChecked();
  m_defaultId->setEnabled(withDefault);
  m_defaultColor->setEnabled(withDefault);
  m_idLabel->setEnabled(withDefault);
}

QImage CBtnExpDlg::DrawButtons() const {
  // A QImage without width or height is null and cannot be painted on, so each side is at least
  // one pixel.
  QImage image(std::max(1, m_width), std::max(1, m_height), QImage::Format_RGB32);
  image.fill(m_background->m_colour);
  // The box counts from 1 and the set from 0: ID 3 is index 2. The value -1 matches no index, so
  // without a default button they share one colour.
  const int defaultIndex = m_defaultButton->isChecked() ? m_defaultId->value() - 1 : -1;
  const bool rounded = m_rounded->isChecked();
  const int radius = m_radius->value();
  QPainter painter(&image);
  // Without this the painter would add an outline, and rounded buttons would come out larger than
  // their rectangles.
  painter.setPen(Qt::NoPen);
  for (std::uint32_t i = 0; i < m_buttons.GetCount(); ++i) {
    const CMenuButton& button = *m_buttons[i];
    // A removed button stays in the set as a 1 by 1 placeholder in its first group.
    const CButtonGroup& first = button.GetGroup(0);
    // The test looks at the first group even when another one is drawn. If the default button is
    // skipped here, nothing is painted in the default colour.
    if (first.x2 - first.x1 <= 1 || first.y2 - first.y1 <= 1) continue;
    // A group the button does not have would read another group's rectangle: the last one stands in.
    const int g = std::clamp(m_group->value() - 1, 0, button.GetGroupCount() - 1);
    const CButtonGroup& r = button.GetGroup(g);
    painter.setBrush(static_cast<int>(i) == defaultIndex ? m_defaultColor->m_colour : m_buttonColor->m_colour);
    // The right and bottom edges are outside the filled area.
    const QRect rect(QPoint(r.x1, r.y1), QPoint(r.x2 - 1, r.y2 - 1));
    // The value is halved for each corner: 20 gives a horizontal and vertical radius of 10. A
    // radius of 0 draws square corners even with the box checked.
    if (rounded && radius > 0)
      painter.drawRoundedRect(rect, radius / 2.0, radius / 2.0);
    else
      painter.fillRect(rect, painter.brush());
  }
  return image;
}

void CBtnExpDlg::accept() {
  // The settings are stored before the file is written, so they are kept even if saving fails.
  platform::WriteProfileInt(kSection, "BK_COLOR", ToColorRef(m_background->m_colour));
  platform::WriteProfileInt(kSection, "BTN_COLOR", ToColorRef(m_buttonColor->m_colour));
  platform::WriteProfileInt(kSection, "ROUNDED", m_rounded->isChecked() ? 1 : 0);
  platform::WriteProfileInt(kSection, "RADIUS", m_radius->value());
  platform::WriteProfileInt(kSection, "DEF_BTN_COLOR", ToColorRef(m_defaultColor->m_colour));
  const QImage image = DrawButtons();
  CRgbImage rgb(static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // Rows follow each other without padding, three bytes per pixel: at width 720, pixel x = 5,
      // y = 2 starts at (2 * 720 + 5) * 3 = 4335.
      std::uint8_t* out = rgb.pixels.data() + (std::size_t(y) * rgb.width + std::size_t(x)) * 3;
      out[0] = static_cast<std::uint8_t>(qRed(pixel));
      out[1] = static_cast<std::uint8_t>(qGreen(pixel));
      out[2] = static_cast<std::uint8_t>(qBlue(pixel));
    }
  std::string error;
  if (!SaveBitmapAsBmp(rgb, m_path, &error)) {
    // The writer may fail without giving a text, and the general message then stands in.
    CMessageBox::Show(error.empty() ? std::string(kBmpCantOpenFile) : error);
    return;
  }
  QDialog::accept();
}
