// Entry point of the interface tests: one QApplication on the offscreen platform for the whole run.
#include <QApplication>

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer, and its locks and semaphores are futexes the sanitizer does
// not see: the memory calls Qt makes itself (its raster engine paints a shown window on pooled
// threads) would look racy. Only calls from instrumented code, ours, are checked.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
