/*
 * Checks how Windows-style paths are translated, split, extended and matched to real files, mostly
 * by comparing an input with its expected text. The string tests need none of the files they name,
 * though ExpandFileName also depends on the current folder. The ResolveExisting fixture builds a
 * small mixed-case tree under HUB_TEST_TMP and looks names up in it. In these cases toOsPath and
 * resolveExisting answer with forward slashes, while the split helpers keep the delimiters they
 * were given.
 */
#include "plat/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plat/files.h"

namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(ToOsPath, TranslatesSeparatorsAndDrives) {
  // A drive followed by a plain name loses only the drive, so C:a.txt stays relative, while a bare
  // C: becomes the root. A run of mixed separators shrinks to one slash.
  const Case cases[] = {
      {"C:\\tmp\\a", "/tmp/a"},
      {"c:/tmp/a", "/tmp/a"},
      {"C:\\tmp\\", "/tmp/"},
      {"C:\\", "/"},
      {"C:", "/"},
      {"C:a.txt", "a.txt"},
      {"\\\\server\\share\\x", "/server/share/x"},
      {"a\\\\b//c", "a/b/c"},
      {"a\\b/c", "a/b/c"},
      {"/usr/lib", "/usr/lib"},
      {"rel\\x.ini", "rel/x.ini"},
      {"", ""},
      {"1:\\x", "1:/x"},  // not a drive letter
  };
  for (const Case& c : cases) EXPECT_EQ(plat::toOsPath(c.in), c.out) << c.in;
}

TEST(PathHelpers, TrailingDelimiters) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\x"), "C:\\x\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/x/"), "/tmp/x/");
  // A delimiter of either kind counts as already there, but the one added is a backslash even
  // after forward slashes.
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/x"), "/tmp/x\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\x\\"), "C:\\x");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/x/"), "/tmp/x");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\x"), "C:\\x");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("\\"), "");
  EXPECT_TRUE(IsPathDelimiter("a\\b", 2));
  EXPECT_TRUE(IsPathDelimiter("a/b", 2));
  EXPECT_FALSE(IsPathDelimiter("a/b", 1));
  // Positions count from 1: in a/b the delimiter is at 2, and both 0 and 4 lie outside the text
  // and give false.
  EXPECT_FALSE(IsPathDelimiter("a/b", 0));
  EXPECT_FALSE(IsPathDelimiter("a/b", 4));
  EXPECT_EQ(PathDelim, '\\');
}

struct Split {
  const char* name;
  const char* path;
  const char* dir;
  const char* file;
  const char* ext;
  const char* drive;
};

TEST(PathHelpers, SplitTable) {
  const Split cases[] = {
      {"C:\\x\\movie.avi", "C:\\x\\", "C:\\x", "movie.avi", ".avi", "C:"},
      {"C:\\movie.avi", "C:\\", "C:\\", "movie.avi", ".avi", "C:"},
      {"C:movie.avi", "C:", "C:", "movie.avi", ".avi", "C:"},
      {"/tmp/hub.d/notes", "/tmp/hub.d/", "/tmp/hub.d", "notes", "", ""},
      {"/tmp/hub.d\\a.b.txt", "/tmp/hub.d\\", "/tmp/hub.d", "a.b.txt", ".txt", ""},
      {"C:\\x.y\\", "C:\\x.y\\", "C:\\x.y", "", "", "C:"},
      {"\\a.txt", "\\", "\\", "a.txt", ".txt", ""},
      {"a.txt", "", "", "a.txt", ".txt", ""},
      {"name.", "", "", "name.", ".", ""},
      {"\\\\srv\\share\\f.ini", "\\\\srv\\share\\", "\\\\srv\\share", "f.ini", ".ini",
       "\\\\srv\\share"},
      {"", "", "", "", "", ""},
  };
  for (const Split& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    EXPECT_EQ(ExtractFileDrive(c.name), c.drive) << c.name;
  }
}

TEST(PathHelpers, ChangeFileExt) {
  EXPECT_EQ(ChangeFileExt("C:\\x\\a.exe", ".ini"), "C:\\x\\a.ini");
  EXPECT_EQ(ChangeFileExt("C:\\x.d\\a", ".ini"), "C:\\x.d\\a.ini");
  // Only the last extension goes: a.b.c becomes a.b, and the dot in the folder p.q is left alone.
  EXPECT_EQ(ChangeFileExt("/p.q/a.b.c", ""), "/p.q/a.b");
  EXPECT_EQ(ChangeFileExt("a", ".txt"), "a.txt");
}

TEST(PathHelpers, ExpandFileName) {
  std::string cwd = GetCurrentDir();
  EXPECT_EQ(ExpandFileName("a\\b.txt"), cwd + "/a/b.txt");
  EXPECT_EQ(ExpandFileName("C:\\x\\..\\y\\.\\z.txt"), "C:\\y\\z.txt");
  EXPECT_EQ(ExpandFileName("/tmp/a/../b/"), "/tmp/b/");
  // Going up from the root stays at the root.
  EXPECT_EQ(ExpandFileName("\\..\\x"), "\\x");
  EXPECT_EQ(ExpandFileName(""), "");
}

class ResolveExisting : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::getenv("HUB_TEST_TMP");
    std::filesystem::create_directories(root_ + "/Data/SubDir");
    std::ofstream(root_ + "/Data/SubDir/Clip.WAV") << "x";
  }
  std::string root_;
};

TEST_F(ResolveExisting, FindsEachComponentIgnoringCase) {
  EXPECT_EQ(plat::resolveExisting(root_ + "\\DATA\\subdir\\clip.wav"),
            root_ + "/Data/SubDir/Clip.WAV");
  EXPECT_EQ(plat::resolveExisting(root_ + "/Data/SubDir/Clip.WAV"),
            root_ + "/Data/SubDir/Clip.WAV");
  EXPECT_EQ(plat::resolveExisting(root_ + "\\data\\SUBDIR\\"), root_ + "/Data/SubDir/");
}

TEST_F(ResolveExisting, KeepsTheMissingRestAsGiven) {
  EXPECT_EQ(plat::resolveExisting(root_ + "\\data\\New.txt"), root_ + "/Data/New.txt");
  // Once Nope is not found, the rest is appended unchanged to the part already resolved.
  EXPECT_EQ(plat::resolveExisting(root_ + "\\data\\Nope\\Deeper.txt"),
            root_ + "/Data/Nope/Deeper.txt");
}

TEST_F(ResolveExisting, PrefersTheExactSpelling) {
  std::ofstream(root_ + "/Data/clip.wav") << "y";
  std::ofstream(root_ + "/Data/CLIP.wav") << "z";
  EXPECT_EQ(plat::resolveExisting(root_ + "/Data/CLIP.wav"), root_ + "/Data/CLIP.wav");
  // Neither name matches exactly, so byte order decides: the capital L in CLIP.wav sorts before
  // the small l in clip.wav.
  EXPECT_EQ(plat::resolveExisting(root_ + "/Data/Clip.Wav"),
            root_ + "/Data/CLIP.wav");  // first in byte order
}

TEST_F(ResolveExisting, RelativePathsUnderTheCurrentFolder) {
  std::string old = GetCurrentDir();
  // The current folder belongs to the whole process, so it is put back below; the check between
  // does not stop the test when it fails, so the way back is still reached.
  ASSERT_TRUE(SetCurrentDir(root_));
  EXPECT_EQ(plat::resolveExisting("data\\subdir\\CLIP.wav"), "Data/SubDir/Clip.WAV");
  ASSERT_TRUE(SetCurrentDir(old));
}

}  // namespace
