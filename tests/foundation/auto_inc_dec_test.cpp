/*
 * Exercises a reference-counted holder that adds one to an integer when created and takes one off
 * when its last reference goes, then passes the new value to an optional callback. The integer
 * belongs to the test and the holder keeps a pointer to it, so it has to outlive the holder.
 * Errors during release are caught through the loop exception handler, which the last test
 * replaces and then removes.
 */
#include "foundation/messaging/auto_inc_dec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plat/messages.h"
#include "rtl/exception.h"

namespace {

TEST(AutoIncDecTest, NestedHoldersCountUpAndReportOnTheWayDown) {
  // Holders are not tied to a release order: whichever goes first reports 1 and the other reports
  // 0.
  for (bool innerFirst : {true, false}) {
    SCOPED_TRACE(innerFirst ? "inner released first" : "outer released first");
    int32_t counter = 0;
    std::vector<int32_t> calls;
    auto cb = [&](int32_t v) { calls.push_back(v); };
    IPtr<IAutoIncDecIntegerValue> outer, inner;
    newAutoIncDecIntegerValue(&counter, cb, outer);
    newAutoIncDecIntegerValue(&counter, cb, inner);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(outer->getValue(), 2);
    EXPECT_TRUE(calls.empty());  // not called on the increase
    (innerFirst ? inner : outer).reset();
    EXPECT_EQ(counter, 1);
    (innerFirst ? outer : inner).reset();
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(calls, (std::vector<int32_t>{1, 0}));
  }
}

TEST(AutoIncDecTest, CountsOnlyWhenTheLastReferenceGoes) {
  // Starting at 5 shows that the holder gives back just its own step: 5, 6, then 5 again.
  int32_t counter = 5;
  int calls = 0;
  IPtr<IAutoIncDecIntegerValue> a;
  newAutoIncDecIntegerValue(
      &counter, [&](int32_t) { ++calls; }, a);
  // This pointer shares the same object through another interface, so resetting the first one must
  // change nothing.
  IPtr<IPostMessageUserData> second(a);
  EXPECT_EQ(a->getName(), "TAutoIncDecIntegerValue");
  a.reset();
  EXPECT_EQ(counter, 6);
  EXPECT_EQ(calls, 0);
  second.reset();
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(calls, 1);
}

TEST(AutoIncDecTest, WithoutCallbackAndWithoutCounter) {
  int32_t counter = 0;
  {
    IPtr<IAutoIncDecIntegerValue> a;
    newAutoIncDecIntegerValue(&counter, nullptr, a);
    EXPECT_EQ(counter, 1);
  }
  EXPECT_EQ(counter, 0);
  IPtr<IAutoIncDecIntegerValue> none;
  try {
    newAutoIncDecIntegerValue(nullptr, nullptr, none);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(TAutoIncDecIntegerValue.Create) The integer value pointer is unassigned.");
  }
  EXPECT_FALSE(none);
}

// Errors on the way down cannot leave a destructor: they reach the loop exception handler.
TEST(AutoIncDecTest, NegativeCounterAndRaisingCallbackGoToTheLoopHandler) {
  std::vector<std::string> reported;
  // The handler refers to the local vector, so it is removed below before that vector goes out of
  // scope.
  plat::SetLoopExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& x) {
      reported.push_back(x.Message);
    }
  });
  int32_t counter = 0;
  int calls = 0;
  {
    IPtr<IAutoIncDecIntegerValue> a;
    newAutoIncDecIntegerValue(
        &counter, [&](int32_t) { ++calls; }, a);
    // The release now takes the counter from 0 to -1, which is reported instead of calling the
    // callback.
    counter = 0;  // someone else took it down
  }
  EXPECT_EQ(counter, -1);
  EXPECT_EQ(calls, 0);
  {
    // Declared before b and therefore destroyed after it, so the counter still exists when b is
    // released.
    int32_t c2 = 0;
    IPtr<IAutoIncDecIntegerValue> b;
    newAutoIncDecIntegerValue(
        &c2, [](int32_t) { throw Exception("callback failed"); }, b);
  }
  plat::SetLoopExceptionHandler(nullptr);
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "(TAutoIncDecIntegerValue.Destroy) The integer value is now negative.",
                          "callback failed"}));
}

}  // namespace
