#pragma once
// What the tests of the export commands share: a command's key pressed where the application
// delivers it, the folder a command's folder question is answered with, the cancel of a progress
// window as it shows, and the check of an exported disc's VOBU addresses against its VOBs.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DVD/vob/NavPack.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/AppServices.h"
#include "Shared/DvdSector.h"
#include "Shared/StringHelpers.h"
#include "controls/ProgressWnd.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/support/DvdReadDisc.h"

namespace testsupport {

// Ctrl and a key where the application delivers it, its main window active.
inline void PressWithCtrl(CMainFrame* frame, Qt::Key key) {
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : frame, key, Qt::ControlModifier);
}

// Answers the folder question with the given folder while it exists.
class PickedFolder : public ServiceValue<CAppServices::FolderPicker> {
public:
  explicit PickedFolder(const std::filesystem::path& folder)
      : ServiceValue(&CAppServices::folderPicker,
                     [folder](const std::string&, const std::string&) { return folder.string(); }) {}
};

// Cancels every progress window of the named operation as soon as it shows, before its worker runs.
class CancelOnShow : public QObject {
public:
  explicit CancelOnShow(std::string title) : m_title(std::move(title)) { qApp->installEventFilter(this); }
  ~CancelOnShow() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* wnd = dynamic_cast<CProgressWnd*>(watched);
    if (wnd && event->type() == QEvent::Show && wnd->GetTitle() == m_title && !wnd->IsCancelled()) wnd->OnCancel();
    return false;
  }

private:
  std::string m_title;
};

// The VOBU addresses libdvdread reads from the IFOs of the disc in the folder that do not lead to a
// NAV pack of the VOBs it reads, one line each ("VTS 1 titles: sector 123"); the IFOs it refuses too.
inline std::vector<std::string> VobuAddressesWithoutNavPack(const std::filesystem::path& folder) {
  std::vector<std::string> wrong;
  const DvdReadDisc disc(folder);
  const IfoHandle vmg = disc.Open(0);
  if (!vmg) return {"VIDEO_TS.IFO refused"};
  for (int n = 0; n <= vmg->vmgi_mat->vmg_nr_of_title_sets; ++n) {
    const IfoHandle ifo = n == 0 ? IfoHandle() : disc.Open(n);
    const ifo_handle_t* read = n == 0 ? vmg.get() : ifo.get();
    if (!read) {
      wrong.push_back("VTS " + std::to_string(n) + " refused");
      continue;
    }
    const struct {
      const char* name;
      const vobu_admap_t* map;
      dvd_read_domain_t domain;
    } domains[] = {{"menus", read->menu_vobu_admap, DVD_READ_MENU_VOBS},
                   {"titles", n == 0 ? nullptr : read->vts_vobu_admap, DVD_READ_TITLE_VOBS}};
    for (const auto& domain : domains) {
      if (!domain.map) continue;
      dvd_file_t* vobs = DVDOpenFile(disc.Reader(), n, domain.domain);
      const std::size_t count = (domain.map->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
      std::uint8_t sector[kSectorSize];
      for (std::size_t v = 0; v < count; ++v) {
        const std::uint32_t at = domain.map->vobu_start_sectors[v];
        if (!vobs || DVDReadBlocks(vobs, static_cast<int>(at), 1, sector) != 1 || !navpack::IsNavPack(sector))
          wrong.push_back(FormatText("VTS %d %s: sector %u", n, domain.name, at));
      }
      if (vobs) DVDCloseFile(vobs);
    }
  }
  return wrong;
}

}  // namespace testsupport
