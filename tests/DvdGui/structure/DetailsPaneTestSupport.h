#pragma once
// The fixture of the tests of the PGC view and the domain view: a node details pane (with its two
// docking frames and their views) in a shown window, and a test disc imported without a document.
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "DVD/tree/Dvd.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace structuretest {

class DetailsPaneTest : public ::testing::Test {
protected:
  // Imports the disc and shows the pane (the test is skipped when the disc was not built).
  void Open(const char* disc) {
    if (!testsupport::DiscPresent(disc)) GTEST_SKIP() << disc << " was not built";
    dvd = mediatest::ImportDisc(disc);
    ASSERT_TRUE(dvd);
    host.resize(1000, 700);
    ASSERT_TRUE(pane.Create("", 0x50000000, QRect(0, 0, 1000, 700), &host, 32345));
    host.show();
  }
  void TearDown() override {
    if (dvd) pane.ShowNode(nullptr, nullptr);
  }

  testsupport::SettingsSandbox settings;
  std::unique_ptr<CDvd> dvd;
  QWidget host;
  CNodeDetailsView pane;
};

}  // namespace structuretest
