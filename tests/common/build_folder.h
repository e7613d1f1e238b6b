#pragma once
// Where the tests (and the benchmarks) find this build's helper programs and this checkout's files, at run time: the
// test code names no absolute path of the build, so a test program compiles to the same object
// in every clone of the tree (and a clone in another folder finds it in the compiler cache).
// Any thread may call these; they read the environment and the running program's path, and
// never create or change a file.
#include <string>

namespace hubtest {

// The build folder: $HUB_TEST_BINARY_DIR (ctest sets it), else the nearest of the running
// program's folder and the folders above it that holds the build's CMakeCache.txt (test programs
// are built at the top of the build folder, the benchmarks in its bench/), else the program's
// folder.
std::string buildFolder();
// A program or library this build made at the top of the build folder: <build folder>/<name>.
std::string buildFile(const std::string& name);
// A file of the checkout: $HUB_TEST_SOURCE_DIR/<relative> (ctest sets it), else relative to the
// build folder's parent (the build folders are made in the checkout).
std::string sourceFile(const std::string& relative);

}  // namespace hubtest
