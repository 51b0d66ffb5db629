// The PGC dialogs as a user works them: values in, what the user does, values out. The stream choice
// of sub-picture and audio tracks, the block attributes and the PGC's links, still time and playback
// mode, with its refusal of program counts the mode byte cannot hold.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/structure/PgcASSelDlg.h"
#include "DvdGui/structure/PgcCellAttributesDlg.h"
#include "DvdGui/structure/PgcExtrasDlg.h"
#include "DvdGui/structure/PgcSSSelDlg.h"
#include "Shared/MessageSink.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

using cmdedittest::Choose;
using cmdedittest::Control;
using cmdedittest::Entries;

// Flattens the entry into four stream numbers followed by the available flag, the order used by
// the expected values in the cases. As a vector of int it compares in one step and prints as
// numbers.
std::vector<int> Streams(const CSubpictureControl& entry) {
  return {entry.streams[0], entry.streams[1], entry.streams[2], entry.streams[3], entry.available};
}

TEST(PgcDialogsTest, SubpictureStreamChoice) {
  struct Case {
    const char* name;
    // In these cases 0x0C makes the video 16:9, and 0x02 on top of it takes pan-scan away.
    std::uint8_t video;  // first video attribute byte
    CSubpictureControl entry;
    std::function<void(CPgcSSSelDlg&)> act;
    const char* firstLabel;
    bool panScanShown, panScanEnabled;
    std::vector<int> out;
  };
  // Four different numbers, so that a value written to the wrong place, or one not reset to 0,
  // shows up in the result.
  const CSubpictureControl used{{1, 2, 3, 4}, 1};
  const Case cases[] = {
      {"4:3 writes the normal stream only", 0x00, used,
       [](CPgcSSSelDlg& d) { Choose(Control<QComboBox>(&d, CPgcSSSelDlg::kFirstCombo), 5); },
       "Stream for Normal view", false, true, {5, 0, 0, 0, 1}},
      {"16:9 with both conversions", 0x0C, used, [](CPgcSSSelDlg&) {}, "Stream for Wide view", true, true,
       {0, 2, 3, 4, 1}},
      {"16:9 without pan-scan writes 0 for it", 0x0E, used, [](CPgcSSSelDlg&) {}, "Stream for Wide view", true, false,
       {0, 2, 3, 0, 1}},
      {"unchecking enabled writes zeros", 0x0C, used,
       [](CPgcSSSelDlg& d) { Control<QCheckBox>(&d, CPgcSSSelDlg::kEnabled)->click(); }, "Stream for Wide view", true,
       false, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint8_t video[2] = {c.video, 0};
    // The second argument is a bit mask of the streams that exist: 0x3 stands for streams 0 and 1.
    // It affects the labels, not what may be chosen, as the first case picks 5.
    CPgcSSSelDlg dialog(video, 0x3, c.entry, nullptr);
    EXPECT_EQ(Control<QLabel>(&dialog, CPgcSSSelDlg::kFirstLabel)->text().toStdString(), c.firstLabel);
    auto* panScan = Control<QComboBox>(&dialog, CPgcSSSelDlg::kPanScanCombo);
    // isHidden() tells whether the combo box was hidden explicitly. isVisible() would be false
    // throughout, because the dialog is never shown.
    EXPECT_EQ(!panScan->isHidden(), c.panScanShown);
    c.act(dialog);
    EXPECT_EQ(panScan->isEnabled(), c.panScanEnabled);
    dialog.accept();
    // The first number serves 4:3 and is 0 for 16:9, where the other three count instead. So {1,
    // 2, 3, 4} turns into {5, 0, 0, 0} in the first case and {0, 2, 3, 4} in the second.
    EXPECT_EQ(Streams(dialog.m_entry), c.out);
  }
  const std::uint8_t video[2] = {0, 0};
  // With mask 0x1 stream 0 exists and gets a plain label, while stream 31, whose bit is clear, is
  // named as not available.
  CPgcSSSelDlg dialog(video, 0x1, CSubpictureControl{}, nullptr);
  auto* first = Control<QComboBox>(&dialog, CPgcSSSelDlg::kFirstCombo);
  EXPECT_EQ(first->itemText(0).toStdString(), " 0 ");
  EXPECT_EQ(first->itemText(31).toStdString(), " 31 - not available");
}

TEST(PgcDialogsTest, AudioStreamChoice) {
  const std::uint8_t attributes[8] = {0x00, 0x01};  // AC-3, 2 channels
  // One coding per stream, with 255 for a stream that is not there. The format field takes its
  // name from the attributes, coding 0, while the entries of the list take theirs from this array.
  const std::uint8_t codings[8] = {0, 2, 255, 255, 255, 255, 255, 255};
  CPgcASSelDlg dialog(attributes, codings, CAudioControl{1, 1}, nullptr);
  EXPECT_EQ(Control<QLineEdit>(&dialog, CPgcASSelDlg::kFormat)->text().toStdString(),
            " " + AudioFormatName(0) + " 2-ch");
  auto* stream = Control<QComboBox>(&dialog, CPgcASSelDlg::kStreamCombo);
  EXPECT_EQ(stream->currentData().toInt(), 1);
  EXPECT_EQ(stream->itemText(1).toStdString(), " 1 - " + AudioFormatName(2));
  EXPECT_EQ(stream->itemText(3).toStdString(), " 3 - not available");
  // A stream the material does not hold can still be chosen.
  ASSERT_TRUE(Choose(stream, 3));
  dialog.accept();
  EXPECT_EQ(dialog.m_entry.stream, 3);
  EXPECT_EQ(dialog.m_entry.available, 1);

  CPgcASSelDlg off(attributes, codings, CAudioControl{1, 1}, nullptr);
  // Switching the track off must reset the stream number along with the flag; the 1 it started
  // with may not remain.
  Control<QCheckBox>(&off, CPgcASSelDlg::kEnabled)->click();
  EXPECT_FALSE(Control<QComboBox>(&off, CPgcASSelDlg::kStreamCombo)->isEnabled());
  off.accept();
  EXPECT_EQ(off.m_entry.stream, 0);
  EXPECT_EQ(off.m_entry.available, 0);
}

TEST(PgcDialogsTest, BlockAttributes) {
  CCommandGroup commands(COMMANDS_CELL, nullptr);
  commands.Add(CCommandBytes{});
  commands.Add(CCommandBytes{});
  // A command number beyond the cell commands shows "no command" and comes back as it was.
  CPgcCellAttributesDlg dialog(&commands, 5, 254, 1, 0, nullptr);
  auto* command = Control<QComboBox>(&dialog, CPgcCellAttributesDlg::kCommandCombo);
  auto* still = Control<QComboBox>(&dialog, CPgcCellAttributesDlg::kStillCombo);
  // Entry 0 is "no command", followed by one entry for each of the two cell commands. The stored 5
  // has no entry and must not gain one.
  EXPECT_EQ(Entries(command), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(command->currentText().toStdString(), "no command");
  EXPECT_EQ(still->currentText().toStdString(), "254 seconds");
  EXPECT_EQ(still->itemText(still->count() - 1).toStdString(), "254 seconds");
  EXPECT_EQ(still->itemText(1).toStdString(), "infinity");
  // The 256 entries match the values of one byte. Infinity is placed second, which is why the list
  // ends with 254 seconds.
  EXPECT_EQ(still->count(), 256);
  Control<QCheckBox>(&dialog, CPgcCellAttributesDlg::kSeamlessCheck)->click();
  dialog.accept();
  EXPECT_EQ(dialog.m_commandNumber, 5);
  // The number was out of range but nobody touched it, so the dialog must not report a change, or
  // accepting would overwrite the stored value.
  EXPECT_FALSE(dialog.CommandNumberChanged());
  EXPECT_EQ(dialog.m_seamless, 1);
  EXPECT_TRUE(dialog.SeamlessChanged());
  EXPECT_FALSE(dialog.StillTimeChanged());
  // The member follows the choice at once; accept() has already run and is not called again.
  ASSERT_TRUE(Choose(command, 0));
  EXPECT_EQ(dialog.m_commandNumber, 0);
}

class PgcExtrasDlgTest : public ::testing::Test {
public:
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
    CMessageSink sink;
    ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    // Title 1's PGC (three programs); PGC 2 of the list plays title 2.
    pgc = dvd.GetVts(0)->GetPgcs().GetPgc(0);
    // The playback mode test depends on this count: 3 is the largest number of programs it may
    // accept, and 4 is its refused value.
    ASSERT_EQ(pgc->GetProgramCount(), 3u);
  }
  CDvd dvd;
  CPgc* pgc = nullptr;
};

TEST_F(PgcExtrasDlgTest, LinksKeepWhatTheirListDoesNotOffer) {
  // PGC 2 belongs to another title, so the list would not offer it by itself. Storing it as the
  // link makes the dialog add it, and accepting unchanged must give it back.
  pgc->Fields().next = 2;
  pgc->Fields().previous = 0;
  pgc->Fields().goUp = 0xFFFF;
  CPgcExtrasDlg dialog(*pgc, nullptr);
  auto* next = Control<QComboBox>(&dialog, CPgcExtrasDlg::kNextCombo);
  EXPECT_EQ(Entries(next), (std::vector<int>{0, 1, 2})) << "0, the PGC of the same title, the stored link";
  EXPECT_EQ(next->currentData().toInt(), 2);
  EXPECT_EQ(Entries(Control<QComboBox>(&dialog, CPgcExtrasDlg::kGoUpCombo)), (std::vector<int>{0, 1, 0xFFFF}))
      << "a title PGC has no Resume";
  dialog.accept();
  EXPECT_EQ(dialog.m_next, 2);
  EXPECT_EQ(dialog.m_goUp, 0xFFFF);

  // Picking another entry replaces it.
  CPgcExtrasDlg picked(*pgc, nullptr);
  // Once 0 is picked, the stored link 2 no longer counts, although it stays in the list.
  ASSERT_TRUE(Choose(Control<QComboBox>(&picked, CPgcExtrasDlg::kNextCombo), 0));
  picked.accept();
  EXPECT_EQ(picked.m_next, 0);

  // A menu PGC lists Resume first and every PGC of its list.
  CPgc* menu = dvd.GetVts(0)->GetLanguageUnits().GetUnit(0)->GetPgc(0);
  ASSERT_NE(menu, nullptr);
  CPgcExtrasDlg menuDialog(*menu, nullptr);
  const std::vector<int> goUp = Entries(Control<QComboBox>(&menuDialog, CPgcExtrasDlg::kGoUpCombo));
  ASSERT_GE(goUp.size(), 3u);
  EXPECT_EQ(goUp[0], 0xFFFF);
  EXPECT_EQ(goUp[1], 0);
  EXPECT_EQ(goUp[2], 1);
}

TEST_F(PgcExtrasDlgTest, PlaybackModeAndItsProgramCount) {
  // Created before the dialogs, because a refused program count brings up a message box that
  // nobody would close in a test.
  testsupport::MessageBoxAnswers boxes;
  struct Case {
    const char* name;
    std::uint8_t mode;
    int radio;
    const char* typed;  // null: nothing typed
    bool accepted;
    std::uint8_t out;
  };
  // In the expected bytes the first argument of MakePlaybackMode is 2 for random and 1 for
  // shuffle, the second the number of programs. Sequential is plain 0, whatever count was stored
  // before.
  const Case cases[] = {
      {"random with an empty field takes two", 0, CPgcExtrasDlg::kRandom, nullptr, true, MakePlaybackMode(2, 2)},
      {"typing 3 then gives three", 0, CPgcExtrasDlg::kRandom, "3", true, MakePlaybackMode(2, 3)},
      {"shuffle", 0, CPgcExtrasDlg::kShuffle, "3", true, MakePlaybackMode(1, 3)},
      {"200 programs are refused", 0, CPgcExtrasDlg::kRandom, "200", false, 0},
      {"more than the PGC's programs are refused", 0, CPgcExtrasDlg::kRandom, "4", false, 0},
      {"sequential", MakePlaybackMode(2, 3), CPgcExtrasDlg::kSequential, nullptr, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pgc->Fields().playbackMode = c.mode;
    CPgcExtrasDlg dialog(*pgc, nullptr);
    auto* field = Control<QLineEdit>(&dialog, CPgcExtrasDlg::kProgramCount);
    // Cleared before the click, because choosing random with an empty field is what fills in the
    // default of two. The sequential case keeps its stored count.
    if (c.mode == 0) field->clear();
    Control<QRadioButton>(&dialog, c.radio)->click();
    EXPECT_EQ(field->isEnabled(), c.radio != CPgcExtrasDlg::kSequential);
    if (c.typed) cmdedittest::Type(field, c.typed);
    // The texts add up over the cases, so the count is taken just before accept(): a refusal must
    // add exactly one message and a success none.
    const std::size_t shown = boxes.Texts().size();
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(boxes.Texts().size(), shown + (c.accepted ? 0 : 1));
    if (c.accepted) {
      EXPECT_EQ(dialog.m_playbackMode, c.out);
    }
  }
  // This message comes from the case that typed 4, as the sequential case after it shows none. The
  // upper bound is the PGC's own three programs.
  EXPECT_EQ(boxes.Texts().back(), "The number of programs for random and shuffle playback must be 2 to 3.");
  // An emptied field is named as such.
  CPgcExtrasDlg dialog(*pgc, nullptr);
  Control<QRadioButton>(&dialog, CPgcExtrasDlg::kRandom)->click();
  // Cleared after the click this time; before it, the click would fill in two and the field would
  // not be empty on accept().
  Control<QLineEdit>(&dialog, CPgcExtrasDlg::kProgramCount)->clear();
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.Texts().back(), "The number of programs for random and shuffle playback is empty; type 2 to 3.");
}

}  // namespace
