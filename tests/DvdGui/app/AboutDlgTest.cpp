// The about box: its links come from the settings and open only https:// and mailto: addresses;
// the credits scroll from the first line.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "DvdGui/app/AboutDlg.h"
#include "DvdGui/app/MainFrame.h"
#include "controls/CreditsWnd.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/support/QtTestSupport.h"

namespace {

TEST(AboutDlg, LinksOpenOnlyCheckedAddressesFromTheSettings) {
  testsupport::SettingsSandbox settings;
  std::vector<std::string> opened;
  testsupport::OwnServices services;
  // Stands in for the program's way of opening addresses: a click ends up in the list instead of a
  // browser, and returning true reports the address as opened.
  services->urlOpener = [&](const QUrl& url) {
    opened.push_back(url.toString().toStdString());
    return true;
  };
  struct Case {
    const char* name;
    const char* support;
    const char* contact;
    bool supportEnabled;
    bool contactEnabled;
  };
  // A plain contact address is enabled and opens with mailto: put in front of it, while one stored
  // with its own scheme and an attach query leaves the link disabled.
  const Case cases[] = {
      {"both set", "https://example.org/forum", "help@example.org", true, true},
      {"empty", "", "", false, false},
      {"other schemes", "file:///etc/passwd", "mailto:a@b?attach=/etc/passwd", false, false},
      {"a command is no address", "sh -c 'touch /tmp/x'", "not an address", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    platform::WriteProfileString(CMainFrame::kLinksSection, CAboutDlg::kSupportEntry, c.support);
    platform::WriteProfileString(CMainFrame::kLinksSection, CAboutDlg::kContactEntry, c.contact);
    // The box is made after the entries are written, once per case, so that its links start from
    // this case's settings.
    CAboutDlg about(nullptr);
    EXPECT_EQ(about.GetSupportLink()->isEnabled(), c.supportEnabled);
    EXPECT_EQ(about.GetContactLink()->isEnabled(), c.contactEnabled);
    // click() does nothing on a disabled QPushButton, so a refused address must leave the list
    // empty.
    about.GetSupportLink()->click();
    about.GetContactLink()->click();
    // One flag is enough to choose the branch, because in these cases both links are enabled or
    // neither is.
    if (c.supportEnabled)
      EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/forum", "mailto:help@example.org"}));
    else
      EXPECT_TRUE(opened.empty());
  }
}

TEST(AboutDlg, ShowsNameAndVersionAndScrollsTheCredits) {
  testsupport::SettingsSandbox settings;
  CAboutDlg about(nullptr);
  EXPECT_EQ(about.windowTitle(), "About Quillmoor Pro");
  // The name takes up exactly 13 characters; the version text after it is left open.
  EXPECT_EQ(about.GetVersionLabel()->text().left(13), "Quillmoor Pro");
  CCreditsWnd* credits = about.GetCredits();
  EXPECT_EQ(credits->GetDlgCtrlID(), 12u);
  EXPECT_TRUE(credits->GetTimer().isActive());
  EXPECT_EQ(credits->GetTimer().interval(), 70);
  EXPECT_EQ(credits->GetTopLine(), 0);
  // Called directly, so the test does not depend on waiting out the 70 ms interval.
  credits->Tick();
  EXPECT_EQ(credits->GetOffset(), 1);
}

}  // namespace
