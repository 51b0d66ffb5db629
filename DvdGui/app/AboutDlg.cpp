/*
 * Lays out the About box by fixed coordinates, fills a scrolling credits area and adds two link
 * buttons whose addresses come from the profile. The constructor does all the work in a set order:
 * the credits get their lines, then their window, then their anchors, and start scrolling last.
 * DoModal then runs the dialog and turns its result into a number.
 */
#include "DvdGui/app/AboutDlg.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/SiteUrls.h"
#include "controls/ControlAnchors.h"
#include "controls/CreditsWnd.h"
#include "platform/qt/Profile.h"

namespace {

constexpr const char* kProgramName = "Quillmoor Pro";
constexpr const char* kVersion = "0.1";
constexpr const char* kNotice = "Copyright (C) 2026 Brenvacor. All rights reserved.";

// A button that looks like a link and opens its address, or is disabled without one.
QPushButton* MakeLink(QWidget* parent, const QString& text, const QUrl& url) {
  // The click handler keeps its own copy of the address and is bound to the button, so it needs
  // nothing from the caller later and ends with the button.
  auto* link = new QPushButton(text, parent);
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setStyleSheet("QPushButton { color: #0000c0; text-decoration: underline; text-align: left; border: none; }"
                      "QPushButton:disabled { color: gray; }");
  // With an invalid address the button stays visible but grey and cannot be clicked.
  link->setEnabled(url.isValid());
  link->setToolTip(url.toString());
  QObject::connect(link, &QPushButton::clicked, link, [url] { CMainFrame::OpenUrl(url); });
  return link;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Quillmoor Pro");
  resize(440, 340);

  auto* icon = new QLabel(this);
  icon->setGeometry(12, 12, 32, 32);
  // Without an application icon the style's DVD drive icon is used, so the label is not left
  // empty.
  const QIcon programIcon = QApplication::windowIcon().isNull()
                                ? QApplication::style()->standardIcon(QStyle::SP_DriveDVDIcon)
                                : QApplication::windowIcon();
  icon->setPixmap(programIcon.pixmap(32, 32));
  m_version = new QLabel(QString("%1 version %2").arg(kProgramName, kVersion), this);
  m_version->setGeometry(56, 12, 370, 20);
  QFont bold = m_version->font();
  bold.setBold(true);
  m_version->setFont(bold);
  auto* notice = new QLabel(kNotice, this);
  notice->setGeometry(56, 34, 370, 36);
  notice->setWordWrap(true);

  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setGeometry(12, 78, 416, 176);
  m_credits = new CCreditsWnd;
  FillCredits();
  // The credits are a child of the dialog, not of the frame, so the frame's inner rectangle has to
  // be moved into dialog coordinates: an inner corner at (1, 1) in a frame at (12, 78) becomes
  // (13, 79).
  m_credits->Create("", CCustomDrawCtrl::kVisible, frame->contentsRect().translated(frame->pos()), this, kCreditsId);

  m_support = MakeLink(this, "Technical support forum",
                       MakeSiteUrl(platform::GetProfileString(CMainFrame::kLinksSection, kSupportEntry)));
  m_support->setGeometry(12, 262, 260, 22);
  m_contact = MakeLink(this, "Contact us if you have any questions",
                       MakeMailUrl(platform::GetProfileString(CMainFrame::kLinksSection, kContactEntry)));
  m_contact->setGeometry(12, 286, 260, 22);
  auto* ok = new QPushButton("OK", this);
  ok->setGeometry(353, 304, 75, 26);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* anchors = new CControlAnchors(this);
  // The frame and the credits get equal anchors so that the text area keeps fitting its border
  // when the dialog is resized.
  anchors->Add(frame, {0, 0}, {100, 100});
  anchors->Add(m_credits, {0, 0}, {100, 100});
  anchors->Add(m_support, {0, 100}, {0, 100});
  anchors->Add(m_contact, {0, 100}, {0, 100});
  anchors->Add(ok, {100, 100}, {100, 100});

  m_credits->Start(kScrollPeriodMs);
}

CAboutDlg::~CAboutDlg() {
  // The credits go first: they own their lines.
  delete m_credits;
}

// Returns 1 when OK closes the dialog and 2 for any other end, such as Escape.
int CAboutDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void CAboutDlg::FillCredits() {
  const auto centre = static_cast<std::uint32_t>(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
  const QColor navy(0, 0, 128), black(0, 0, 0), grey(80, 80, 80);
  m_credits->AddSpacer(150);
  m_credits->AddLine(QString("%1 %2").arg(kProgramName, kVersion), 22, navy, centre);
  m_credits->AddSpacer(10);
  m_credits->AddLine("An editor for DVD-Video discs that are already authored", 14, black, centre);
  m_credits->AddSpacer(30);
  m_credits->AddLine(kNotice, 13, grey, centre);
  m_credits->AddSpacer(30);
  // Each pair is a heading and the name below it; a new credit needs only a new row, as the loop
  // adds both lines and the gap.
  const char* const credits[][2] = {
      {"Disc model and navigation", "The Quillmoor team"},
      {"Video, audio and sub-picture decoding", "The Quillmoor team"},
      {"Interface", "The Quillmoor team"},
      {"Built with", "Qt, libdvdread, liba52"},
      {"Testing", "Everyone who sent us a disc that did not play"},
  };
  for (const auto& credit : credits) {
    m_credits->AddLine(credit[0], 13, grey, centre);
    m_credits->AddLine(credit[1], 16, black, centre);
    m_credits->AddSpacer(18);
  }
  m_credits->AddLine("Thank you for using Quillmoor Pro", 16, navy, centre);
  m_credits->AddSpacer(150);
}
