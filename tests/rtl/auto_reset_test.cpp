/*
 * Checks a scope guard that sets a variable while it lives: with two arguments its end puts back
 * the value it found, also when an exception unwinds the scope, and a third argument names the
 * value to leave instead.
 */
#include "rtl/auto_reset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(AutoReset, PutsBackThePreviousValueWhenTheScopeEnds) {
  bool flag = false;
  {
    TAutoReset<bool> outer(flag, true);
    EXPECT_TRUE(flag);
    {
      // Lowering the flag here, instead of restoring it, would clear it while outer still runs.
      TAutoReset<bool> inner(flag, true);
    }
    EXPECT_TRUE(flag) << "the inner scope gives back what the outer one set";
  }
  EXPECT_FALSE(flag);
}

TEST(AutoReset, SetsTheNamedValueAtTheEndWhateverItWasBefore) {
  bool busy = true;
  {
    TAutoReset<bool> scope(busy, true, false);
    EXPECT_TRUE(busy);
  }
  EXPECT_FALSE(busy) << "lowered although it was raised before the scope";
}

TEST(AutoReset, EndsOnAnExceptionAsOnAReturn) {
  std::string text = "before";
  EXPECT_THROW(
      {
        TAutoReset<std::string> scope(text, "during");
        EXPECT_EQ(text, "during");
        throw std::runtime_error("x");
      },
      std::runtime_error);
  EXPECT_EQ(text, "before");
}

}  // namespace
