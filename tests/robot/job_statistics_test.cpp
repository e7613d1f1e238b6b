#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>
#include <vector>

#include "common/raised.h"
#include "plat/files.h"
#include "robot/search_paths.h"
#include "rtl/datetime.h"
#include "transport/custom_command_job_statistics.h"

namespace {

const std::string kStartText = "2026/03/04 05:06:07:089";
const std::string kEndText = "2026/03/04 05:06:08:100";

TCustomCommandJobStatistics ranStatistics() {
  TCustomCommandJobStatistics s;
  s.setIDOfThreadThatRanTheJob("T-42");
  s.setStartTime(EncodeDateTime(2026, 3, 4, 5, 6, 7, 89));
  s.setEndTime(EncodeDateTime(2026, 3, 4, 5, 6, 8, 100));
  s.setMasterJobThatSpawnedUsID("{MASTER-1}");
  return s;
}

const std::string kRanText =
    R"(TCustomCommandJobStatistics:"FIDOfThreadThatRanTheJob:\"T-42\",)"
    R"(FStartTime:\"2026/03/04 05:06:07:089\",FEndTime:\"2026/03/04 05:06:08:100\",)"
    R"(FMasterJobThatSpawnedUsID:\"{MASTER-1}\"")";

// Switches the process to a locale with a decimal comma and day-first dates for its length.
class CommaLocale {
 public:
  CommaLocale() {
    try {
      previous_ = std::locale::global(std::locale("de_DE.utf8"));
      std::setlocale(LC_ALL, "de_DE.utf8");
      active_ = true;
    } catch (const std::runtime_error&) {
    }
  }
  ~CommaLocale() {
    if (!active_) return;
    std::locale::global(previous_);
    std::setlocale(LC_ALL, "C");
  }
  bool active() const { return active_; }

 private:
  std::locale previous_;
  bool active_ = false;
};

}  // namespace

// ---------------- statistics ----------------

TEST(JobStatistics, CompletionNeedsBothTimesInOrder) {
  TCustomCommandJobStatistics fresh;
  EXPECT_FALSE(fresh.isStarted());
  EXPECT_FALSE(fresh.getIsCompleted());
  EXPECT_EQ(fresh.getDurationSeconds(), -1);
  EXPECT_EQ(
      fresh.getReport(),
      "Job Statistics: \r\n"
      "    ID of Python Run Command Thread that ran or is running this job: (Not set yet.)\r\n"
      "    Started: false\r\n"
      "    Completed: false\r\n"
      "    Duration: -1.00000 seconds\r\n");

  TCustomCommandJobStatistics started;
  started.setStartTime(EncodeDateTime(2026, 3, 4, 5, 6, 7, 89));
  EXPECT_TRUE(started.isStarted());
  EXPECT_FALSE(started.getIsCompleted());

  TCustomCommandJobStatistics ended;
  ended.setEndTime(EncodeDateTime(2026, 3, 4, 5, 6, 7, 89));
  EXPECT_FALSE(ended.getIsCompleted());

  const TCustomCommandJobStatistics ran = ranStatistics();
  EXPECT_TRUE(ran.getIsCompleted());
  EXPECT_DOUBLE_EQ(ran.getDurationSeconds(), 1.011);
  EXPECT_NE(ran.getReport().find("    Duration: 1.01100 seconds\r\n"), std::string::npos);

  TCustomCommandJobStatistics backwards;
  backwards.setStartTime(ran.getEndTime());
  backwards.setEndTime(ran.getStartTime());
  const std::string error =
      "(TCustomCommandJobStatistics.getIsCompleted) The start time is greater than the end time.";
  EXPECT_EQ(raisedMessage([&] { backwards.getIsCompleted(); }), error);
  EXPECT_EQ(raisedMessage([&] { backwards.getReport(); }), error);
}

TEST(JobStatistics, TextFormIsFixedWhateverTheLocale) {
  EXPECT_EQ(ranStatistics().getObjectAsString(), kRanText);
  EXPECT_EQ(TCustomCommandJobStatistics().getObjectAsString(),
            R"(TCustomCommandJobStatistics:"FIDOfThreadThatRanTheJob:\"(Not set yet.)\",)"
            R"(FStartTime:\"1899/12/30 00:00:00:000\",FEndTime:\"1899/12/30 00:00:00:000\",)"
            R"(FMasterJobThatSpawnedUsID:\"\"")");
  {
    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "the de_DE.utf8 locale is not installed";
    EXPECT_EQ(ranStatistics().getObjectAsString(), kRanText);
    EXPECT_NE(ranStatistics().getReport().find("1.01100 seconds"), std::string::npos);
    TCustomCommandJobStatistics read;
    read.setObjectFromString(kRanText);
    EXPECT_EQ(read.getStartTime(), ranStatistics().getStartTime());
  }
  // Read back, the unset times stay unset and the set ones keep their milliseconds.
  TCustomCommandJobStatistics read;
  read.setObjectFromString(TCustomCommandJobStatistics().getObjectAsString());
  EXPECT_FALSE(read.isStarted());
  read.setObjectFromString(kRanText);
  EXPECT_EQ(read.getIDOfThreadThatRanTheJob(), "T-42");
  EXPECT_EQ(read.getStartTime(), ranStatistics().getStartTime());
  EXPECT_EQ(read.getEndTime(), ranStatistics().getEndTime());
  EXPECT_EQ(read.getMasterJobThatSpawnedUsID(), "{MASTER-1}");
}

TEST(JobStatistics, BadTextsAreRefused) {
  const std::string prefix = "(TCustomCommandJobStatistics.setObjectFromString) ";
  const std::string a = R"(FIDOfThreadThatRanTheJob:\"T\")";
  const std::string s = R"(FStartTime:\")" + kStartText + R"(\")";
  const std::string e = R"(FEndTime:\")" + kEndText + R"(\")";
  const std::string m = R"(FMasterJobThatSpawnedUsID:\"M\")";
  auto text = [](const std::string& v) { return "TCustomCommandJobStatistics:\"" + v + "\""; };
  struct Case {
    std::string text, message;
  } cases[] = {
      {text(a + "," + s + "," + e), prefix + "Found 3 fields, expected 4."},
      {text(a + "," + s + "," + e + "," + m + "," + m), prefix + "Found 5 fields, expected 4."},
      {R"(TJobStatistics:"x")",
       prefix + "The class name of the encoded object(TJobStatistics) does not match our class "
                "name: TCustomCommandJobStatistics"},
      {text(a + "," + s + "," + e + R"(,FMaster:\"M\")"),
       "(TCustomCommandJobStatistics.setObjectFromString:: assignField) Unknown field name: "
       "FMaster"},
      {text(a + R"(,FStartTime:\"03/04/2026 05:06:07\",)" + e + "," + m),
       "'03/04/2026 05:06:07' is not a valid date and time"},
  };
  for (const Case& c : cases) {
    TCustomCommandJobStatistics statistics;
    EXPECT_EQ(raisedMessage([&] { statistics.setObjectFromString(c.text); }), c.message) << c.text;
  }
  // Fields read before the failure keep their new values.
  TCustomCommandJobStatistics statistics;
  raisedMessage(
      [&] { statistics.setObjectFromString(text(a + ",FBad:\\\"x\\\"," + e + "," + m)); });
  EXPECT_EQ(statistics.getIDOfThreadThatRanTheJob(), "T");
  EXPECT_EQ(statistics.getEndTime(), 0);
}

// ---------------- search paths ----------------

namespace {

class SearchPathsTest : public ::testing::Test {
 protected:
  std::string root = std::string(std::getenv("HUB_TEST_TMP")) + "/";

  std::string folder(const std::string& name) {
    std::filesystem::create_directories(root + name);
    return root + name + "/";
  }
  void touch(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(file);
    std::fclose(file);
  }
};

}  // namespace

TEST_F(SearchPathsTest, KeepsSortedFolderPartsWithoutDuplicates) {
  const std::string zeta = folder("zeta"), alpha = folder("Alpha");
  TSearchPaths paths({zeta, alpha + "script.py", root + "ALPHA/", zeta});
  EXPECT_EQ(paths.getSearchPaths(), (std::vector<std::string>{alpha, zeta}));
  // Without the trailing separator the last part is taken as a file name.
  TSearchPaths parent({root + "zeta"});
  EXPECT_EQ(parent.getSearchPaths(), (std::vector<std::string>{root}));
  // A folder part without a drive is made absolute against the current folder.
  TSearchPaths relative({"scripts/"});
  ASSERT_EQ(relative.getSearchPaths().size(), 1u);
  EXPECT_EQ(relative.getSearchPaths()[0], GetCurrentDir() + "/scripts/");
}

TEST_F(SearchPathsTest, FindsTheFileInEveryFolderThatHoldsIt) {
  const std::string b = folder("b"), a = folder("a"), c = folder("c");
  touch(a + "move.py");
  touch(b + "move.py");
  TSearchPaths paths({b, c, a});
  EXPECT_EQ(paths.findFile("move.py", false, false),
            (std::vector<std::string>{a + "move.py", b + "move.py"}));
  // The folder part of the name is not looked in unless the name as given is asked for.
  EXPECT_EQ(paths.findFile(c + "move.py", false, false).size(), 2u);
  EXPECT_EQ(paths.findFile(b + "move.py", false, true),
            (std::vector<std::string>{b + "move.py", a + "move.py", b + "move.py"}));
  EXPECT_TRUE(paths.findFile("absent.py", true, true).empty());
  EXPECT_TRUE(TSearchPaths().findFile("move.py", false, false).empty());
}
