#pragma once
// The fixture of the model operations' tests: every case starts from a fresh import of a test disc.
#include <gtest/gtest.h>

#include <memory>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace dvdtest {

class FreshDiscTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }

  // Imports the disc into dvd; skips the case when the disc was not built. A SetUp that goes on
  // after it returns when dvd is still null.
  void ImportFresh(const char* disc) {
    if (!testsupport::DiscPresent(disc)) GTEST_SKIP() << disc << " was not built";
    dvd = ImportDisc(disc);
    ASSERT_NE(dvd, nullptr) << disc;
  }

  std::unique_ptr<CDvd> dvd;
};

}  // namespace dvdtest
