// Title sets of real size, made by the generator of the speed measurements: what works on a small
// disc works on ten thousand cells.
#include <gtest/gtest.h>

#include <string>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Messages(const CMessageSink& sink) {
  std::string text;
  for (const CLogMessage* m : sink.GetMessages())
    if (m && m->text) text += *m->text + "\n";
  return text;
}

}  // namespace

// A title set of ten thousand cells in PGCs of 255, saved, then every block of one PGC hidden (255
// blocks replaced by hidden copies) and saved again, with an undo snapshot alive as the project
// keeps one: the project stays saveable and reads back.
TEST(LargeTitleSet, HidingTheBlocksOfAPgcKeepsTheProjectSaveable) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 10000;
  shape.vobusPerCell = 2;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr)) << Messages(sink);
  ASSERT_TRUE(vobtest::WaitForScans({&dvd.GetVts(0)->GetTitleBlocks(), &dvd.GetVts(0)->GetMenuBlocks()}));
  {
    CMemoryOutStream out;
    ASSERT_TRUE(dvd.Save(sink, out, nullptr)) << Messages(sink);
  }
  CPgc* pgc = dvd.GetVts(0)->GetPgcs().GetPgc(0);
  ASSERT_EQ(pgc->GetCellCount(), 255u);
  const CDvd snapshot(dvd);
  pgc->HideAllBlocks(true);
  CMemoryOutStream out;
  ASSERT_TRUE(dvd.Save(sink, out, nullptr)) << Messages(sink);
  CDvd loaded;
  CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
  EXPECT_TRUE(loaded.Load(sink, in, nullptr)) << Messages(sink);
}
