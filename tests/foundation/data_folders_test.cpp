// The data folders under the settings folder and the shared folder words.
#include "foundation/settings/data_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "rtl/exception.h"

namespace {

// Checks what the folder functions return, what they create on disk and what they raise when a
// folder cannot be made. The table in folderCases drives a test of paths and existence, while
// messageOf turns raised errors into text for the failure tests. The tests work in the tree under
// settings(), so they first assert that it is missing or create it, depending on what they need to
// show.
std::string settings() { return getSettingsFolder(); }

// Returns a fixed text when nothing is raised, so a missing error shows up as a failed comparison.
// Only Exception is caught; other types pass through to the test framework.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "(no exception)";
}

struct FolderCase {
  const char* name;
  std::function<std::string()> call;
  std::string relative;  // under the settings folder
  bool made;
};

// Functions without arguments are stored directly, the others through a lambda. A false last value
// means the call only builds the path and leaves the disk alone.
std::vector<FolderCase> folderCases() {
  return {
      {"log", getFullLogFilePath, "log/", true},
      {"data", dataPath_common, "data/", true},
      {"jobs", getJobsFolder, "jobs/", false},
      {"pyscript", [] { return getPyscriptFolder("robot one"); }, "data/robot one/pyscript/",
       false},
      {"profiles on", [] { return getEmotivProfilesFolder(true); }, "data/emotiv/profiles/", true},
      {"profiles off", [] { return getEmotivProfilesFolder(false); }, "data/emotiv/profiles/",
       true},
      {"emodll", getEmotivDllFolder, "data/emotiv/emodll/", true},
      {"soundfx", getSoundFXFolder, "SoundFX/", true},
  };
}

}  // namespace

TEST(DataFoldersTest, EachFolderItsPathAndWhetherItIsMade) {
  for (const FolderCase& c : folderCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ForceDirectories(settings()));
    std::string folder = c.call();
    EXPECT_EQ(folder, settings() + c.relative);
    EXPECT_EQ(DirectoryExists(folder), c.made);
    EXPECT_EQ(c.call(), folder);  // an existing folder is fine
    // Clears the tree between cases; otherwise the data folder left by one case could hide what a
    // later one makes or fails to make.
    std::filesystem::remove_all(settings());
  }
}

TEST(DataFoldersTest, CommonDataPathMakesItsDatasetSubFolder) {
  ASSERT_TRUE(ForceDirectories(settings()));
  EXPECT_EQ(dataPath_common(), settings() + "data/");
  EXPECT_TRUE(DirectoryExists(settings() + "data/csv/"));
}

TEST(DataFoldersTest, DeepFoldersAreMadeWithoutTheSettingsFolder) {
  // Without this the next call would not have to make settings, data, emotiv and profiles in one
  // go.
  ASSERT_FALSE(DirectoryExists(settings()));
  EXPECT_TRUE(DirectoryExists(getEmotivProfilesFolder(false)));
  EXPECT_TRUE(DirectoryExists(getSoundFXFolder()));
}

TEST(DataFoldersTest, OneLevelFoldersRaiseWithoutTheSettingsFolder) {
  ASSERT_FALSE(DirectoryExists(settings()));
  EXPECT_EQ(
      messageOf([] { getFullLogFilePath(); }),
      "(getFullLogFilePath) Unable to create the log directory named: " + settings() + "log/");
  // The failed log call above must leave the settings folder missing, or this call would succeed.
  EXPECT_EQ(
      messageOf([] { dataPath_common(); }),
      "(dataPath_common) Unable to create the shared data path.\r\n --> " + settings() + "data/");
}

TEST(DataFoldersTest, BlockedFoldersRaiseTheirOwnTexts) {
  ASSERT_TRUE(ForceDirectories(settings() + "data"));
  // A plain file holding the folder's name stops the folder from being made.
  ASSERT_TRUE(plat::writeWholeFile(settings() + "data/csv", "a file, not a folder"));
  EXPECT_EQ(
      messageOf([] { dataPath_common(); }),
      "(dataPath_common) Unable to create the shared data path's dataset sub-directory.\r\n --> " +
          settings() + "data/csv/");

  ASSERT_TRUE(plat::writeWholeFile(settings() + "SoundFX", "x"));
  EXPECT_EQ(messageOf([] { getSoundFXFolder(); }),
            "(getSoundFXFolder) Unable to create the directory: " + settings() + "SoundFX/");
  // One file blocks both calls below, because emodll and profiles both lie under data/emotiv.
  ASSERT_TRUE(plat::writeWholeFile(settings() + "data/emotiv", "x"));
  EXPECT_EQ(
      messageOf([] { getEmotivDllFolder(); }),
      "(getEmotivDllFolder) Unable to create the directory: " + settings() + "data/emotiv/emodll/");
  EXPECT_EQ(messageOf([] { getEmotivProfilesFolder(true); }),
            "(getEmotivProfilesFolder) Unable to create the directory: " + settings() +
                "data/emotiv/profiles/");
}

TEST(DataFoldersTest, FolderWordsUseTheSystemSeparator) {
  int withoutSeparator = 0;
  for (std::string_view word : kFolderWords) {
    EXPECT_EQ(word.find('\\'), std::string_view::npos) << word;
    if (word.back() != '/') ++withoutSeparator;
  }
  EXPECT_EQ(withoutSeparator, 3);
  EXPECT_EQ(kFolderWords.front(), "PythonSupportModules/");
  // Pins the position as well as the text: a word inserted earlier in the list shifts this index.
  EXPECT_EQ(kFolderWords[21], "log/");
  EXPECT_EQ(kFolderWords.back(), "SoundFX/");
}
