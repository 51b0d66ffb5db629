// The save's last guard at the size where it matters: a project of many blocks is read back while it
// is written, the reading waiting for the writing, as the program saves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobData.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "platform/ReplacingFile.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/TestSupport.h"

namespace {

// Of 3,000 cells, the project is many times the write buffer: the reader works on the records while
// the model writes later ones, and accepts them; the file it judged is the one put in place.
TEST(ProjectReadBack, AProjectOfManyBlocksIsReadBackWhileItIsWritten) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  testsupport::TempDir temp;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 3000;
  ASSERT_TRUE(testsupport::MakeGeneratedDisc(temp.Path(), shape));
  CDvd dvd;
  CMessageSink sink;
  ASSERT_TRUE(dvd.ImportFolder(sink, (temp / "VIDEO_TS").string(), nullptr));
  ASSERT_TRUE(vobtest::WaitForScans({&dvd.GetVts(0)->GetTitleBlocks(), &dvd.GetVts(0)->GetMenuBlocks()}));
  const std::string project = (temp / "disc.qvp").string();
  bool readsBack = false;
  std::uint64_t sizeRead = 0;
  std::string error, readError;
  CArchiveOutStream out;  // gone, and its reader with it, before what the reader writes to
  ASSERT_TRUE(out.Open(project, &error)) << error;
  out.Follow([&](const platform::CGrowingFile& newFile) {
    CArchiveInStream in;
    CMessageSink reader;
    readsBack = in.Open(newFile, &readError) && dvd.ReadsBack(reader, in, nullptr);
    sizeRead = in.m_byteCount;
  });
  ASSERT_TRUE(dvd.Save(sink, out, nullptr));
  ASSERT_TRUE(out.Finish(&error)) << error;
  EXPECT_TRUE(readsBack) << readError;
  ASSERT_TRUE(out.Commit(&error)) << error;
  EXPECT_GT(sizeRead, 8u * 64 * 1024);
  EXPECT_EQ(sizeRead, std::filesystem::file_size(project));
}

}  // namespace
