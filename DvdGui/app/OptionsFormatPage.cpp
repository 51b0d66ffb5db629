/*
 * Edits a working copy of the display, undo and target size options. The constructor loads the
 * stored values into members, builds the controls from them, and only then connects the handlers
 * that write changes back to the members. Nothing is stored until SaveValues, so dropping the page
 * discards the edits. Validate checks the one value that can be out of range and should pass
 * before SaveValues is called. The font takes its own path, through AppServices and
 * SaveOptionsFont.
 */
#include "DvdGui/app/OptionsFormatPage.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "DvdGui/app/OptionsPageParts.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/Options.h"
#include "controls/ControlAnchors.h"
#include "controls/SkinCheckBox.h"
#include "controls/SkinComboBox.h"
#include "controls/SkinEdit.h"

namespace {

// Control ids of the check boxes.
constexpr int kSkipBlankFrames = 1026;
constexpr int kShowGotoPgc = 1056;
constexpr int kShowPgcsUsingBlocks = 1067;
constexpr int kShowPreviewInfo = 1052;
constexpr int kShowSegmentInfo = 1053;
constexpr int kShowSizes = 1051;
constexpr int kHighlightErrors = 1050;

// The count doubles as the item data; 0 is shown as "don't keep". Keep the order ascending, since
// the constructor inserts an unlisted count by comparing neighbours.
constexpr int kRevisionChoices[] = {0, 1, 5, 10, 25, 50, 100};
// The position in this array is the value stored as buttonLinkDisplay, so reordering the texts
// would change what saved options mean.
const char* const kLinkChoices[] = {"don't show", "center", "inside", "outside"};

}  // namespace

COptionsFormatPage::COptionsFormatPage(QWidget* parent) : QWidget(parent) {
  // The values, as stored.
  const COptionValues stored = LoadOptions();
  // A copy, so that Change and Reset leave the font used by the rest of the program alone until
  // SaveValues.
  m_font.Assign(AppServices().optionsFont);
  // m_targetSize is the value to be saved; m_customSize remembers the custom number while "DVD5"
  // is selected.
  m_customSize = m_targetSize = stored.targetSizeMb;
  m_skipBlankFrames = stored.skipBlankFrames;
  m_buttonLinkPointers = stored.buttonLinkDisplay;
  m_showSizes = stored.showTreeSizes;
  m_showPreviewInfo = stored.showPreviewInfo;
  m_showSegmentInfo = stored.showButtonSegmentInfo;
  m_highlightErrors = stored.highlightNavErrors;
  m_showGotoPgc = stored.showGotoPgc;
  m_showPgcsUsingBlocks = stored.showPgcsUsingBlocks;
  m_revisions = stored.revisionsToKeep;

  setMinimumSize(options_page::kPageWidth, options_page::kPageHeight);
  resize(options_page::kPageWidth, options_page::kPageHeight);
  auto group = [this](const char* title, QRect r) { return options_page::AddGroup(this, title, r); };
  auto label = [this](const char* text, QRect r) { return options_page::AddLabel(this, text, r); };
  // Ties a check box to the member it edits by address, and files it under its control id for
  // GetCheckBox. The members must hold the loaded values before the first call.
  auto check = [this](int id, const char* text, QRect r, bool* value) {
    CSkinCheckBox* box = options_page::AddFlipCheck(this, text, r, value);
    m_checks.push_back({id, box});
    return box;
  };

  QWidget* fontGroup = group("Font", options_page::Place(8, 8, 207, 82));
  m_sample = label("Sample", options_page::Place(16, 26, 191, 26));
  m_sample->setAlignment(Qt::AlignCenter);
  m_change = new QPushButton("Change...", this);
  m_change->setGeometry(options_page::Place(16, 56, 92, 26));
  m_reset = new QPushButton("Reset", this);
  m_reset->setGeometry(options_page::Place(115, 56, 92, 26));

  QWidget* undoGroup = group("Undo/Redo", options_page::Place(8, 98, 207, 56));
  QLabel* revisionsLabel = label("Old revisions amount", options_page::Place(16, 122, 120, 20));
  m_revisionsList = new CSkinComboBox(this);
  m_revisionsList->setGeometry(options_page::Place(136, 119, 72, 26));

  QWidget* buttonsGroup = group("Buttons pane ", options_page::Place(8, 162, 207, 50));
  QWidget* segmentInfo = check(kShowSegmentInfo, "Show buttons segment info", options_page::Place(16, 184, 190, 20), &m_showSegmentInfo);

  QWidget* previewGroup = group("Domain Content Preview", options_page::Place(225, 8, 207, 100));
  QWidget* skipBlank = check(kSkipBlankFrames, "Skip blank frames at blocks start", options_page::Place(233, 28, 196, 20), &m_skipBlankFrames);
  QWidget* gotoPgc = check(kShowGotoPgc, "Show \"Goto PGC\" in pop-up menu", options_page::Place(233, 52, 196, 20), &m_showGotoPgc);
  QWidget* pgcsUsing = check(kShowPgcsUsingBlocks, "Show pgc/cell ", options_page::Place(233, 76, 196, 20), &m_showPgcsUsingBlocks);

  QWidget* blockGroup = group("Block Preview", options_page::Place(225, 116, 207, 96));
  QLabel* linksLabel = label("Button link pointers", options_page::Place(233, 140, 112, 20));
  m_linksList = new CSkinComboBox(this);
  m_linksList->setGeometry(options_page::Place(345, 137, 82, 26));
  QWidget* previewInfo = check(kShowPreviewInfo, "Show info", options_page::Place(233, 174, 190, 20), &m_showPreviewInfo);

  QWidget* treeGroup = group("Dvd Tree ", options_page::Place(8, 220, 424, 102));
  QWidget* sizes = check(kShowSizes, "Show sizes", options_page::Place(16, 240, 200, 20), &m_showSizes);
  QWidget* highlight = check(kHighlightErrors, "Highlight DVD navigation errors", options_page::Place(225, 240, 200, 20), &m_highlightErrors);
  QLabel* sizeLabel = label("Target size", options_page::Place(16, 272, 80, 20));
  m_sizeList = new CSkinComboBox(this);
  m_sizeList->setGeometry(options_page::Place(110, 269, 100, 26));
  m_sizeEdit = new CSkinEdit(this);
  m_sizeEdit->setGeometry(options_page::Place(225, 270, 150, 24));
  m_sizeEdit->setAlignment(Qt::AlignRight);
  // At most nine digits can be typed, so the largest number, 999999999, fits a 32-bit integer.
  // Empty text and 0 pass here; the lower bound is left to Validate.
  m_sizeEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,9}"), m_sizeEdit));
  QLabel* mb = label("Mb", options_page::Place(382, 272, 40, 20));
  QLabel* mbNote = label("(1 Mb = 1048576 bytes)", options_page::Place(225, 298, 200, 18));

  // The anchors split the page in the middle: the left column's controls use 0 to 50, the right
  // column's 50 to 100, and the tree group spans both.
  auto* anchors = new CControlAnchors(this);
  for (QWidget* w : {fontGroup, static_cast<QWidget*>(m_sample), undoGroup, buttonsGroup, segmentInfo, sizes})
    anchors->AddHorizontal(w, 0, 50);
  for (QWidget* w : {static_cast<QWidget*>(m_change), static_cast<QWidget*>(m_reset)}) anchors->AddHorizontal(w, 50, 50);
  for (QWidget* w : {previewGroup, pgcsUsing, gotoPgc, skipBlank, blockGroup, previewInfo, highlight})
    anchors->AddHorizontal(w, 50, 100);
  anchors->AddHorizontal(linksLabel, 50, 85);
  anchors->AddHorizontal(m_linksList, 85, 100);
  anchors->AddHorizontal(revisionsLabel, 0, 35);
  anchors->AddHorizontal(sizeLabel, 0, 35);
  anchors->AddHorizontal(m_revisionsList, 35, 50);
  anchors->AddHorizontal(m_sizeList, 35, 50);
  anchors->AddHorizontal(m_sizeEdit, 50, 100);
  anchors->AddHorizontal(treeGroup, 0, 100);
  anchors->AddHorizontal(mb, 100, 100);
  anchors->AddHorizontal(mbNote, 100, 100);

  // The target size: "DVD5" or a custom number.
  m_sizeEdit->setText(QString::number(m_customSize));
  // The order matters: OnTargetSizeChanged takes index 1 for "Custom" and anything else for
  // "DVD5".
  m_sizeList->addItem("DVD5");
  m_sizeList->addItem("Custom");
  m_sizeList->setCurrentIndex(m_customSize != kDvd5SizeMb ? 1 : 0);
  // Called by hand because the signal is not connected yet; it sets the enabled state and the text
  // of the edit to match the list.
  OnTargetSizeChanged();
  connect(m_sizeList, &QComboBox::currentIndexChanged, this, [this] { OnTargetSizeChanged(); });
  // Typing updates only m_targetSize. m_customSize catches up in OnTargetSizeChanged, when the
  // list selection changes.
  connect(m_sizeEdit, &QLineEdit::textChanged, this, [this](const QString& text) { m_targetSize = options_page::NumberIn(text); });

  m_sample->setFont(m_font.GetFont());

  for (int i = 0; i < 4; ++i) m_linksList->addItem(kLinkChoices[i], i);
  // A value outside the list shows the first entry and is kept unless another is chosen.
  m_linksList->setCurrentIndex(std::max(0, m_linksList->findData(m_buttonLinkPointers)));
  // Connected after the initial selection: otherwise showing the first entry for an unknown stored
  // value would overwrite that value.
  connect(m_linksList, &QComboBox::currentIndexChanged, this,
          [this](int index) { m_buttonLinkPointers = m_linksList->itemData(index).toInt(); });

  for (int count : kRevisionChoices) m_revisionsList->addItem(count == 0 ? "don't keep" : QString::number(count), count);
  // A count that is not offered is shown as an entry of its own and kept.
  if (m_revisionsList->findData(m_revisions) < 0) {
    // Finds the first entry not below the count, which keeps the list sorted. A stored 7 passes 0,
    // 1 and 5, stops at 10 and is inserted at row 3.
    int row = 0;
    while (row < m_revisionsList->count() && m_revisionsList->itemData(row).toInt() < m_revisions) ++row;
    m_revisionsList->insertItem(row, QString::number(m_revisions), m_revisions);
  }
  // Looked up again because the insertion may have added the row. The entry is now certain to
  // exist, so the index is never -1.
  m_revisionsList->setCurrentIndex(m_revisionsList->findData(m_revisions));
  connect(m_revisionsList, &QComboBox::currentIndexChanged, this,
          [this](int index) { m_revisions = m_revisionsList->itemData(index).toInt(); });

  connect(m_change, &QPushButton::clicked, this, [this] { OnChangeFont(); });
  connect(m_reset, &QPushButton::clicked, this, [this] { OnResetFont(); });
}

// Takes one of the control ids from the top; an unknown id gives null.
CSkinCheckBox* COptionsFormatPage::GetCheckBox(int id) const {
  for (const CCheck& c : m_checks)
    if (c.id == id) return c.box;
  return nullptr;
}

// Swaps the edit's number when the list changes. Example: with "Custom" and 3000 typed, choosing
// "DVD5" makes the DVD5 size the target, saves 3000 in m_customSize and shows the DVD5 size in the
// disabled edit. Choosing "Custom" again brings 3000 back as target and text.
void COptionsFormatPage::OnTargetSizeChanged() {
  const bool custom = m_sizeList->currentIndex() == 1;
  m_targetSize = custom ? m_customSize : kDvd5SizeMb;
  m_sizeEdit->setEnabled(custom);
  // Read before setText replaces it, as this is the last chance to keep what the user typed.
  const std::int32_t shown = options_page::NumberIn(m_sizeEdit->text());
  // On the way back to "Custom" the edit still shows the DVD5 size, which must not replace the
  // remembered number.
  if (shown != kDvd5SizeMb) m_customSize = shown;
  // This fires textChanged, which writes the same number into m_targetSize again and so changes
  // nothing.
  m_sizeEdit->setText(QString::number(m_targetSize));
}

void COptionsFormatPage::OnChangeFont() {
  // The sample is redrawn only when Choose reports a new choice.
  if (m_font.Choose(nullptr, this)) m_sample->setFont(m_font.GetFont());
}

// Resets only the page's copy; the stored font changes with SaveValues.
void COptionsFormatPage::OnResetFont() {
  m_font.FromStockFont(CColorFont::kDefaultGuiFont);
  m_sample->setFont(m_font.GetFont());
}

// An empty result means the page may be saved. Otherwise the text is the message for the user, and
// the number is already focused and selected for retyping.
std::string COptionsFormatPage::Validate() {
  if (m_targetSize >= 1) return std::string();
  m_sizeEdit->setFocus();
  m_sizeEdit->selectAll();
  return "Please enter a target size of at least 1 Mb.";
}

void COptionsFormatPage::SaveValues() {
  // Starts from a fresh load instead of the values read in the constructor, so options this page
  // does not edit keep what has been stored in the meantime.
  COptionValues values = LoadOptions();
  values.targetSizeMb = m_targetSize;
  values.skipBlankFrames = m_skipBlankFrames;
  values.buttonLinkDisplay = m_buttonLinkPointers;
  values.showTreeSizes = m_showSizes;
  values.showPreviewInfo = m_showPreviewInfo;
  values.showButtonSegmentInfo = m_showSegmentInfo;
  values.highlightNavErrors = m_highlightErrors;
  values.showGotoPgc = m_showGotoPgc;
  values.showPgcsUsingBlocks = m_showPgcsUsingBlocks;
  values.revisionsToKeep = m_revisions;
  SaveOptions(values);
  SaveOptionsFont(m_font);
  // Updates the font in memory as well, since that is where the constructor takes it from when the
  // page is next opened.
  AppServices().optionsFont.Assign(m_font);
}
