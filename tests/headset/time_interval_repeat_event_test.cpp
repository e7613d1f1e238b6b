/*
 * Feeds timed Emotiv lines to the repeat-event detectors and checks when they report, what they
 * refuse and what they write to their data log. A list of line times goes through reportsOf, which
 * moves the virtual clock to each time, makes the line there and submits it, then returns the
 * times that reported. A detector counts an event only when it turns on, so a line without the
 * event must come between two that are to count. The clock is shared by the whole process, so each
 * test sets up virtual time before it makes a line or a detector.
 */
#include "headset/time_interval_repeat_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "headset/emo_lines.h"
#include "headset/emotiv_data_log.h"
#include "headset_test_folder.h"
#include "plat/files.h"

namespace {

// One EmoState line made now: 'b' blink, 'l' wink left, 'r' wink right, '-' none.
IPtr<IPostMessageUserData> stateLine(char kind) {
  TEmoStateFields f;
  f.blink = kind == 'b';
  f.winkLeft = kind == 'l';
  f.winkRight = kind == 'r';
  // The line is stamped as it is made, so the clock must already stand at the wanted time when
  // this is called.
  return IPtr<IPostMessageUserData>(new TEmoStateLine(0, f, Now(), 0));
}

struct Line {
  // Counted from the clock's time when reportsOf is called, not from the start of the test.
  plat::Ticks atMs;
  char kind;
  bool reported = false;
};

// Each "on" at its time, followed 50 ms later by a line without a blink.
std::vector<Line> separateBlinks(std::initializer_list<plat::Ticks> times, char kind = 'b') {
  std::vector<Line> out;
  for (plat::Ticks t : times) {
    out.push_back({t, kind});
    // Without this line the detector would take the next blink as the same one still held. Times
    // in the list must be at least 50 ms apart, or the lines would be out of order.
    out.push_back({t + 50, '-'});
  }
  return out;
}

// Submits the lines at their times; the times of the lines that reported. "reset" lines reset.
std::vector<plat::Ticks> reportsOf(TEmotivTimeIntervalRepeatEvent& detector,
                                   const std::vector<Line>& lines, bool resetAfterReport) {
  // The cast is to a reference, so it throws std::bad_cast when no virtual clock is installed.
  auto& clock = dynamic_cast<hubtest::VirtualClock&>(plat::clock());
  // Offsets from the present time let several runs follow one another on one clock: after a run of
  // blinks at 0 to 900 the next one starts at 950.
  const plat::Ticks start = clock.ticks();
  std::vector<plat::Ticks> reports;
  for (const Line& line : lines) {
    clock.advanceTo(start + line.atMs);
    if (detector.submitNewEmoLine(stateLine(line.kind))) {
      reports.push_back(line.atMs);
      if (resetAfterReport) detector.reset();
    }
  }
  return reports;
}

// A report needs three earlier blinks at most, but the window is measured over the newest three,
// the new one included. For 0, 100, 200, 1100 that is 1100 - 100 = 1000 ms, which still reports;
// with 1101 it is 1001 and does not. Without a reset, 1200 comes only 300 ms after the report at
// 900 and is held back, while 1800 is exactly 900 ms after it and its last three (900, 1200, 1800)
// span 900 ms.
TEST(HeadsetTripleBlink, ReportsTheFourthBlinkWithinTheWindow) {
  using Times = std::vector<plat::Ticks>;
  struct Case {
    const char* name;
    std::vector<Line> lines;
    bool resetAfterReport;
    Times reports;
  } cases[] = {
      {"three blinks from a reset report nothing, the fourth reports",
       separateBlinks({0, 300, 600, 900}), true, Times{900}},
      {"every span of three is 1400 ms", separateBlinks({0, 700, 1400, 2100}), true, Times{}},
      {"a span of exactly the window reports", separateBlinks({0, 100, 200, 1100}), true,
       Times{1100}},
      {"a span of one more than the window does not", separateBlinks({0, 100, 200, 1101}), true,
       Times{}},
      {"after a reset four blinks again",
       separateBlinks({0, 300, 600, 900, 1200, 1500, 1800, 2100}), true, Times{900, 2100}},
      {"without a reset the gap of 900 ms suppresses a report 300 ms later",
       separateBlinks({0, 300, 600, 900, 1200, 1800}), false, Times{900, 1800}},
      {"winks count as blinks", separateBlinks({0, 300, 600, 900}, 'l'), true, Times{900}},
      {"a blink held over several lines counts once",
       {{0, 'b'}, {20, 'b'}, {40, 'b'}, {60, '-'}, {300, 'b'}, {320, 'b'}, {350, '-'},
        {600, 'r'}, {650, '-'}, {900, 'l'}, {910, 'l'}, {950, '-'}},
       true, Times{900}},
      {"a held blink does not complete the count",
       {{0, 'b'}, {50, '-'}, {300, 'b'}, {350, '-'}, {600, 'b'}, {650, 'b'}, {700, 'b'},
        {900, 'b'}},
       true, Times{}},
  };
  // Each case has its own clock and detector, so no blink or report time carries over to the next.
  for (const Case& c : cases) {
    hubtest::VirtualTime clock;
    TEmotivTripleBlinkDetector detector(TRIPLE_BLINK_WINDOW_MS, TRIPLE_BLINK_MINIMUM_GAP_MS);
    EXPECT_EQ(reportsOf(detector, c.lines, c.resetAfterReport), c.reports) << c.name;
  }
}

TEST(HeadsetTripleBlink, OtherCountsAndTests) {
  hubtest::VirtualTime clock;
  // Two smiles within 500 ms, read by a test of our own: the third "on" reports.
  TEmotivTimeIntervalRepeatEvent twice(2, 500, 0, [](const IPtr<IPostMessageUserData>& line) {
    return line->getName() == "on";
  });
  // A line with nothing but a name, which is all that the test function above looks at.
  auto named = [](const char* name) {
    IPtr<IPostMessageUserData> line(new TEmoLine(0, 0));
    line->setName(name);
    return line;
  };
  EXPECT_FALSE(twice.submitNewEmoLine(named("on")));
  EXPECT_FALSE(twice.submitNewEmoLine(named("off")));
  EXPECT_FALSE(twice.submitNewEmoLine(named("on")));
  EXPECT_FALSE(twice.submitNewEmoLine(named("off")));
  // The first two "on" lines both came at time 0, so the newest two are now exactly 500 ms apart,
  // the full window, which still counts.
  clock->advance(500);
  EXPECT_TRUE(twice.submitNewEmoLine(named("on")));
  // This is the count given at creation, not the number of events seen, which is three by now.
  EXPECT_EQ(twice.repeatCount(), 2);
}

TEST(HeadsetTripleBlink, Errors) {
  hubtest::VirtualTime clock;
  auto test = [](const IPtr<IPostMessageUserData>&) { return true; };
  // Each refused row breaks one rule only, so the order in which the constructor checks them does
  // not matter. The first two rows are the ends of the allowed range, 2 and 100.
  struct Case {
    int32_t count, windowMs, gapMs;
    bool withTest;
    const char* error;
  } cases[] = {
      {2, 1, 0, true, "<no exception>"},
      {100, 1, 0, true, "<no exception>"},
      {1, 1000, 0, true,
       "(TEmotivTimeIntervalRepeatEvent.Create) The detection repeat count can not be less than "
       "2."},
      {101, 1000, 0, true,
       "(TEmotivTimeIntervalRepeatEvent.Create) The detection repeat count is absurdly large."},
      {3, 0, 0, true,
       "(TEmotivTimeIntervalRepeatEvent.Create) The detection window length in milliseconds can "
       "not be less than 1."},
      {3, 1000, -1, true,
       "(TEmotivTimeIntervalRepeatEvent.Create) The minimum wait time between meta-events can "
       "not be less than 0."},
      {3, 1000, 0, false,
       "(TEmotivTimeIntervalRepeatEvent.Create) The event identifier function is unassigned."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] {
                TEmotivTimeIntervalRepeatEvent e(c.count, c.windowMs, c.gapMs,
                                                 c.withTest ? TEmoEventTestFunc(test) : nullptr);
              }),
              c.error);

  TEmotivTripleBlinkDetector detector(1000, 900);
  EXPECT_EQ(raisedMessage([&] { detector.submitNewEmoLine(nullptr); }),
            "(TEmotivTimeIntervalRepeatEvent.submitNewEmoLine) The new interface line object "
            "submitted was unassigned.");
  // A gyro line passes as an interface line but holds no blink state. It is refused with an error
  // instead of being read as "no blink".
  EXPECT_EQ(raisedMessage([&] {
              detector.submitNewEmoLine(
                  IPtr<IPostMessageUserData>(new TEmoGyroLine(0, "test", TEmoGyroFields{}, 0)));
            }),
            "(TEmotivTripleBlinkDetector.isDesiredEmotivEvent) The interface object is not an "
            "Emotiv state object.");
  EXPECT_EQ(raisedMessage([&] { TEmotivTripleBlinkDetector::isDesiredEmotivEvent(nullptr); }),
            "(TEmotivTripleBlinkDetector.isDesiredEmotivEvent) The interface object is "
            "unassigned.");

  // Lines whose creation times run backwards.
  TEmotivTripleBlinkDetector backwards(1000, 900);
  // A TDateTime counts days, so i / 86400.0 is i seconds: the three blinks are stamped 0, 1 and 2
  // seconds ago. None of them raises, since times are compared only once there are enough blinks
  // for a report.
  for (int i = 0; i < 3; ++i) {
    IPtr<IPostMessageUserData> blink = stateLine('b');
    blink->setCreationTime(Now() - i / 86400.0);
    EXPECT_FALSE(backwards.submitNewEmoLine(blink));
    EXPECT_FALSE(backwards.submitNewEmoLine(stateLine('-')));
  }
  // The fourth blink brings the comparison: the newest three are 1, 2 and 10 seconds old, so the
  // newest is earlier than the oldest.
  IPtr<IPostMessageUserData> older = stateLine('b');
  older->setCreationTime(Now() - 10 / 86400.0);
  EXPECT_EQ(raisedMessage([&] { backwards.submitNewEmoLine(older); }),
            "(TEmotivTimeIntervalRepeatEvent.getIsTimeIntervalRepeatEvent) The timestamp of the "
            "newest Emotiv event object is less than the oldest.");
}

std::string fileText(const std::string& path) {
  // Binary mode keeps the \r\n line ends that the searches below look for. A file that cannot be
  // opened gives an empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HeadsetTripleBlink, TheDataLogIsWrittenOnlyWhenSwitchedOnIntoOneFilePerName) {
  hubtest::VirtualTime clock;
  hubtest::HeadsetTestFolder folder;
  ForceDirectories(getSettingsFolder());
  const std::string logFolder = getAppDataSubFolder("log");
  auto blinkFourTimes = [&](TEmotivTimeIntervalRepeatEvent& detector) {
    return reportsOf(detector, separateBlinks({0, 300, 600, 900}), true);
  };
  {
    // The switch has not been saved yet, so the detector reports as usual but has no log and
    // creates no file.
    TEmotivTripleBlinkDetector off(1000, 900, "EmoComp1");
    EXPECT_EQ(blinkFourTimes(off).size(), 1u);
    EXPECT_EQ(off.dataLog(), nullptr);
    EXPECT_FALSE(FileExists(logFolder + "EmoComp1.log"));
  }
  // The setting's name is the detector's class name, so this switches on the logs of that class
  // alone.
  quickSaveIniVar_boolean(EMOTIV_DATA_LOGS_SECTION, "TEmotivTripleBlinkDetector", true);
  {
    // Two instances of one component name, and another name.
    TEmotivTripleBlinkDetector first(1000, 900, "EmoComp1");
    TEmotivTripleBlinkDetector second(1000, 900, "EmoComp1");
    TEmotivTripleBlinkDetector other(1000, 900, "EmoComp\xE9");
    EXPECT_EQ(blinkFourTimes(first).size(), 1u);
    EXPECT_EQ(blinkFourTimes(second).size(), 1u);
    blinkFourTimes(other);
    ASSERT_NE(first.dataLog(), nullptr);
    // Detectors with the same component name share one log object, so both write to one file
    // through it.
    EXPECT_EQ(first.dataLog(), second.dataLog());
    EXPECT_EQ(first.dataLog()->fileName(), logFolder + "EmoComp1.log");
    // The plain repeat event has its own switch.
    TEmotivTimeIntervalRepeatEvent plain(2, 100, 0,
                                         [](const IPtr<IPostMessageUserData>&) { return true; });
    // A line is submitted first, so that a log opened only on first use would show up as well.
    plain.submitNewEmoLine(stateLine('b'));
    EXPECT_EQ(plain.dataLog(), nullptr);
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(logFolder))
    files.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before the whole list is
  // compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"EmoComp1.log", "EmoComp\xE9.log"}));

  const std::string text = fileText(logFolder + "EmoComp1.log");
  size_t reports = 0, ons = 0;
  for (size_t at = 0; (at = text.find(" *********** -> TRIPLE-BLINK occurred.\r\n", at)) !=
                      std::string::npos;
       ++at)
    ++reports;
  for (size_t at = 0; (at = text.find(" -> Adding sub-event (detected ON).\r\n", at)) !=
                      std::string::npos;
       ++at)
    ++ons;
  // Two detectors wrote to this file with four blinks each: 2 reports and 2 * 4 = 8 detections.
  // The third wrote to its own file.
  EXPECT_EQ(reports, 2u);
  EXPECT_EQ(ons, 8u);
  EXPECT_NE(text.find(" -> Clearing waiting-for-OFF event flag.\r\n"), std::string::npos);
  EXPECT_NE(text.find(" -> REPORTING meta-event occurrence.\r\n"), std::string::npos);
  // Each line begins with the time of day with milliseconds (the first "on" came at 950 ms).
  EXPECT_EQ(text.substr(0, 16), "10:00:00:950 -> ");

  // A later run writes on at the end of the same file.
  {
    TEmotivTripleBlinkDetector again(1000, 900, "EmoComp1");
    blinkFourTimes(again);
  }
  EXPECT_GT(fileText(logFolder + "EmoComp1.log").size(), text.size());
  // The earlier text must still be the start of the file, which shows that a new detector appends
  // and does not overwrite.
  EXPECT_EQ(fileText(logFolder + "EmoComp1.log").substr(0, text.size()), text);
}

TEST(HeadsetTripleBlink, TheDataLogNeverPassesTenMegabytes) {
  hubtest::VirtualTime clock;
  hubtest::HeadsetTestFolder folder;
  ForceDirectories(getAppDataSubFolder("log"));
  quickSaveIniVar_boolean(EMOTIV_DATA_LOGS_SECTION, "TEmotivTripleBlinkDetector", true);
  const std::string path = getAppDataSubFolder("log") + "EmoComp1.log";
  // Leaves room for 60 bytes. The first log line takes 49 and fits, leaving 11; the second needs
  // 54 and does not.
  const std::string nearlyFull(size_t(EMOTIV_DATA_LOG_MAX_BYTES - 60), 'x');
  ASSERT_TRUE(plat::writeWholeFile(path, nearlyFull));
  TEmotivTripleBlinkDetector detector(1000, 900, "EmoComp1");
  detector.submitNewEmoLine(stateLine('b'));  // one line still fits
  const std::string firstLine = "10:00:00:000 -> Adding sub-event (detected ON).\r\n";
  // The size is read while the detector is still alive, so a line has to reach the file at once
  // and not wait for the log to be closed.
  EXPECT_EQ(int64_t(std::filesystem::file_size(path)),
            EMOTIV_DATA_LOG_MAX_BYTES - 60 + int64_t(firstLine.size()));
  detector.submitNewEmoLine(stateLine('-'));  // the next would pass the cap: the file starts again
  const std::string text = fileText(path);
  // Only the new line is left: the old contents are dropped whole, not trimmed to make room.
  EXPECT_EQ(text, "10:00:00:000 -> Clearing waiting-for-OFF event flag.\r\n");
}

}  // namespace
