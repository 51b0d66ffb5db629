/*
 * Edits a private copy of a menu button, one tab per button group and, with several groups, a last
 * tab for all of them at once. A single set of controls serves every tab: LoadButton fills it from
 * the copy and StoreButton writes it back, so each tab change has to store the old tab before
 * loading the new one. The command is held in m_command, as its edit shows only readable text.
 * Accepting the dialog stores the visible tab, the one that no tab change has saved yet.
 */
#include "DvdGui/mediaviews/BtnDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "DVD/vob/button.h"
#include "DvdGui/editors/CmdEditDlg.h"

namespace {

// "Normal" for group id 0, else the names of its display bits joined by ", ".
std::string GroupLabel(std::uint8_t id) {
  // The bits are tested in table order, so id 5 gives "Wide, Pan/Scan". An id with none of the
  // three bits, such as 8, gives an empty label.
  if (id == 0) return "Normal";
  std::string label;
  const std::pair<std::uint8_t, const char*> names[] = {{1, "Wide"}, {2, "Letterbox"}, {4, "Pan/Scan"}};
  for (const auto& [bit, name] : names) {
    if (!(id & bit)) continue;
    if (!label.empty()) label += ", ";
    label += name;
  }
  return label;
}

// The number an edit holds; fallback when it holds none.
int NumberIn(const QLineEdit* edit, int fallback) {
  // The conversion fails on empty text, on other characters and on a number too large for an int;
  // each of these gives the fallback.
  bool ok = false;
  const int value = edit->text().trimmed().toInt(&ok);
  return ok ? value : fallback;
}

void SetNumber(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

}  // namespace

// The dialog works on its own copy, so the given button does not change while controls are edited.
// The count is raised to at least 1, which keeps the range 1 to m_count valid for the link clamps.
// The edge limits are the last pixel of the picture: a width of 720 allows 0 to 719, and an empty
// picture allows only 0.
CBtnDlg::CBtnDlg(int tab, int index, int count, const CMenuButton& button, QWidget* parent, QSize picture)
    : QDialog(parent),
      m_button(std::make_unique<CMenuButton>(button, button.GetParent())),
      m_index(index),
      m_count(std::max(1, count)),
      m_maxX(std::clamp(picture.width() - 1, 0, static_cast<int>(kMaxButtonCoordinate))),
      m_maxY(std::clamp(picture.height() - 1, 0, static_cast<int>(kMaxButtonCoordinate))) {
  setObjectName("Button");
  setWindowTitle("Button");
  const int groups = m_button->GetGroupCount();
  // Tab numbers are group numbers, and the number equal to the group count means "All modes". With
  // 3 groups the tab may be 0 to 3; with one group or none there is no such extra tab and 0 is
  // used.
  m_tab = groups <= 1 ? 0 : std::clamp(tab, 0, groups);

  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QString::number(kTabsId));
  m_tabs->setToolTip("DVD menu can have up to 3 sets of buttons, each for different display mode.");
  for (int g = 0; g < groups; ++g) m_tabs->addTab(QString::fromStdString(GroupLabel(m_button->GetGroup(g).groupId)));
  if (groups > 1) m_tabs->addTab("All modes");
  layout->addWidget(m_tabs);

  auto* position = new QGroupBox("Position", this);
  auto* positionGrid = new QGridLayout(position);
  const struct {
    int id;
    const char* label;
    const char* tip;
  } edges[] = {{kTopId, "top", "Position of the button's upper border."},
               {kBottomId, "bottom", "Position of the button's lower border."},
               {kLeftId, "left", "Position of the button's left border."},
               {kRightId, "right", "Position of the button's right border."}};
  // The order top, bottom, left, right is fixed: LoadButton and StoreButton use the same indexes,
  // and the first two take the vertical limit. Each edge takes two grid columns, label then edit,
  // so the right edge (3) lands in row 1, columns 2 and 3.
  for (int i = 0; i < 4; ++i) {
    m_position[i] = AddNumberEdit(edges[i].id, edges[i].tip);
    // The validator lets larger numbers be typed than the picture allows; ClampPosition lowers
    // them when editing ends, 800 becoming 719 in a picture 720 wide.
    m_position[i]->setValidator(new QIntValidator(0, 9999, m_position[i]));
    const int limit = i < 2 ? m_maxY : m_maxX;
    QLineEdit* edit = m_position[i];
    // The edit and its limit are captured by value, because both loop variables are gone when the
    // signal arrives.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, limit] { ClampPosition(edit, limit); });
    positionGrid->addWidget(new QLabel(edges[i].label, position), i / 2, (i % 2) * 2);
    positionGrid->addWidget(m_position[i], i / 2, (i % 2) * 2 + 1);
  }
  layout->addWidget(position);

  auto* adjacent = new QGroupBox("Adjacent buttons", this);
  auto* adjacentGrid = new QGridLayout(adjacent);
  const struct {
    int id;
    const char* tip;
    int row, column;
  } links[] = {{kUpLinkId, "Index of the up adjacent button.", 0, 1},
               {kDownLinkId, "Index of the down adjacent button.", 2, 1},
               {kLeftLinkId, "Index of the left adjacent button.", 1, 0},
               {kRightLinkId, "Index of the right adjacent button.", 1, 2}};
  // The order up, down, left, right must match the directions arrays in LoadButton and
  // StoreButton, while row and column place the edits as a cross around the button's own index.
  for (int i = 0; i < 4; ++i) {
    m_links[i] = AddNumberEdit(links[i].id, links[i].tip);
    QLineEdit* edit = m_links[i];
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { ClampLink(edit); });
    adjacentGrid->addWidget(edit, links[i].row, links[i].column);
  }
  m_ownIndex = AddNumberEdit(kOwnIndexId, "Button's index.");
  // The index is only shown, so the edit takes neither typing nor focus and stays out of the tab
  // round.
  m_ownIndex->setReadOnly(true);
  m_ownIndex->setFocusPolicy(Qt::NoFocus);
  adjacentGrid->addWidget(m_ownIndex, 1, 1);
  // Tab goes round the cross as it is seen: up, left, right, down.
  setTabOrder(m_links[0], m_links[2]);
  setTabOrder(m_links[2], m_links[3]);
  setTabOrder(m_links[3], m_links[1]);
  layout->addWidget(adjacent);

  auto* command = new QGroupBox("Command", this);
  auto* commandRow = new QHBoxLayout(command);
  m_auto = new QCheckBox("auto", command);
  m_auto->setObjectName(QString::number(kAutoActionId));
  m_auto->setToolTip(
      "Automaticaly execute command associated with this button as soon as it gets focus.");
  m_commandText = new QLineEdit(command);
  m_commandText->setObjectName(QString::number(kCommandTextId));
  m_commandText->setReadOnly(true);
  m_commandText->setToolTip("Command to be executed when button is selected.");
  // Room for a command with a condition, as the command list shows it.
  m_commandText->setMinimumWidth(m_commandText->fontMetrics().averageCharWidth() * 40);
  m_editCommand = new QPushButton("...", command);
  m_editCommand->setFixedWidth(m_editCommand->fontMetrics().horizontalAdvance("...") * 3);
  m_editCommand->setObjectName(QString::number(kEditCommandId));
  m_editCommand->setToolTip("Edit command.");
  connect(m_editCommand, &QPushButton::clicked, this, [this] { OnEditCommand(); });
  commandRow->addWidget(m_auto);
  commandRow->addWidget(m_commandText, 1);
  commandRow->addWidget(m_editCommand);
  layout->addWidget(command);

  auto* schemeRow = new QHBoxLayout;
  schemeRow->addWidget(new QLabel("Color scheme", this));
  m_colorScheme = AddNumberEdit(kColorSchemeId,
                                "DVD menu has 3 color schemes. Each button may be assigned to one of these three "
                                "schemes (0=none). ");
  m_colorScheme->setValidator(new QIntValidator(0, 99, m_colorScheme));
  // A scheme above 3 becomes 3 while it is typed.
  connect(m_colorScheme, &QLineEdit::textEdited, this, [this] {
    // Setting the text from code does not emit textEdited, so this correction does not call itself
    // again.
    if (NumberIn(m_colorScheme, 0) > 3) SetNumber(m_colorScheme, 3);
  });
  schemeRow->addWidget(m_colorScheme);
  schemeRow->addStretch();
  layout->addLayout(schemeRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setToolTip("Commit changes.");
  buttons->button(QDialogButtonBox::Cancel)->setToolTip("Reject changes.");
  connect(buttons, &QDialogButtonBox::accepted, this, &CBtnDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CBtnDlg::reject);
  layout->addWidget(buttons);

  // The tab is selected before the signal is connected. The other way round, OnTabChanged would
  // store the still empty controls into the copy before anything had been loaded, so the first
  // load is made directly below.
  m_tabs->setCurrentIndex(m_tab);
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
  LoadButton(m_tab);
}

CBtnDlg::~CBtnDlg() = default;

// The id becomes the object name, which is how GetControl finds the edit again. That search is
// recursive, so it still works after a layout has moved the edit into a group box.
QLineEdit* CBtnDlg::AddNumberEdit(int id, const char* tip) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::number(id));
  edit->setToolTip(tip);
  edit->setMaximumWidth(60);
  return edit;
}

QWidget* CBtnDlg::GetControl(int id) const { return findChild<QWidget*>(QString::number(id)); }

// A neighbour is a button of the set: above the count becomes the count, 0 or no number becomes 1.
void CBtnDlg::ClampLink(QLineEdit* edit) {
  // A disabled edit shows a value that need not belong to all groups, so it is left alone.
  if (!edit->isEnabled()) return;
  SetNumber(edit, std::clamp(NumberIn(edit, 1), 1, m_count));
}

// An edge stays inside the picture; no number keeps the edge at 0.
void CBtnDlg::ClampPosition(QLineEdit* edit, int limit) {
  // As with the links, a disabled edge keeps the text it shows.
  if (!edit->isEnabled()) return;
  SetNumber(edit, std::clamp(NumberIn(edit, 0), 0, limit));
}

// The controls still hold the old tab's values here, so they are stored under m_tab before it
// changes. Swapping these steps would write one group's values into another.
void CBtnDlg::OnTabChanged(int tab) {
  StoreButton(m_tab);
  m_tab = tab;
  LoadButton(tab);
}

void CBtnDlg::LoadButton(int n) {
  const CMenuButton& b = *m_button;
  // On "All modes" group 0 stands for all the groups, which is right only for fields that are
  // equal in each of them; the uniform tests below decide which those are.
  const bool allModes = n >= b.GetGroupCount();
  const CButtonGroup& g = b.GetGroup(allModes ? 0 : n);
  // A field differing between the groups is disabled on "All modes" and keeps the text it showed.
  auto show = [allModes](QWidget* control, bool uniform, auto fill) {
    const bool enabled = !allModes || uniform;
    control->setEnabled(enabled);
    if (enabled) fill();
  };
  show(m_auto, b.IsAutoActionUniform(), [&] { m_auto->setChecked(g.autoAction != 0); });
  show(m_colorScheme, b.IsColorSchemeUniform(), [&] { SetNumber(m_colorScheme, g.colorScheme); });
  const bool commandUniform = b.IsCommandUniform();
  show(m_commandText, commandUniform, [&] {
    // The encoded command and its text change together. When the groups differ, both keep what
    // they held, and the edit button is disabled along with the text.
    m_command = g.command;
    ShowCommandText();
  });
  m_editCommand->setEnabled(m_commandText->isEnabled());
  show(m_position[0], b.IsY1Uniform(), [&] { SetNumber(m_position[0], g.y1); });
  show(m_position[1], b.IsY2Uniform(), [&] { SetNumber(m_position[1], g.y2); });
  show(m_position[2], b.IsX1Uniform(), [&] { SetNumber(m_position[2], g.x1); });
  show(m_position[3], b.IsX2Uniform(), [&] { SetNumber(m_position[3], g.x2); });
  const int directions[4] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT};
  // Links are stored from 0 and shown from 1, so a stored 4 appears as 5. StoreButton takes the 1
  // off again.
  for (int i = 0; i < 4; ++i)
    show(m_links[i], b.IsLinkUniform(directions[i]), [&] { SetNumber(m_links[i], g.links[directions[i]] + 1); });
  SetNumber(m_ownIndex, m_index + 1);
}

void CBtnDlg::StoreButton(int n) {
  CMenuButton& b = *m_button;
  const bool allModes = n >= b.GetGroupCount();
  // On a group's own tab every field is written. On "All modes" the disabled ones are skipped, so
  // groups that differ keep their own values. The tab number goes to the setters as it is, which
  // there means the index one past the last group.
  auto store = [allModes](QWidget* control) { return !allModes || control->isEnabled(); };
  if (store(m_auto)) b.SetAutoAction(n, m_auto->isChecked() ? 1 : 0);
  if (store(m_commandText)) b.SetCommand(n, m_command);
  // An empty edit stores scheme 0, and the range is enforced again whatever the edit holds.
  if (store(m_colorScheme)) b.SetColorScheme(n, std::clamp(NumberIn(m_colorScheme, 0), 0, 3));
  // Edges typed past the picture come back inside it: the highlight holds 10 bits per coordinate.
  auto edge = [](QLineEdit* e, int limit) { return std::clamp(NumberIn(e, 0), 0, limit); };
  // The clamps are repeated here because the dialog can be accepted or the tab changed while an
  // edit holds text that never finished editing. Positions 2, 0, 3, 1 are left, top, right and
  // bottom.
  if (store(m_position[2])) b.SetX1(n, edge(m_position[2], m_maxX));
  if (store(m_position[0])) b.SetY1(n, edge(m_position[0], m_maxY));
  if (store(m_position[3])) b.SetX2(n, edge(m_position[3], m_maxX));
  if (store(m_position[1])) b.SetY2(n, edge(m_position[1], m_maxY));
  // Runs once all four edges are in, since crossed edges can be judged only when both new values
  // of a pair are known.
  b.NormalizeRects();
  const int directions[4] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT};
  // With 6 buttons a typed 9 becomes 6 and is stored as 5; an empty edit counts as 1 and is stored
  // as 0.
  for (int i = 0; i < 4; ++i)
    if (store(m_links[i])) b.SetLink(n, directions[i], std::clamp(NumberIn(m_links[i], 1), 1, m_count) - 1);
}

void CBtnDlg::ShowCommandText() {
  // The text is made anew from the encoded command and the button's domain, so the read-only edit
  // is never a source of data.
  m_commandText->setText(QString::fromStdString(CNavCommand(m_button->GetCommandDomain(), m_command).GetText()));
}

void CBtnDlg::OnEditCommand() {
  const CNavCommand command(m_button->GetCommandDomain(), m_command);
  const CDvdRootBase* root = m_button->GetRoot();
  // A button without a root has no register use to report, so the editor gets an empty mask.
  CCmdEditDlg dialog(command, root ? root->GetUsedRegisterMask() : 0, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Only m_command changes here; the button copy receives it at the next StoreButton. Cancelling
  // the editor returns earlier and leaves the command as it was.
  m_command = dialog.GetCommand().Encode();
  ShowCommandText();
}

void CBtnDlg::accept() {
  // Storing must come before the base call closes the dialog with success, so that the copy is
  // complete when exec returns to the caller.
  StoreButton(m_tab);
  QDialog::accept();
}
