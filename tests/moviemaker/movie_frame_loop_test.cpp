// The movie's frame loop over a real frame store: which picture each frame shows (pictures at 5
// a second fill three frames each, a picture exactly 500 ms after a window's start is shown
// there, one stamped 600 ms after a window's end waits for its own frame), bad pictures made up
// by the next good one, all pictures bad, no frames; the frame count's rounding and the virtual
// timestamps' refusals.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "foundation/text/numbers_dates.h"
#include "media/movie_storage_writer.h"
#include "moviemaker/movie_frame_loop.h"
#include "moviemaker/movie_storage_reader.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace {

const TDateTime kSync = EncodeDateTime(2026, 12, 19, 23, 59, 59, 0);

TDateTime at(int64_t msAfterSync) { return dateTimeForwardOrBack(msAfterSync, kSync); }

// A frame store whose record k carries the byte k and the given time.
std::string writeStore(const std::vector<int64_t>& msAfterSync) {
  static int n = 0;
  TMovieStorageJpeg_writer writer({320, 240, 10}, "loop" + std::to_string(n++),
                                  hubtest::testTempPath(""));
  for (size_t k = 0; k < msAfterSync.size(); ++k) {
    const uint8_t byte = uint8_t(k);
    writer.addRecord(&byte, 1, at(msAfterSync[k]));
  }
  writer.close();
  return writer.fileName();
}

struct LoopCase {
  const char* name;
  std::vector<int64_t> pictures;  // ms after the sync time; the first is the sync time
  int32_t frames;
  int64_t spreadMs;
  std::set<int> bad;             // pictures whose frame cannot be added
  std::vector<int> expected;     // the picture of each frame added, make-up copies included
  int32_t badFrames;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

// Pictures stamped 500 ms after they show, one per 100 ms window from window 1 on.
std::vector<int64_t> onePerWindow(int count) {
  std::vector<int64_t> ms{0};
  for (int k = 1; k < count; ++k) ms.push_back(500 + 100 * k);
  return ms;
}

std::vector<int> range(int count) {
  std::vector<int> v;
  for (int k = 0; k < count; ++k) v.push_back(k);
  return v;
}

std::vector<LoopCase> cases() {
  std::vector<LoopCase> c;
  {
    // 5 pictures a second for 2 s, 15 frames a second: three frames each.
    LoopCase fives{"FivePicturesASecond", {}, 30, 2000, {}, {}, 0};
    for (int k = 0; k < 10; ++k) {
      fives.pictures.push_back(k == 0 ? 0 : 500 + 200 * k);
      for (int f = 0; f < 3; ++f) fives.expected.push_back(k);
    }
    c.push_back(fives);
  }
  // Window 3 starts at 300 ms: a picture stamped 800 shows there.
  c.push_back({"ExactlyFiveHundredAfterAWindowStart", {0, 800}, 10, 1000, {}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, 0});
  c.push_back({"JustBeforeAWindowStart", {0, 799}, 10, 1000, {}, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 0});
  // Stamped 600 ms after window 4's end (500): it shows at 600, in window 6, not before.
  c.push_back({"SixHundredAfterAWindowEndWaits", {0, 1100}, 10, 1000, {}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, 0});
  c.push_back({"SixHundredAfterTheLastWindowEndIsNeverShown", {0, 1600}, 10, 1000, {}, std::vector<int>(10, 0), 0});
  // A picture inside the window ends the selection; the late ones before the next window's
  // start are passed over for the last of them.
  c.push_back({"PicturesBehindTheWindowLastOneWins", {0, 610, 640, 680}, 3, 300, {}, {0, 1, 3}, 0});
  c.push_back({"OnePicturePerFrame", onePerWindow(10), 10, 1000, {}, range(10), 0});
  c.push_back({"ABadPictureIsMadeUpByTheNextGoodOne", onePerWindow(10), 10, 1000, {3}, {0, 1, 2, 4, 4, 5, 6, 7, 8, 9}, 1});
  c.push_back({"TwoBadPicturesInARow", onePerWindow(10), 10, 1000, {3, 4}, {0, 1, 2, 5, 5, 5, 6, 7, 8, 9}, 2});
  // A bad picture repeated over three frames: three bad frames, three copies of the next.
  c.push_back({"ARepeatedBadPicture", {0, 700, 1000}, 9, 900, {1}, {0, 0, 2, 2, 2, 2, 2, 2, 2}, 3});
  c.push_back({"ALastBadPictureLeavesItsFramesOut", onePerWindow(5), 5, 500, {4}, {0, 1, 2, 3}, 1});
  c.push_back({"AllPicturesBad", onePerWindow(5), 5, 500, {0, 1, 2, 3, 4}, {}, 5});
  c.push_back({"NoFrames", onePerWindow(5), 0, 500, {}, {}, 0});
  return c;
}

class MovieFrameLoopTable : public ::testing::TestWithParam<LoopCase> {};

TEST_P(MovieFrameLoopTable, ShowsThePictureOfEachWindow) {
  const LoopCase& c = GetParam();
  TMovieStorageJpeg_reader reader(writeStore(c.pictures));
  std::vector<int> added;
  std::vector<int> progress;
  TMovieFrameLoopHooks hooks;
  hooks.addFrame = [&](const TMovieFramePicture& picture, bool makeUp) {
    ASSERT_EQ(picture.data.size(), 1u);
    const int k = picture.data[0];
    if (c.bad.count(k) != 0 && !makeUp) throw Exception("bad picture");
    added.push_back(k);
  };
  hooks.progress = [&](int32_t percent) { progress.push_back(percent); };
  const TMovieFrameLoopResult result = runMovieFrameLoop(reader, c.frames, c.spreadMs, kSync, hooks);
  EXPECT_EQ(added, c.expected);
  EXPECT_EQ(result.badFrames, c.badFrames);
  EXPECT_EQ(result.framesAdded, int32_t(c.expected.size()));
  EXPECT_EQ(progress, c.frames > 0 ? std::vector<int>{0} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieFrameLoopTable, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovieFrameLoop, ARepeatedPictureKeepsItsSerialAndANewOneGetsTheNext) {
  TMovieStorageJpeg_reader reader(writeStore({0, 700, 1000}));
  std::vector<int64_t> serials;
  TMovieFrameLoopHooks hooks;
  hooks.addFrame = [&](const TMovieFramePicture& p, bool) { serials.push_back(p.serial); };
  runMovieFrameLoop(reader, 9, 900, kSync, hooks);
  EXPECT_EQ(serials, (std::vector<int64_t>{1, 1, 2, 2, 2, 3, 3, 3, 3}));
}

TEST(MovieFrameLoop, AFailedMakeUpCopyEndsTheLoop) {
  TMovieStorageJpeg_reader reader(writeStore(onePerWindow(6)));
  TMovieFrameLoopHooks hooks;
  hooks.addFrame = [&](const TMovieFramePicture& p, bool makeUp) {
    if (p.data[0] == 2 || makeUp) throw Exception(makeUp ? "make-up refused" : "bad");
  };
  try {
    runMovieFrameLoop(reader, 6, 600, kSync, hooks);
    FAIL() << "no raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "make-up refused");
  }
}

TEST(MovieFrameLoop, ProgressEveryHundredFrames) {
  TMovieStorageJpeg_reader reader(writeStore({0}));
  std::vector<int> progress;
  TMovieFrameLoopHooks hooks;
  hooks.addFrame = [](const TMovieFramePicture&, bool) {};
  hooks.progress = [&](int32_t percent) { progress.push_back(percent); };
  runMovieFrameLoop(reader, 250, 250 * 1000 / 15, kSync, hooks);
  EXPECT_EQ(progress, (std::vector<int>{0, 40, 80}));
}

TEST(MovieFrameCount, RoundsHalvesToEven) {
  const std::vector<std::pair<int64_t, int32_t>> table{
      {0, 0}, {33, 0}, {34, 1}, {100, 2} /* 1.5 */, {300, 4} /* 4.5 */, {500, 8} /* 7.5 */,
      {20000, 300}, {19966, 299}, {3600000, 54000}};
  for (const auto& [ms, frames] : table) EXPECT_EQ(movieFrameCount(ms), frames) << ms;
}

TEST(CalcVirtualFrameTimestamp, SpreadsEvenlyAndRefusesWhatCannotBeSpread) {
  // 1 / 3 * 3000 is 1000 exactly, not 999 as the quotient rounded first would give.
  EXPECT_EQ(dateTimeToMilliseconds(calcVirtualFrameTimestamp(1, 3, 3000, kSync)),
            dateTimeToMilliseconds(kSync) + 1000);
  EXPECT_EQ(dateTimeToMilliseconds(calcVirtualFrameTimestamp(2, 3, 1000, kSync)),
            dateTimeToMilliseconds(kSync) + 666);
  const std::vector<std::tuple<int32_t, int64_t, TDateTime, std::string>> refused{
      {0, 1000, kSync, "(calcVirtualFrameTimestamp) The number of virtual frames is less than or equal to 0."},
      {10, 1000, 0, "(calcVirtualFrameTimestamp) The sync-to-timestmap is 0."},
      {10, 0, kSync, "(calcVirtualFrameTimestamp) The stream duration is less than or equal to 0."}};
  for (const auto& [count, duration, sync, text] : refused) {
    try {
      calcVirtualFrameTimestamp(0, count, duration, sync);
      ADD_FAILURE() << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, text);
    }
  }
}

}  // namespace
