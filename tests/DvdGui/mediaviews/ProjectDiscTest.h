#pragma once
// The fixture of the disc tests that edit a test disc through a project window: the disc imported
// and scanned, an export of it as it came, and exports of the current revision to compare with.
#include <gtest/gtest.h>

#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace mediatest {

class ProjectDiscTest : public ::testing::Test {
protected:
  // Imports the test disc, waits for its scans and keeps its first export in original.
  void Import(const char* disc) {
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    doc = testsupport::ImportScanned(app, testsupport::DiscDir(disc).string());
    ASSERT_NE(doc, nullptr);
    original = Export();
  }
  void TearDown() override { testsupport::ProcessDeferredDeletes(); }

  // Writes the current revision into exported/VIDEO_TS and returns the files written.
  FolderFiles Export() { return ExportCopy(testsupport::DiscOf(doc), exported / "VIDEO_TS"); }
  // The last step carries the label, and Undo of it gives back the first export byte for byte.
  void ExpectUndoRestores(const char* label) {
    EXPECT_EQ(doc->GetRevision(doc->GetCurrentRevision()).description, label);
    doc->OnUndo();
    Drain();
    EXPECT_TRUE(Export() == original) << label;
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  CDvdGuiApp app;
  CDvdDoc* doc = nullptr;
  testsupport::TempDir exported;
  FolderFiles original;
};

}  // namespace mediatest
