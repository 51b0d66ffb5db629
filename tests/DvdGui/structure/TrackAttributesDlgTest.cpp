// The video, audio and sub-picture attribute dialogs as tables of bytes in, what the user does, and
// bytes out after OK.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "DVD/ifo/DVDTypes.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/structure/AudioAttributesDlg.h"
#include "DvdGui/structure/SubpictureAttributesDlg.h"
#include "DvdGui/structure/VideoAttributesDlg.h"
#include "tests/support/QtTestSupport.h"

namespace {

// What the user does: a combo chosen by its item data, a box or radio clicked.
void Choose(QDialog& dialog, const char* combo, int data) {
  // The lookup is by exact object name, so the trailing space in names such as "mode " and
  // "Letterboxed " matters.
  auto* box = dialog.findChild<QComboBox*>(combo);
  // A fatal assertion in a helper returns from the helper only. The case still runs on to its byte
  // comparison, so the streamed name tells which control was missing.
  ASSERT_NE(box, nullptr) << combo;
  SelectComboByData(box, data);
  // Qt emits activated only for a choice made by the user, not for an index set from code, so it
  // is raised by hand to reach slots that listen to it.
  emit box->activated(box->currentIndex());
}

void Click(QDialog& dialog, const char* name) {
  auto* button = dialog.findChild<QAbstractButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  // A disabled button ignores click(), so a case also fails if the dialog has the control it needs
  // greyed out.
  button->click();
}

using Action = std::function<void(QDialog&)>;

// Each case feeds a two-byte record to a fresh dialog that is never shown, and compares both bytes
// after accept(), so a change outside the intended bits fails too.
TEST(TrackAttributesDlgTest, VideoFieldsChangeOnlyWhereTheUserChangedThem) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> in;
    Action act;
    std::vector<std::uint8_t> out;
  };
  // Example: from 0x5C, forbidding both conversions sets the two low bits, giving 0x5F; switching
  // to 4:3 also clears the aspect bits 2 and 3, giving 0x53. In the second byte, resolution 2 is
  // stored shifted left by two, as 0x08.
  const Case cases[] = {
      {"untouched, coding mode 2 and an unknown bit kept", {0x9C, 0x21}, [](QDialog&) {}, {0x9C, 0x21}},
      {"16:9 with both conversions turned off", {0x5C, 0x00},
       [](QDialog& d) { Click(d, "pan/scan"), Click(d, "letterbox"); }, {0x5F, 0x00}},
      {"16:9 switched to 4:3 forbids both conversions", {0x5C, 0x00}, [](QDialog& d) { Click(d, "Normal (4:3)"); },
       {0x53, 0x00}},
      {"4:3 letterboxed", {0x50, 0x00}, [](QDialog& d) { Click(d, "Letterboxed "); }, {0x53, 0x02}},
      {"NTSC caption on field 1", {0x40, 0x01}, [](QDialog& d) { Click(d, "field 1"); }, {0x40, 0x81}},
      {"PAL film becomes camera", {0x50, 0x81}, [](QDialog& d) { Choose(d, "mode ", 0); }, {0x50, 0x80}},
      {"resolution changed, coding mode 2 kept", {0x90, 0x00}, [](QDialog& d) { Choose(d, "Resolution", 2); },
       {0x90, 0x08}},
      {"MPEG-1 chosen", {0x50, 0x00}, [](QDialog& d) { Choose(d, "Coding mode", 0); }, {0x10, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVideoAttributesDlg dialog(c.in.data(), nullptr);
    c.act(dialog);
    dialog.accept();
    EXPECT_EQ(std::vector<std::uint8_t>(dialog.GetAttributes(), dialog.GetAttributes() + 2), c.out);
  }
  // The aspect rule at start: a 16:9 record with both conversions allowed.
  const std::uint8_t wide[2] = {0x5C, 0x00};
  CVideoAttributesDlg dialog(wide, nullptr);
  // Both boxes start checked because the two low bits of 0x5C, which forbid the conversions, are
  // clear.
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("pan/scan")->isChecked());
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("letterbox")->isChecked());
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("Letterboxed ")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QRadioButton*>("NTSC")->isEnabled());
}

TEST(TrackAttributesDlgTest, AudioAndSubpictureRecordsKeepWhatNoControlChanged) {
  const int english = FindLanguage("en");
  // The index is used to build a menu command below; a result of -1 would turn that command into
  // the "undefined" one.
  ASSERT_GE(english, 0);
  struct Case {
    const char* name;
    bool audio;
    std::vector<std::uint8_t> in;
    Action act;
    std::vector<std::uint8_t> out;
    // Text expected in the language field after OK: a known code shows its name, an unknown one
    // its two letters.
    const char* language;
  };
  // Example: choosing 2 channels turns 0x07 into 0x01, since the count is stored less one. Coding
  // mode 3 gives 0x60 in the first byte; quantization 3 and sample rate 1 combine to 0xD0 in the
  // second.
  const Case cases[] = {
      {"audio: unknown language and 8 channels kept", true, {0x04, 0x07, 'q', 'q', 0, 0, 0}, [](QDialog&) {},
       {0x04, 0x07, 'q', 'q', 0, 0, 0}, "qq"},
      {"audio: 2 channels chosen", true, {0x04, 0x07, 'e', 'n', 0, 0, 0},
       [](QDialog& d) { Choose(d, "Channels", 2); }, {0x04, 0x01, 'e', 'n', 0, 0, 0}, "English"},
      {"audio: undefined clears code and type", true, {0x07, 0x00, 'e', 'n', 0, 1, 0},
       [](QDialog& d) { static_cast<CTrackAttributesDlg&>(d).OnLanguageCommand(kLanguageMenuUndefined); },
       {0x03, 0x00, 0, 0, 0, 1, 0}, "undefined"},
      {"audio: a command past the table does nothing", true, {0x04, 0x00, 'q', 'q', 0, 0, 0},
       [](QDialog& d) {
         // Language i has the command kLanguageMenuUndefined + 1 + i, so adding the whole count
         // gives the first value past the last language.
         static_cast<CTrackAttributesDlg&>(d).OnLanguageCommand(kLanguageMenuUndefined + 1 + GetLanguageCount());
       },
       {0x04, 0x00, 'q', 'q', 0, 0, 0}, "qq"},
      {"audio: MPEG2, 96 kHz, DRC", true, {0x00, 0x00, 0, 0, 0, 0, 0},
       [](QDialog& d) { Choose(d, "Coding mode", 3), Choose(d, "Sample rate", 1), Choose(d, "Quantization", 3); },
       {0x60, 0xD0, 0, 0, 0, 0, 0}, "undefined"},
      {"sub-picture: English picked, forced", false, {0xFC, 0x00, 0, 0, 0, 0},
       [english](QDialog& d) {
         static_cast<CTrackAttributesDlg&>(d).OnLanguageCommand(kLanguageMenuUndefined + 1 + english);
         // The description lands in the last byte, while the language command before it set the
         // two letters and the low bit of the first byte.
         Choose(d, "Description", 9);
       },
       {0xFD, 0x00, 'e', 'n', 0, 9}, "English"},
      {"sub-picture: unknown code and description kept", false, {0x01, 0x00, 'z', 'z', 0, 4}, [](QDialog&) {},
       {0x01, 0x00, 'z', 'z', 0, 4}, "zz"},
  };
  // Declared ahead of the loop so that it outlives every dialog created there.
  testsupport::SettingsSandbox settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CTrackAttributesDlg> dialog;
    if (c.audio)
      dialog = std::make_unique<CAudioAttributesDlg>(c.in.data(), nullptr);
    else
      dialog = std::make_unique<CSubpictureAttributesDlg>(c.in.data(), nullptr);
    c.act(*dialog);
    dialog->accept();
    // The expected record sets the length compared: seven bytes for audio, six for sub-pictures.
    EXPECT_EQ(std::vector<std::uint8_t>(dialog->GetRecord(), dialog->GetRecord() + c.out.size()), c.out);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("Language")->text().toStdString(), c.language);
  }
}

}  // namespace
