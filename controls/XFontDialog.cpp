/*
 * Lets the user pick a face and a size and lays both over a copy of the starting description. The
 * constructor builds the widgets, fills the two lists, and only then connects their selection
 * signals. A new face updates the fixed-pitch label and the sample; a new size updates only the
 * sample. Rows of the face list index m_records directly, so the two must stay in the same order.
 */
#include "controls/XFontDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "controls/ColorFont.h"

namespace {

constexpr int kPointSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// A function-local static, created on first use and shared by all dialogs in the process.
CXFontDialog::FaceSource& FaceSourceInUse() {
  static CXFontDialog::FaceSource source;
  return source;
}

// Flags combine by removal, so asking for only symbol fonts while removing symbol fonts leaves no
// face at all.
bool Removed(const CFaceRecord& face, std::uint32_t flags) {
  if (flags == 0) return false;
  if (face.italic || face.weight > 500) return true;
  if ((flags & CXFontDialog::kOnlySymbolFonts) && !face.symbol) return true;
  if ((flags & CXFontDialog::kRemoveSymbolFonts) && face.symbol) return true;
  if ((flags & CXFontDialog::kOnlyFixedPitch) && !face.fixedPitch) return true;
  if ((flags & CXFontDialog::kOnlyVariablePitch) && face.fixedPitch) return true;
  return false;
}

}  // namespace

CXFontDialog::CXFontDialog(const LOGFONT* initial, std::uint32_t filterFlags, QWidget* parent)
    : QDialog(parent), m_flags(filterFlags) {
  if (initial) m_description = *initial;
  setWindowTitle("Font");

  auto* grid = new QGridLayout(this);
  auto* faceLabel = new QLabel("&Font:", this);
  auto* sizeLabel = new QLabel("&Size:", this);
  m_faces = new QListWidget(this);
  m_sizes = new QListWidget(this);
  m_sizes->setMaximumWidth(80);
  faceLabel->setBuddy(m_faces);
  sizeLabel->setBuddy(m_sizes);
  grid->addWidget(faceLabel, 0, 0);
  grid->addWidget(sizeLabel, 0, 1);
  grid->addWidget(m_faces, 1, 0);
  grid->addWidget(m_sizes, 1, 1);

  auto* sampleBox = new QGroupBox("Sample", this);
  auto* sampleLayout = new QVBoxLayout(sampleBox);
  m_sample = new QLabel("AaBbYyZz", sampleBox);
  m_sample->setAlignment(Qt::AlignCenter);
  m_sample->setMinimumHeight(60);
  sampleLayout->addWidget(m_sample);
  grid->addWidget(sampleBox, 2, 0);

  m_monospace = new QLabel("MONOSPACED", this);
  QPalette blue = m_monospace->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  m_monospace->setPalette(blue);
  m_monospace->hide();
  grid->addWidget(m_monospace, 3, 0);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
  grid->addWidget(buttons, 2, 1, 2, 1);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The size is selected by its rounded point value, so -16 pixels selects 12.
  int points = PointsFromHeight(m_description.height);
  for (int size : kPointSizes) {
    auto* item = new QListWidgetItem(QString::number(size), m_sizes);
    item->setData(Qt::UserRole, size);
    if (size == points) m_sizes->setCurrentItem(item);
  }
  // A size not on offer gets its own row in ascending order: -17 pixels is 12.75 points, rounds to
  // 13 and goes between 12 and 14. The item is made without a parent list because passing one
  // would append it at the end.
  if (!m_sizes->currentItem()) {
    auto* item = new QListWidgetItem(QString::number(points));
    item->setData(Qt::UserRole, points);
    int row = 0;
    while (row < m_sizes->count() && m_sizes->item(row)->data(Qt::UserRole).toInt() < points) ++row;
    m_sizes->insertItem(row, item);
    m_sizes->setCurrentItem(item);
  }
  // Filling comes before connecting, so selecting the first face does not trigger the handlers
  // halfway through. The explicit OnFaceChanged below then sets the label and sample once.
  FillFaces();
  connect(m_faces, &QListWidget::currentRowChanged, this, [this] { OnFaceChanged(); });
  connect(m_sizes, &QListWidget::currentRowChanged, this, [this] { UpdateSample(); });
  OnFaceChanged();
  resize(420, 360);
}

void CXFontDialog::FillFaces() {
  std::vector<CFaceRecord> faces = FaceSourceInUse() ? FaceSourceInUse()() : InstalledFaces();
  const QString initial = QString::fromUtf8(m_description.faceName);
  for (const CFaceRecord& face : faces) {
    if (Removed(face, m_flags)) continue;
    // The record and its row are added together, and only for faces that pass the filter. Sorting
    // the list widget would break the match.
    m_records.push_back(face);
    auto* item = new QListWidgetItem(QString::fromStdString(face.name), m_faces);
    if (!initial.isEmpty() && item->text().compare(initial, Qt::CaseInsensitive) == 0) m_faces->setCurrentItem(item);
  }
  // The starting face may be missing or filtered out; the first row then takes its place. An empty
  // list leaves no current item.
  if (!m_faces->currentItem() && m_faces->count() > 0) m_faces->setCurrentRow(0);
  if (m_faces->currentItem()) m_faces->scrollToItem(m_faces->currentItem(), QAbstractItemView::PositionAtTop);
}

void CXFontDialog::OnFaceChanged() {
  int row = m_faces->currentRow();
  // The row is -1 when the list is empty, which counts as not fixed pitch.
  bool fixed = row >= 0 && static_cast<std::size_t>(row) < m_records.size() && m_records[row].fixedPitch;
  m_monospace->setVisible(fixed);
  UpdateSample();
}

void CXFontDialog::UpdateSample() { m_sample->setFont(CColorFont::ToQFont(GetCurrentFont())); }

int CXFontDialog::DoModal() { return exec() == QDialog::Accepted ? kOk : kCancel; }

// Without a face selected, the starting face name stays. The height is rewritten from the selected
// size, so it comes back negative even if the starting height was positive or 0.
LOGFONT CXFontDialog::GetCurrentFont() const {
  LOGFONT chosen = m_description;
  if (QListWidgetItem* face = m_faces->currentItem()) CColorFont::SetFaceName(chosen, face->text().toStdString());
  if (QListWidgetItem* size = m_sizes->currentItem()) chosen.height = HeightFromPoints(size->data(Qt::UserRole).toInt());
  return chosen;
}

// Affects dialogs built afterwards; an existing one keeps the list it filled in its constructor.
// Returning the old source lets the caller put it back.
CXFontDialog::FaceSource CXFontDialog::SetFaceSource(FaceSource source) {
  FaceSource previous = std::move(FaceSourceInUse());
  FaceSourceInUse() = std::move(source);
  return previous;
}

std::vector<CFaceRecord> CXFontDialog::InstalledFaces() {
  std::vector<CFaceRecord> faces;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(family)) continue;
    QFont font(family);
    // QFontInfo describes the font Qt actually matched, not the one requested, so italic and
    // weight are those of the family's default rendering.
    QFontInfo info(font);
    CFaceRecord face;
    face.name = family.toStdString();
    face.italic = info.italic();
    face.weight = info.weight();
    face.fixedPitch = QFontDatabase::isFixedPitch(family);
    QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    // A family counts as symbol only if that is its sole writing system; one that also lists Latin
    // does not.
    face.symbol = systems.size() == 1 && systems.front() == QFontDatabase::Symbol;
    faces.push_back(face);
  }
  return faces;
}

// The sign is dropped, and 0 stands for 16 pixels, or 12 points. Halves round away from zero: 14
// pixels is 10.5 points and gives 11.
int CXFontDialog::PointsFromHeight(std::int32_t height) {
  int pixels = height == 0 ? 16 : std::abs(height);
  return std::max(1, static_cast<int>(std::lround(pixels * 72.0 / 96.0)));
}

// Negative because a LOGFONT height below zero means character height rather than cell height. 10
// points is 13.33 pixels and gives -13.
std::int32_t CXFontDialog::HeightFromPoints(int points) {
  return -static_cast<std::int32_t>(std::lround(points * 96.0 / 72.0));
}
