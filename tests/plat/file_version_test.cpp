/*
 * Checks how a version is found in the raw bytes of a file: a marker text, four numbers with dots
 * between them, and a closing zero byte. GetFileVersion fills four words and sets the last error
 * when it fails; fileVersionText gives the same as a text, empty when there is none. The samples
 * are written under HUB_TEST_TMP.
 */
#include "plat/file_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/known_folders.h"

HUB_FILE_VERSION_MARKER

namespace {

// Made at run time: a literal marker with a version would be one in this program's bytes.
std::string marker() { return std::string(1, '\0') + "HUB-FILE-" + std::string("VERSION:"); }

std::string tmp(const std::string& name) {
  return std::string(std::getenv("HUB_TEST_TMP")) + "/" + name;
}

TEST(FileVersion, OfTheTestProgramItself) {
  WORD a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(plat::GetFileVersion(plat::exeName(), a, b, c, d));
  EXPECT_EQ(a, HUB_VERSION_MAJOR);
  EXPECT_EQ(b, HUB_VERSION_MINOR);
  EXPECT_EQ(c, HUB_VERSION_RELEASE);
  EXPECT_EQ(d, HUB_VERSION_BUILD);
  EXPECT_EQ(plat::fileVersionText(plat::exeName()), HUB_VERSION_TEXT);
}

TEST(FileVersion, PlainFileHasNone) {
  ASSERT_TRUE(plat::writeWholeFile(tmp("readme.txt"),
                                   "just text, HUB-FILE-VERSION:1.2.3.4 without the zeros\r\n"));
  // The nines show that a failed call leaves the output alone; a zeroed result would be noticed.
  WORD a = 9, b = 9, c = 9, d = 9;
  SetLastError(0);
  EXPECT_FALSE(plat::GetFileVersion(tmp("readme.txt"), a, b, c, d));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(a, 9);
  EXPECT_EQ(plat::fileVersionText(tmp("readme.txt")), "");
  EXPECT_FALSE(plat::GetFileVersion(tmp("missing.exe"), a, b, c, d));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileVersion, FirstWellFormedMarkerCounts) {
  const std::string m = marker();
  // "1.2.3" lacks a number and 70000 is more than a WORD's 65535, so the scan must go on past both
  // to 4.5.6.7.
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {m + "1.2.3" + '\0' + m + "70000.1.1.1" + '\0' + m + "4.5.6.7" + '\0', "4.5.6.7"},
      {m + "1.2.3.4x" + '\0' + m + "0.0.0.12" + '\0', "0.0.0.12"},
      {m + "65535.0.65535.1" + '\0', "65535.0.65535.1"},
      {m + "1.2.3.4", ""},  // no closing zero
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::writeWholeFile(tmp("v.bin"), c.bytes));
    EXPECT_EQ(plat::fileVersionText(tmp("v.bin")), c.text);
  }
}

TEST(FileVersion, MarkerAcrossAChunkBoundary) {
  // The scanner reads 1 MiB at a time; put the marker over the first boundary.
  for (size_t at : {size_t(1 << 20) - 5, size_t(1 << 20) - 20, size_t(1 << 20)}) {
    // The marker has 18 bytes, so the offsets split it after 5 bytes, split the version after
    // "3.", and start it right on the boundary.
    std::string bytes(at, 'x');
    bytes += marker() + "3.1.4.1" + '\0';
    bytes += std::string(3000, 'y');
    ASSERT_TRUE(plat::writeWholeFile(tmp("big.bin"), bytes));
    EXPECT_EQ(plat::fileVersionText(tmp("big.bin")), "3.1.4.1") << at;
  }
}

}  // namespace
