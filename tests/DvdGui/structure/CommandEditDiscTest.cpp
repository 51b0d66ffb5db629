// Commands edited the way a user edits them, in a project of a test disc: copied, added from the
// clipboard and added through "Command Edit", then exported; independent readers see exactly those
// commands, and undo gives back the project as it was.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/tree/Dvd.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/editors/CmdEditDlg.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "DvdGui/structure/PgcView.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"

namespace {

using Command = std::array<std::uint8_t, 8>;

// Every command group of every title PGC of a disc as libdvdread reads it: per title set, per PGC,
// the pre, post and cell commands.
using PgcCommands = std::array<std::vector<Command>, 3>;
std::vector<std::vector<PgcCommands>> ReadTitleCommands(const std::filesystem::path& disc) {
  std::vector<std::vector<PgcCommands>> sets;
  int count = 0;
  testsupport::ReadIfo(disc, 0, [&](const ifo_handle_t& vmg) {
    if (vmg.vmgi_mat) count = vmg.vmgi_mat->vmg_nr_of_title_sets;
  });
  for (int vts = 1; vts <= count; ++vts) {
    std::vector<PgcCommands>& pgcs = sets.emplace_back();
    testsupport::ReadIfo(disc, vts, [&](const ifo_handle_t& ifo) {
      for (int i = 0; ifo.vts_pgcit && i < ifo.vts_pgcit->nr_of_pgci_srp; ++i) {
        PgcCommands& groups = pgcs.emplace_back();
        const pgc_command_tbl_t* table = ifo.vts_pgcit->pgci_srp[i].pgc->command_tbl;
        if (!table) continue;
        auto take = [](std::vector<Command>& out, const vm_cmd_t* commands, int n) {
          for (int c = 0; c < n; ++c) {
            Command bytes;
            std::memcpy(bytes.data(), commands[c].bytes, 8);
            out.push_back(bytes);
          }
        };
        take(groups[0], table->pre_cmds, table->nr_of_pre);
        take(groups[1], table->post_cmds, table->nr_of_post);
        take(groups[2], table->cell_cmds, table->nr_of_cell);
      }
    });
  }
  return sets;
}

using testsupport::ProjectBytes;

// Presses OK in the "Command Edit" dialog once it runs.
void AnswerCommandEditWithOk() {
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName().toStdString(), "Command Edit");
    static_cast<CCmdEditDlg*>(dialog)->accept();
  });
}

TEST(CommandEditDiscTest, CopiedAndNewCommandsReachTheExportAndUndoGivesTheProjectBack) {
  // The first test disc with a title PGC that has pre commands.
  std::string disc;
  int vts = 0, pgcIndex = -1;
  for (const char* name : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(name)) continue;
    const auto sets = ReadTitleCommands(testsupport::DiscDir(name));
    for (std::size_t s = 0; s < sets.size() && pgcIndex < 0; ++s)
      for (std::size_t p = 0; p < sets[s].size() && pgcIndex < 0; ++p)
        if (!sets[s][p][0].empty()) {
          disc = name;
          vts = static_cast<int>(s);
          pgcIndex = static_cast<int>(p);
        }
    if (pgcIndex >= 0) break;
  }
  if (pgcIndex < 0) GTEST_SKIP() << "no test disc with pre commands in a title PGC";
  SCOPED_TRACE(disc);

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  {
    CDvdGuiApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir(disc).string());
    ASSERT_NE(doc, nullptr);
    const std::string original = ProjectBytes(doc);
    CPgc& pgc = *testsupport::DiscOf(doc).GetVts(static_cast<std::uint32_t>(vts))->GetPgcs().GetPgc(
        static_cast<std::uint32_t>(pgcIndex));
    CCommandGroup& pre = pgc.GetPreCommands();
    const std::uint32_t before = pre.GetCount();
    const CCommandBytes line1 = pre.GetCommand(0);

    // The PGC chosen in the project window's disc tree; its PGC view shows its pre commands.
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
    ASSERT_NE(view->GetTreeView().SelectNode(&pgc), nullptr);
    CPgcView& pgcView = view->GetNodeView().GetPgcView();
    ASSERT_EQ(pgcView.GetNode(), &pgc);
    CCommandListCtrl& pane = *pgcView.GetCommandList(0);
    ASSERT_EQ(pane.objectName().toStdString(), "Pre commands");
    ASSERT_EQ(pane.GetGroup(), &pre);
    EXPECT_EQ(pgcView.GetCommandList(2)->GetGroup(), &pgc.GetCellCommands());
    QWidget* list = pane.GetList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    AnswerCommandEditWithOk();
    QTest::keyClick(list, Qt::Key_C);
    ASSERT_EQ(pre.GetCount(), before + 2);
    EXPECT_EQ(doc->GetRevisionCount(), 3);
    EXPECT_EQ(doc->GetRevision(1).description, "add commands from clipboard");
    EXPECT_EQ(doc->GetRevision(2).description, "add command");

    // The export as libdvdread reads it: the PGC with line 1 and an empty command more, the rest as
    // the source has it; libdvdnav walks the same cells.
    testsupport::TempDir exported;
    testsupport::ExportRevision(doc, exported.Path());
    auto expected = ReadTitleCommands(testsupport::DiscDir(disc));
    std::vector<Command>& edited = expected[static_cast<std::size_t>(vts)][static_cast<std::size_t>(pgcIndex)][0];
    Command copied;
    std::memcpy(copied.data(), line1.m_bytes, 8);
    edited.push_back(copied);
    edited.push_back(Command{});
    EXPECT_EQ(ReadTitleCommands(exported.Path()), expected);
    EXPECT_EQ(testsupport::WalkDisc(exported.Path()), testsupport::WalkDisc(testsupport::DiscDir(disc)));

    doc->OnUndo();
    doc->OnUndo();
    EXPECT_EQ(ProjectBytes(doc), original);
  }
  ClearCopiedCommands();
  testsupport::ProcessDeferredDeletes();
}

}  // namespace
