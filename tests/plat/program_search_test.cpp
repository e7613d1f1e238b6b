// Finding a program on PATH as a shell does: the first executable regular file of that name in
// PATH's folders, empty items skipped; a name with "/" taken as it is.
#include "plat/program_search.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/temp_root.h"

namespace {

namespace fs = std::filesystem;

// PATH set for the test's scope, restored after.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() {
    if (old_)
      setenv("PATH", old_->c_str(), 1);
    else
      unsetenv("PATH");
  }

 private:
  std::optional<std::string> old_;
};

void file(const fs::path& path, mode_t mode) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), mode);
}

TEST(ProgramSearch, FindsTheFirstExecutableFileOfThatNameInPathsFolders) {
  const fs::path root = hubtest::testTempPath("program-search");
  file(root / "plain" / "tool", 0644);               // not executable
  fs::create_directories(root / "folder" / "tool");  // a folder, not a file
  file(root / "first" / "tool", 0755);
  file(root / "second" / "tool", 0755);
  const std::string first = (root / "first" / "tool").string();
  struct Case {
    std::string path;
    std::string name;
    std::string found;
  } cases[] = {
      {(root / "plain").string() + ":" + (root / "folder").string() +
           "::" + (root / "first").string() + ":" + (root / "second").string(),
       "tool", first},
      {(root / "second").string() + ":" + (root / "first").string(), "tool",
       (root / "second" / "tool").string()},
      {(root / "plain").string(), "tool", ""},
      {"", "tool", ""},
      {(root / "first").string(), "missing", ""},
      {(root / "first").string(), "", ""},
      // A name with "/" is not searched.
      {"", first, first},
      {(root / "first").string(), (root / "plain" / "tool").string(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("PATH=" + c.path + " name=" + c.name);
    ScopedPath scoped(c.path);
    EXPECT_EQ(plat::findProgramOnPath(c.name), c.found);
  }
  {
    ScopedPath scoped("");
    unsetenv("PATH");
    EXPECT_EQ(plat::findProgramOnPath("tool"), "");
  }
}

}  // namespace
