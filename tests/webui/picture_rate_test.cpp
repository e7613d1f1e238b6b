// A camera at 30 pictures a second, on the real clock, reaching a page that is slower than the
// camera (it takes a picture at most ten times a second): the newest picture wins, what it skips
// is counted, and the loop answers everything posted to it, in order. What is checked is what the
// design promises whatever the machine's speed: every picture is either sent or counted as
// skipped (an exact count), the page gets the newest one last, each sent picture is newer than
// the one before, every posted message is answered in order. How fast the loop answers is the
// machine's as much as the program's: the web face's benchmark measures it
// (bench/webui_bench.cpp, BM_LoopLatencyWhileACameraPosts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "webui/support/camera_scenario.h"

namespace {

TEST(PictureRateTest, ACameraAt30ASecondReachesASlowerPageNewestFirstAndTheLoopKeepsUp) {
  const webuitest::CameraScenarioResult r = webuitest::runCameraScenario();
  constexpr int kPictures = webuitest::kCameraScenarioPictures;
  ASSERT_TRUE(r.pageConnected);
  ASSERT_TRUE(r.allAnswered) << r.answered << " of " << r.posted << " posted messages answered";
  EXPECT_FALSE(r.outOfOrder);
  EXPECT_EQ(r.lastPicture, kPictures - 1);
  EXPECT_TRUE(r.newestReachedThePage)
      << "the page's last picture is " << r.sentWidths.size() << " of " << kPictures << ", "
      << (r.sentWidths.empty() ? 0 : r.sentWidths.back()) << " pixels wide";

  // Every picture was either sent or counted as skipped; the slower page skipped most.
  const int64_t sent = int64_t(r.sentWidths.size());
  EXPECT_EQ(sent + r.skipped, kPictures) << sent << " sent, " << r.skipped << " skipped";
  EXPECT_GT(r.skipped, kPictures / 2);
  // Each sent picture is a newer one than the one before it.
  for (size_t i = 1; i < r.sentWidths.size(); ++i)
    EXPECT_GT(r.sentWidths[i], r.sentWidths[i - 1]) << "picture " << i;

  std::vector<plat::Ticks> sorted = r.latencies;
  std::sort(sorted.begin(), sorted.end());
  if (!sorted.empty())
    std::printf("loop latency over %zu posted messages: median %llu ms, 95th %llu ms, worst %llu"
                " ms; %lld pictures sent, %lld skipped\n",
                sorted.size(), (unsigned long long)sorted[sorted.size() / 2],
                (unsigned long long)sorted[sorted.size() * 95 / 100],
                (unsigned long long)sorted.back(), (long long)sent, (long long)r.skipped);
}

}  // namespace
