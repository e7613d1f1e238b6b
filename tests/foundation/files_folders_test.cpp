/*
 * Checks the file and folder helpers against real files in a temporary folder, and the pure name
 * functions with tables of input and expected output. The fixture supplies the folder and small
 * helpers to write files and sort listings; failures are checked by exact message text or by
 * exception type. Tests that change the current directory or the GUID source rely on teardown to
 * undo it, since both are shared by the whole process. The last tests count destructor calls to
 * pin down who frees the objects attached to a string list.
 */
#include "foundation/settings/files_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/guid_create.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/strings.h"

namespace {

// Nothing here deletes what a test writes. Tests that list the whole folder or create a subfolder
// need root_ to hold no leftovers from another test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HUB_TEST_TMP must be set before the run. The trailing slash lets path() simply append a
    // name.
    root_ = std::string(std::getenv("HUB_TEST_TMP")) + "/files/";
    ASSERT_TRUE(ForceDirectories(root_));
    oldDir_ = GetCurrentDir();
  }
  void TearDown() override { SetCurrentDir(oldDir_); }

  std::string path(const std::string& name) const { return root_ + name; }
  void write(const std::string& name, const std::string& data) const {
    ASSERT_TRUE(plat::writeWholeFile(path(name), data)) << name;
  }
  // Listings are compared sorted, so the tests do not depend on the order in which the file system
  // returns names. The sort is by byte, which puts B.TXT before a.txt.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  std::string root_;
  std::string oldDir_;
};

// ---- listing

TEST_F(FilesTest, BuildFileListRefusesANullList) {
  EXPECT_EQ(raisedMessage([] { BuildFileList("*", faAnyFile, nullptr, false); }),
            "(BuildFileList) Output list parameter must not be NULL.");
}

TEST_F(FilesTest, BuildFileListOnAnEmptyFolderIsTrueAndAddsNothing) {
  ASSERT_TRUE(CreateDir(path("empty")));
  TStringList list;
  list.Add("kept");
  // An existing but empty folder counts as success, while a missing folder gives false in a later
  // test. Lines already in the list are kept.
  EXPECT_TRUE(BuildFileList(path("empty\\*"), faAnyFile, &list, false));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "kept");
}

TEST_F(FilesTest, BuildFileListAppendsMatchesAndSkipsDotEntries) {
  write("a.txt", "1");
  write("B.TXT", "2");
  write("c.wav", "3");
  ASSERT_TRUE(CreateDir(path("sub.txt")));
  TStringList list;
  list.Add("first");
  // The pattern ignores case, so B.TXT matches, and faAnyFile lets the folder sub.txt in. With the
  // line already there, that makes four.
  EXPECT_TRUE(BuildFileList(path("*.txt"), faAnyFile, &list, false));
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[0], "first");
  EXPECT_EQ(sorted({list[1], list[2], list[3]}),
            (std::vector<std::string>{"B.TXT", "a.txt", "sub.txt"}));

  // Without the directory bit the folder is not listed.
  TStringList files;
  EXPECT_TRUE(BuildFileList(path("*.txt"), faArchive, &files, false));
  EXPECT_EQ(sorted(stringListToArray(files)), (std::vector<std::string>{"B.TXT", "a.txt"}));
}

TEST_F(FilesTest, BuildFileListWithDatesPutsTheModificationTimeFirst) {
  write("clip.wav", "x");
  ASSERT_TRUE(plat::setFileModified(path("clip.wav"), EncodeDateTime(2025, 3, 4, 5, 6, 7, 0)));
  TStringList list;
  EXPECT_TRUE(BuildFileList(path("clip.wav"), faAnyFile, &list, true));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "2025-03-04 05:06:07 clip.wav");
}

TEST_F(FilesTest, BuildFileListIsFalseWhenNothingMatches) {
  write("a.txt", "1");
  TStringList list;
  EXPECT_FALSE(BuildFileList(path("*.doc"), faAnyFile, &list, false));
  EXPECT_FALSE(BuildFileList(path("missing\\*"), faAnyFile, &list, false));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(FilesTest, GetFileNamesListsFilesAndFolders) {
  write("one.jbx", "1");
  write("two.jbx", "2");
  ASSERT_TRUE(CreateDir(path("three")));
  EXPECT_EQ(sorted(getFileNames(path("*"))),
            (std::vector<std::string>{"one.jbx", "three", "two.jbx"}));
  EXPECT_TRUE(getFileNames(path("*.none")).empty());
}

// ---- names

TEST(FileNames, ExtractFileNameWithoutExtCutsAtTheFirstDot) {
  // The folder part goes first, with either slash as separator, so the dot in dir.d does not
  // count. Then the name is cut at its first dot: a.b.c gives a, and .hidden gives nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\x\\a.b.c", "a"}, {"/tmp/movie.avi", "movie"},
      {"noext", "noext"},    {"dir.d\\file", "file"},
      {"C:\\x\\", ""},       {".hidden", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(extractFileNameWithoutExt(in), out) << in;
}

TEST(FileNames, FileUrlToFileName) {
  // The file prefix is recognised in any case, and a plain path without it is likewise reduced to
  // its last part.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FILE:///C:/data/clip.wav", "clip.wav"},
      {"file:///tmp/x/a b.wav", "a b.wav"},
      {"File:///only.wav", "only.wav"},
      {"C:\\x\\y.wav", "y.wav"},
      {"plain.wav", "plain.wav"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fileUrlToFileName(in), out) << in;
}

TEST_F(FilesTest, ExpandFileNameInCurrentDir) {
  ASSERT_TRUE(SetCurrentDir(root_));
  // Read back from the system because root_ ends in a slash, which would double the one in the
  // expected paths.
  const std::string cwd = GetCurrentDir();
  // An empty name stays empty and does not turn into the current directory.
  EXPECT_EQ(expandFileNameInCurrentDir(""), "");
  EXPECT_EQ(expandFileNameInCurrentDir("a.txt"), cwd + "/a.txt");
  EXPECT_EQ(expandFileNameInCurrentDir("sub/../b.txt"), cwd + "/b.txt");
  EXPECT_EQ(expandFileNameInCurrentDir("/tmp/x/../y.txt"), "/tmp/y.txt");
}

TEST_F(FilesTest, MakeAbsolutePathLeavesDrivePathsAlone) {
  ASSERT_TRUE(SetCurrentDir(root_));
  const std::string cwd = GetCurrentDir();
  // A drive path comes back untouched; even its .. part is not folded.
  EXPECT_EQ(makeAbsolutePath("C:\\x\\..\\y"), "C:\\x\\..\\y");
  EXPECT_EQ(makeAbsolutePath("a.txt"), cwd + "/a.txt");
  EXPECT_EQ(makeAbsolutePath("/tmp/a.txt"), "/tmp/a.txt");
}

class GuidFixed : public FilesTest {
 protected:
  // Runs after a failed assertion too, so the fixed GUID source does not reach later tests. The
  // base teardown must still be called to restore the directory.
  void TearDown() override {
    plat::setGuidSource(nullptr);
    FilesTest::TearDown();
  }
};

TEST_F(GuidFixed, MakeUniqueFileNameEncodesTheGuid) {
  plat::setGuidSource([](TGUID& g) {
    g = TGUID::Literal("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    return true;
  });
  // Braces and dashes of the GUID are written with their character codes: { is 123, - is 45 and }
  // is 125. The opening brace thus shows up as _123_, each dash as -45_ and the closing brace as
  // -125_.
  EXPECT_EQ(makeUniqueFileName("clip", "wav"),
            "clip_123_00112233-45_4455-45_6677-45_8899-45_AABBCCDDEEFF-125_.wav");
  // A source that returns false stands for a failed GUID creation, which must raise and not yield
  // a name.
  plat::setGuidSource([](TGUID&) { return false; });
  EXPECT_THROW(makeUniqueFileName("clip", "wav"), EOSError);
}

TEST_F(FilesTest, MakeUniqueFileNamesDiffer) {
  const std::string a = makeUniqueFileName("p", "tmp");
  const std::string b = makeUniqueFileName("p", "tmp");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_of("{}\\/"), std::string::npos) << a;
}

TEST_F(FilesTest, MakeUniqueTempFileNameIsInsideTheTempFolderAndWritable) {
  const std::string name = makeUniqueTempFileName("job", "jbx");
  const std::string folder = GetAppTempFolder();
  // rfind with position 0 tests for a prefix: the name must begin with the temp folder.
  ASSERT_EQ(name.rfind(folder, 0), 0u) << name;
  EXPECT_TRUE(DirectoryExists(folder));
  saveStringToFile("x", name);
  EXPECT_TRUE(FileExists(name));
}

TEST(FileNames, ForceFileExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.TXT", "a.TXT"},
      {"a", "a.txt"},
      {"C:\\dir.d\\a", "C:\\dir.d\\a.txt"},
      {"a.", "a.txt"},
  };
  // An extension that matches apart from case is left as it is, a dot in a folder name is not an
  // extension, and a trailing dot is completed, not doubled.
  for (const auto& [in, out] : cases) EXPECT_EQ(forceFileExtension(in, "txt"), out) << in;
  EXPECT_EQ(raisedMessage([] { forceFileExtension("a.doc", "txt"); }),
            "(forceFileExtension) The filename already has a file extension and it is not: txt");
  EXPECT_EQ(raisedMessage([] { forceFileExtension("a", ".txt"); }),
            "(forceFileExtension) The desired file extension has a period in it already.");
}

// ---- versions and sizes

TEST_F(FilesTest, GetFileVersionStringReadsTheMarker) {
  // The length is given because the data holds zero bytes: 4 + 1 + 17 + 10 + 1 + 4 = 37. The
  // version text ends at the zero byte after it.
  write("prog.bin", std::string("junk\0HUB-FILE-VERSION:1.2.30.400\0more", 37));
  write("plain.bin", "no marker here");
  EXPECT_EQ(getFileVersionString(path("prog.bin")), "1.2.30.400");
  EXPECT_EQ(getFileVersionString(path("plain.bin")), "");
}

TEST_F(FilesTest, GetFileSize64) {
  write("five.bin", "12345");
  EXPECT_EQ(getFileSize64(path("five.bin")), 5);
  EXPECT_EQ(getFileSize64(path("FIVE.BIN")), 5);  // found without regard to case
  {
    plat::File held;
    // Sharing for reading is granted here, yet the size query must still fail with a sharing
    // violation. The inner block closes the file, so the query after it succeeds.
    ASSERT_TRUE(held.open(path("five.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    try {
      getFileSize64(path("five.bin"));
      FAIL() << "a file held open must fail";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode, ERROR_SHARING_VIOLATION);
    }
  }
  EXPECT_EQ(getFileSize64(path("five.bin")), 5);
  EXPECT_THROW(getFileSize64(path("missing.bin")), EOSError);
}

// ---- whole files and streams

TEST_F(FilesTest, SaveAndLoadKeepTheBytes) {
  // 17 bytes with a zero byte, mixed line ends and 0xFF, so any text conversion or stop at zero
  // would show.
  const std::string data("line 1\r\nline\0 2\n\xff", 17);
  // Longer content goes in first, so a save that did not truncate would leave its tail behind.
  saveStringToFile("a much longer earlier content", path("data.bin"));
  saveStringToFile(data, path("data.bin"));
  EXPECT_EQ(loadStringFromFile(path("data.bin")), data);
  saveStringToFile("", path("data.bin"));
  EXPECT_EQ(loadStringFromFile(path("data.bin")), "");
}

TEST_F(FilesTest, LoadStringFromAMissingFileNamesIt) {
  const std::string name = path("nope.txt");
  EXPECT_EQ(raisedMessage([&] { loadStringFromFile(name); }),
            "(loadStringFromFile) \"" + name + "\" does not exist.");
}

TEST_F(FilesTest, SaveIntoAMissingFolderRaises) {
  // Saving does not create missing folders.
  EXPECT_THROW(saveStringToFile("x", path("no\\such\\a.txt")), EOSError);
}

TEST(Streams, LoadStringFromStreamReadsFromTheStart) {
  auto stream = stringToStream(std::string("ab\0c", 4));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(loadStringFromStream(*stream), std::string("ab\0c", 4));
  // At its end already: read again from the start.
  EXPECT_EQ(loadStringFromStream(*stream), std::string("ab\0c", 4));
  EXPECT_EQ(loadStringFromStream(*stringToStream("")), "");
}

TEST_F(FilesTest, LoadStringListWithIncludes) {
  write("main.txt", "\r\nx \r\n  include: b.txt\r\n\t\r\n  last\n");
  write("b.txt", " y \r\nINCLUDE: c.txt\r\n\r\nz");
  write("c.txt", "never read");
  // Include names are resolved against the folder in the first argument. Lines of the main file
  // are trimmed and blank ones dropped, and the include word is matched in any case. Includes go
  // one level deep: c.txt is named in b.txt but not opened.
  auto list = loadStringListWithIncludes(root_, path("main.txt"));
  ASSERT_NE(list, nullptr);
  // Included lines come as they are: untrimmed, blank lines and include lines kept.
  EXPECT_EQ(stringListToArray(*list),
            (std::vector<std::string>{"x", " y ", "INCLUDE: c.txt", "", "z", "last"}));
}

TEST_F(FilesTest, LoadStringListWithAMissingIncludeRaises) {
  write("main.txt", "a\nINCLUDE: gone.txt\n");
  // The error comes from loading the included file, so it names that file and not main.txt.
  EXPECT_EQ(raisedMessage([&] { loadStringListWithIncludes(root_, path("main.txt")); }),
            "(loadStringFromFile) \"" + root_ + "gone.txt\" does not exist.");
}

// ---- string lists with objects

class Counted : public TObject {
 public:
  // The counter is held by reference and must outlive the object, whose destructor raises it.
  explicit Counted(int& deaths) : deaths_(deaths) {}
  ~Counted() override { ++deaths_; }

 private:
  int& deaths_;
};

TEST(StringListObjects, FreeStringListObjectsFreesEachObjectOnce) {
  int deaths = 0;
  TStringList list;
  auto* shared = new Counted(deaths);
  list.AddObject("a", shared);
  list.AddObject("b", nullptr);
  list.AddObject("c", new Counted(deaths));
  list.AddObject("d", shared);
  freeStringListObjects(&list);
  // Three lines hold an object but two share the same one, so two deaths are expected; three would
  // mean a double free.
  EXPECT_EQ(deaths, 2);
  ASSERT_EQ(list.Count(), 4);  // the lines stay
  // The pointers must be cleared too, or the remaining lines would refer to freed objects.
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Objects(i), nullptr) << i;
  freeStringListObjects(nullptr);
}

TEST(StringListObjects, FreeingAListThatOwnsItsObjectsDoesNotFreeTwice) {
  int deaths = 0;
  // This list owns its objects, so both the list and the helper could free them. Two deaths, not
  // four, show that just one of them does.
  auto* list = new TStringList(true);
  list->AddObject("a", new Counted(deaths));
  list->AddObject("b", new Counted(deaths));
  freeStringListAndObjects(list);
  // The caller's pointer is set to null, which makes the repeated call below harmless.
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(deaths, 2);
  freeStringListAndObjects(list);  // nothing for an unassigned list

  auto owned = std::make_unique<TStringList>();
  owned->AddObject("c", new Counted(deaths));
  // A list held by unique_ptr is accepted as well and left empty; its one object brings the count
  // from 2 to 3.
  freeStringListAndObjects(owned);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(deaths, 3);
}

}  // namespace
