// The "Video" pane on the test discs: its rows, an edit through the dialog, and copy and paste
// between domains of different video standards.
#include "DvdGui/structure/VideoAttributesView.h"

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "DVD/edit/Clipboard.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/structure/VideoAttributesDlg.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/QtTestSupport.h"

namespace {

// Walks the siblings from the first item, so the rows come in display order and without children.
// Column 0 and column 1 are joined by "|", and the cells keep their own spaces: " Format " and "
// PAL (720x576)" give " Format | PAL (720x576)".
std::vector<std::string> Rows(const CVideoAttributesView& view) {
  std::vector<std::string> rows;
  for (CTreeListItem* row = view.GetList()->GetFirstItem(); row; row = row->GetNextSibling())
    rows.push_back(std::string(row->GetText(0)) + "|" + row->GetText(1));
  return rows;
}

// Collects the warning texts so a test can count them. Each text is copied into a string, so it
// stays readable after the call that passed it; the second argument is dropped.
class CWarnings : public CMessageSink {
public:
  void Warning(const char* text, const char*) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

TEST(VideoAttributesViewTest, RowsFollowTheAttributes) {
  struct Case {
    const char* disc;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"pal_simple", {" Format | PAL (720x576)", " Display | Normal (4:3)"}},
      {"ntsc_menus", {" Format | NTSC (720x480)", " Display | Normal (4:3)"}},
      {"pal_wide",
       {" Format | PAL (720x576)", " Display | Wide (16:9)", " Conversion to 4:3 | letterbox,  pan/scan"}},
  };
  QWidget host;
  CVideoAttributesView view;
  // One view serves all the discs, so each SetBlocks must replace the rows of the disc before and
  // not add to them. The conversion row exists for the 16:9 disc alone.
  ASSERT_TRUE(view.Create("Video", 1073, &host, nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disc);
    auto dvd = mediatest::ImportDisc(c.disc);
    ASSERT_TRUE(dvd);
    view.SetBlocks(&dvd->GetVts(0)->GetTitleBlocks(), nullptr);
    EXPECT_EQ(Rows(view), c.rows);
  }
  // A 16:9 domain that forbids both conversions; none for no domain.
  auto dvd = mediatest::ImportDisc("pal_wide");
  CAngleBlockList& blocks = dvd->GetVts(0)->GetTitleBlocks();
  // The OR sets the two lowest bits and leaves the others, so format and aspect ratio stay as
  // imported and the conversion row is still the last one.
  blocks.GetStreamSet().m_video.m_bytes[0] |= 0x03;
  view.SetBlocks(&blocks, nullptr);
  EXPECT_EQ(Rows(view).back(), " Conversion to 4:3 | none");
  view.SetBlocks(nullptr, nullptr);
  EXPECT_TRUE(Rows(view).empty());
}

TEST(VideoAttributesViewTest, EditCopyAndPaste) {
  testsupport::SettingsSandbox settings;
  QWidget host;
  CVideoAttributesView view;
  ASSERT_TRUE(view.Create("Video", 1073, &host, nullptr));
  auto pal = mediatest::ImportDisc("pal_simple");
  auto ntsc = mediatest::ImportDisc("ntsc_menus");
  ASSERT_TRUE(pal && ntsc);
  // Both are references into the imported discs, so the checks below read what the view itself
  // changed.
  CStreamSet& palStreams = pal->GetVts(0)->GetTitleBlocks().GetStreamSet();
  CStreamSet& ntscStreams = ntsc->GetVts(0)->GetTitleBlocks().GetStreamSet();

  // Nothing to paste before a copy.
  const CVideoAttr before = palStreams.m_video;
  view.SetBlocks(&pal->GetVts(0)->GetTitleBlocks(), nullptr);
  // The clipboard is a global, not part of the view. This states the precondition of the paste
  // below, which could change the attributes if video had been copied before.
  ASSERT_FALSE(g_copiedStreams.HasVideo());
  view.OnPasteInfo();
  EXPECT_TRUE(palStreams.m_video.Equals(before));

  // An edit to 16:9 through the dialog.
  QTimer::singleShot(0, [] {
    // This runs inside the event loop of the modal dialog. OnEdit does not return before the
    // dialog closes, so the timer has to be set before the call.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QRadioButton*>("Wide (16:9)")->click();
    dialog->accept();
  });
  view.OnEdit();
  EXPECT_TRUE(palStreams.m_video.IsWide());
  EXPECT_TRUE(palStreams.IsModified());
  EXPECT_EQ(Rows(view)[1], " Display | Wide (16:9)");

  // A copy from an NTSC domain pasted into a PAL one keeps PAL, with a warning.
  CWarnings warnings;
  {
    testsupport::ServiceValue<CMessageSink*> log(&CAppServices::logSink, &warnings);
    // The sink is declared outside this block, so its texts can still be read once the service
    // value is gone.
    view.SetBlocks(&ntsc->GetVts(0)->GetTitleBlocks(), nullptr);
    view.OnCopyInfo();
    EXPECT_TRUE(g_copiedStreams.HasVideo());
    view.SetBlocks(&pal->GetVts(0)->GetTitleBlocks(), nullptr);
    view.OnPasteInfo();
  }
  EXPECT_EQ(palStreams.m_video.GetStandard(), 1);
  // The edit above made the PAL domain 16:9 while ntsc_menus is 4:3, so equality here proves that
  // the aspect ratio was pasted although the standard was not.
  EXPECT_EQ(palStreams.m_video.GetAspectRatio(), ntscStreams.m_video.GetAspectRatio());
  EXPECT_EQ(warnings.texts.size(), 1u);
  EXPECT_EQ(Rows(view)[0], " Format | PAL (720x576)");
}

TEST(VideoAttributesViewTest, AnEditTo16x9IsExportedAsLibdvdreadReadsIt) {
  testsupport::SettingsSandbox settings;
  QWidget host;
  CVideoAttributesView view;
  ASSERT_TRUE(view.Create("Video", 1073, &host, nullptr));
  auto dvd = mediatest::ImportDisc("pal_simple");
  ASSERT_TRUE(dvd);
  view.SetBlocks(&dvd->GetVts(0)->GetTitleBlocks(), nullptr);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QRadioButton*>("Wide (16:9)")->click();
    dialog->accept();
  });
  view.OnEdit();
  testsupport::TempDir out;
  CMessageSink sink;
  ASSERT_TRUE(dvd->ExportFolder(sink, out.Path().string(), false, nullptr, true));
  const testsupport::DvdReadDisc reader(out.Path());
  ASSERT_TRUE(reader);
  const testsupport::IfoHandle ifo = reader.OpenVtsi(1);
  ASSERT_TRUE(ifo);
  // In the IFO 3 stands for 16:9 and 0 for 4:3. The disc is 4:3 when imported, so 3 can only come
  // from the edit. OpenVtsi counts title sets from 1, so its 1 is GetVts(0).
  EXPECT_EQ(ifo->vtsi_mat->vts_video_attr.display_aspect_ratio, 3);
}

}  // namespace
