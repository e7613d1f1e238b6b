// The web face's classes belong to the GUI thread that made them: a call from another thread
// stops the program at once, naming the operation.
#include <gtest/gtest.h>

#include <thread>

#include "vcl/controls.h"
#include "webui/control_ids.h"

namespace {

TEST(WebFaceThreadRule, AControlIdOffTheGuiThreadStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        webui::ControlIds ids;
        std::thread other([&] { ids.of(static_cast<const TControl*>(nullptr)); });
        other.join();
      },
      "of called on thread [0-9]+, not on its owner thread");
}

}  // namespace
