#include "DvdGui/editors/ProhibitedOpsDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <array>
#include <set>

#include "Shared/ByteOrder.h"

namespace {

using Mask = std::array<std::uint8_t, 4>;

Mask Result(const CProhibitedOpsDlg& dialog) {
  Mask mask;
  std::copy(dialog.GetMask(), dialog.GetMask() + 4, mask.begin());
  return mask;
}

QPushButton* Button(const CProhibitedOpsDlg& dialog, int id) {
  return dialog.findChild<QPushButton*>(QString::number(id));
}

// Each box stands for its user operation: checked alone it sets exactly that bit of the disc-order
// mask (UOP n in bit n mod 8 of byte 3 - n div 8), and a mask with only that bit checks only it.
TEST(ProhibitedOpsDlgTest, EachBoxIsItsUserOperationBit) {
  std::set<int> uops;
  for (const CProhibitedOpsDlg::CBox& box : CProhibitedOpsDlg::Boxes()) {
    SCOPED_TRACE(box.label);
    uops.insert(box.uop);
    Mask bit{};
    bit[static_cast<std::size_t>(3 - box.uop / 8)] = static_cast<std::uint8_t>(1u << (box.uop % 8));
    EXPECT_EQ(GetBigEndian32(bit.data()), 1u << box.uop);

    const Mask none{};
    CProhibitedOpsDlg dialog(none.data(), nullptr);
    ASSERT_NE(dialog.GetBox(box.id), nullptr);
    EXPECT_EQ(dialog.GetBox(box.id)->objectName().toStdString(), std::to_string(box.id));
    EXPECT_EQ(dialog.GetBox(box.id)->text().toStdString(), box.label);
    // Through the widgets' own click: the dialog is never shown, so it has no layout a mouse click's
    // position could be trusted to fall on.
    dialog.GetBox(box.id)->click();
    Button(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Result(dialog), bit);

    CProhibitedOpsDlg shown(bit.data(), nullptr);
    for (const CProhibitedOpsDlg::CBox& other : CProhibitedOpsDlg::Boxes())
      EXPECT_EQ(shown.GetBox(other.id)->isChecked(), other.id == box.id) << other.label;
  }
  EXPECT_EQ(uops.size(), 25u);
  EXPECT_EQ(*uops.rbegin(), 24);
  EXPECT_EQ(CProhibitedOpsDlg(nullptr, nullptr).objectName().toStdString(), "Prohibited User Operations");
}

// Set All and Clear All touch bits 0 to 24 only, and only with OK; bits 25 to 31 survive.
TEST(ProhibitedOpsDlgTest, SetAllAndClearAllKeepTheBitsWithoutABox) {
  struct Case {
    const char* name;
    Mask start;
    int button;  // 3 Clear All, 4 Set All
    bool ok;
    Mask expected;
  };
  const Case cases[] = {
      {"set all on 0", {0, 0, 0, 0}, 4, true, {0x01, 0xFF, 0xFF, 0xFF}},
      {"clear all keeps bits 25-31", {0xFF, 0xFF, 0xFF, 0xFF}, 3, true, {0xFE, 0, 0, 0}},
      {"set all keeps bits 25-31", {0xA4, 0, 0x10, 0}, 4, true, {0xA5, 0xFF, 0xFF, 0xFF}},
      {"cancel keeps the mask", {0x80, 0x12, 0x34, 0x56}, 4, false, {0x80, 0x12, 0x34, 0x56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProhibitedOpsDlg dialog(c.start.data(), nullptr);
    Button(dialog, c.button)->click();
    EXPECT_EQ(Result(dialog), c.start);  // nothing before OK
    Button(dialog, c.ok ? 1 : 2)->click();
    EXPECT_EQ(Result(dialog), c.expected);
  }
}

}  // namespace
