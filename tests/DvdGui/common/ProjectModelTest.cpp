// The disc model every project document gets: its export runs the structure checker first and logs
// what it finds as warnings, and still writes the disc (users open damaged discs to repair them).
#include "DvdGui/common/ProjectModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "Shared/MessageSink.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

TEST(ProjectModelTest, AnExportWarnsOfTheCheckersProblemsAndWritesTheDisc) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "pal_simple was not built";
  std::unique_ptr<CProjectModel> model = CProjectModel::CreateEmpty();
  CMessageSink importSink;
  ASSERT_TRUE(model->ImportFolder(&importSink, testsupport::DiscDir("pal_simple").string(), nullptr));
  auto* dvd = dynamic_cast<CDvd*>(model->GetRoot());
  ASSERT_NE(dvd, nullptr);
  // A next PGC that does not exist: players may refuse it, the checker names it.
  dvd->GetVts(0)->GetPgcs().GetPgc(0)->Fields().next = 9;

  testsupport::TempDir temp;
  const fs::path out = temp / "VIDEO_TS";
  fs::create_directories(out);
  CMessageSink sink;
  ASSERT_TRUE(model->ExportFolder(&sink, out.string(), false, nullptr, nullptr, nullptr));
  EXPECT_TRUE(sink.HasMessage(LOG_WARNING, "The disc has 1 problem(s) that players may refuse."));
  EXPECT_TRUE(
      sink.HasMessage(LOG_INFO, "The disc was written as it is, with the 1 problem(s) players may refuse."));
  EXPECT_TRUE(sink.HasMessage(LOG_WARNING, "VTS 1/PGC 1:NextPgc >> Invalid NextPGC destination"));
  EXPECT_FALSE(sink.m_error);
  EXPECT_TRUE(fs::exists(out / "VIDEO_TS.IFO"));
}
