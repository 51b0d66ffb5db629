/*
 * Calls a member function through the base callback type and compares its 64-bit result with the
 * value computed directly.
 */
#include "Shared/Callback.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CTarget {
  std::int64_t Twice(int* value) { return 2 * static_cast<std::int64_t>(*value); }
};

TEST(Callback, MemberCallbackReturnsTheTargetsResultUnchanged) {
  CTarget target;
  std::unique_ptr<CCallback<int*>> callback =
      std::make_unique<CMemberCallback<int*, CTarget>>(&target, &CTarget::Twice);
  // Doubling 0x40000000 gives 0x80000000, which a signed 32-bit result would turn negative.
  for (int value : {0, -1, 0x40000000}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(callback->Invoke(&value), 2 * static_cast<std::int64_t>(value));
  }
}

}  // namespace
