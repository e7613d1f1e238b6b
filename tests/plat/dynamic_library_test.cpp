/*
 * Loads a small test library through the Windows-style calls LoadLibrary, GetProcAddress and
 * FreeLibrary, and checks handles, symbol lookup, name translation and the error left after a
 * failure. Loads are counted: repeated loads of one library share a handle, and each successful
 * load needs its own free. Failures are read through GetLastError for the code and
 * plat::lastLoadErrorText for the detail. On x86 a second group checks that a scoped guard sets
 * the x87 control word and the matching SSE state, then restores both when its scope ends, by
 * exception too.
 */
#include "plat/dynamic_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/build_folder.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/errors.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TEST_X86 1
#endif

namespace {

const std::string kLibPath = hubtest::buildFile("plat_testlib.so");

// Cuts by length alone and never compares the ending, so s must really end in suffix: "a/lib.so"
// without ".so" gives "a/lib".
std::string withoutSuffix(const std::string& s, const std::string& suffix) {
  return s.substr(0, s.size() - suffix.size());
}

// Frees once per successful load, not once per distinct handle. NameForms gets the same handle
// seven times and so needs seven frees; failed loads return 0 and are not recorded.
class LibraryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HMODULE h : loaded) FreeLibrary(h);
  }
  HMODULE load(const std::string& name) {
    HMODULE h = LoadLibrary(name);
    if (h) loaded.push_back(h);
    return h;
  }
  std::vector<HMODULE> loaded;
};

TEST_F(LibraryTest, BindsAFunctionByNameAndCallsIt) {
  HMODULE h = load(kLibPath);
  ASSERT_NE(h, 0u) << plat::lastLoadErrorText();
  using AddFn = int (*)(int, int);
  // The cast fixes the signature by hand; nothing checks it against the library, so AddFn must
  // change whenever the exported function does.
  auto add = reinterpret_cast<AddFn>(GetProcAddress(h, "plat_testlib_add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  auto* counter = static_cast<int*>(GetProcAddress(h, "plat_testlib_counter"));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(*counter, 41);
}

// Every spelling of the library's name finds the same library.
TEST_F(LibraryTest, NameForms) {
  HMODULE base = load(kLibPath);
  ASSERT_NE(base, 0u);
  // From "/b/plat_testlib.so" the forms become "/b/plat_testlib.dll", "/b/plat_testlib" and
  // "\b\plat_testlib.dll"; all must give the handle of the first load.
  std::string noExt = withoutSuffix(kLibPath, ".so");
  std::string backslashed = noExt + ".dll";
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  const std::string forms[] = {
      noExt + ".dll",  // .dll stands for .so
      noExt + ".DLL",
      noExt,               // .so appended
      backslashed,         // "\" separators
      "plat_testlib.dll",  // no folder: the program's folder first
      "plat_testlib",
  };
  for (const auto& name : forms) {
    HMODULE h = load(name);
    EXPECT_EQ(h, base) << name << ": " << plat::lastLoadErrorText();
  }
}

TEST(LibraryFileName, DllNamesStandForSoFiles) {
  // Only a final ".dll", in either case, is replaced, so "edk.dll.txt" stays as it is. A name
  // without an extension is also left alone here, although LoadLibrary still finds such a file.
  const std::pair<const char*, const char*> rows[] = {
      {"edk.dll", "edk.so"}, {"C:\\x\\EDK-3.DLL", "C:/x/EDK-3.so"}, {"/a/edk.so", "/a/edk.so"},
      {"edk", "edk"},        {"edk.dll.txt", "edk.dll.txt"},
  };
  for (const auto& [name, file] : rows) EXPECT_EQ(plat::libraryFileName(name), file) << name;
}

// A library reads the program's clock, whichever is installed.
TEST_F(LibraryTest, ALoadedLibraryReadsTheProgramsClock) {
  HMODULE h = load(kLibPath);
  ASSERT_NE(h, 0u) << plat::lastLoadErrorText();
  auto ticks = reinterpret_cast<int64_t (*)()>(GetProcAddress(h, "plat_testlib_host_ticks"));
  ASSERT_NE(ticks, nullptr);
  // Virtual time starts after the library is loaded and its function is bound, so the library has
  // to look the clock up on each call. Time then moves only by advance, which makes the exact
  // difference of 12345 testable.
  hubtest::VirtualTime time;
  const int64_t before = ticks();
  EXPECT_EQ(before, int64_t(plat::clock().ticks()));
  time->advance(12345);
  EXPECT_EQ(ticks(), before + 12345);
}

TEST_F(LibraryTest, MissingLibrary) {
  // Clears the code first, so that an error left by earlier work cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("/nonexistent/folder/edk.dll"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The text names the .so file although .dll was asked for, since the name is translated before
  // the file is looked up.
  EXPECT_NE(plat::lastLoadErrorText().find("/nonexistent/folder/edk.so"), std::string::npos)
      << plat::lastLoadErrorText();
  EXPECT_EQ(LoadLibrary("no_such_library_for_plat_tests"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// A file that is there but is no library: its own complaint is kept, not "not found".
TEST_F(LibraryTest, FileThatIsNoLibrary) {
  std::string path = std::string(std::getenv("HUB_TEST_TMP")) + "/broken.so";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("not a library", f);
  // Closing flushes the text to disk, so the loader meets a file with contents that are not a
  // library.
  fclose(f);
  EXPECT_EQ(LoadLibrary(path), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(plat::lastLoadErrorText().find("broken.so"), std::string::npos);
  EXPECT_EQ(plat::lastLoadErrorText().find("No such file"), std::string::npos)
      << plat::lastLoadErrorText();
}

TEST_F(LibraryTest, MissingProcedure) {
  HMODULE h = load(kLibPath);
  ASSERT_NE(h, 0u);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "plat_testlib_missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_NE(plat::lastLoadErrorText().find("plat_testlib_missing"), std::string::npos);
  // Names are exact.
  EXPECT_EQ(GetProcAddress(h, "PLAT_TESTLIB_ADD"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

TEST_F(LibraryTest, HandlesNotGivenOutAreRefused) {
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(0, "plat_testlib_add"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A made-up non-zero number must be refused by lookup and by free alike, with the same code as
  // handle 0.
  EXPECT_EQ(GetProcAddress(0x1234, "plat_testlib_add"), nullptr);
  EXPECT_EQ(FreeLibrary(0x1234), 0);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryTest, EachLoadWantsAFree) {
  // Calls LoadLibrary directly, because load() would record the handles and TearDown would free
  // them again. Two loads give a count of 2: the first free leaves 1, the second 0, and the third
  // is refused. Other tests must balance their loads, or the count would start higher.
  HMODULE a = LoadLibrary(kLibPath);
  HMODULE b = LoadLibrary(kLibPath);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(FreeLibrary(a), 1);
  EXPECT_NE(GetProcAddress(a, "plat_testlib_add"), nullptr);  // still loaded once
  EXPECT_EQ(FreeLibrary(a), 1);
  EXPECT_EQ(FreeLibrary(a), 0);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(a, "plat_testlib_add"), nullptr);
}

#ifdef TEST_X86

// The x87 unit always reads bit 6 of its control word as set.
constexpr WORD readBack(WORD cw) { return WORD(cw | 0x40); }

// Saves and restores both floating-point states around each test, since the tests unmask
// exceptions and change rounding on the thread that later tests share. TearDown also runs when an
// ASSERT leaves a test early.
class FpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCw = Get8087CW();
    savedMxcsr = _mm_getcsr();
  }
  void TearDown() override {
    Set8087CW(savedCw);
    _mm_setcsr(savedMxcsr);
  }
  WORD savedCw = 0;
  unsigned savedMxcsr = 0;
};

TEST_F(FpuTest, ControlWordRoundTrips) {
  // Bit 6 is clear in 0x1332, so it reads back as 0x1372. 0x037F already has the bit and comes
  // back unchanged.
  Set8087CW(0x1332);
  EXPECT_EQ(Get8087CW(), readBack(0x1332));
  Set8087CW(0x037F);
  EXPECT_EQ(Get8087CW(), 0x037F);
}

TEST_F(FpuTest, GuardSetsAndRestores) {
  Set8087CW(0x037B);              // divide-by-zero unmasked, 64-bit precision
  _mm_setcsr(0x1F80 & ~0x0200u);  // likewise
  const unsigned mxcsrBefore = _mm_getcsr();
  {
    plat::FpuControlWordGuard guard(0x133F);
    EXPECT_EQ(Get8087CW(), readBack(0x133F));
    // The mask 0x7F80 keeps the six exception masks, the two rounding bits and nothing else, so
    // sticky exception flags left by earlier arithmetic do not matter.
    EXPECT_EQ(_mm_getcsr() & 0x7F80u, 0x1F80u);  // every SSE exception masked, round to nearest
  }
  EXPECT_EQ(Get8087CW(), 0x037B);
  EXPECT_EQ(_mm_getcsr(), mxcsrBefore);
}

TEST_F(FpuTest, GuardCarriesRoundingToSse) {
  {
    plat::FpuControlWordGuard guard(0x0F3F);  // round toward zero
    // Rounding sits in bits 10-11 of the x87 word and in bits 13-14 of MXCSR. 0x0F3F has both bits
    // set, so the SSE field must read 3.
    EXPECT_EQ((_mm_getcsr() >> 13) & 3u, 3u);
  }
  EXPECT_EQ((_mm_getcsr() >> 13) & 3u, (savedMxcsr >> 13) & 3u);
}

TEST_F(FpuTest, GuardRestoresWhenTheCallRaises) {
  Set8087CW(0x037F);
  try {
    plat::FpuControlWordGuard guard(0x133F);
    // Unwinding destroys the guard before the handler is entered, so the word is already back when
    // it is checked after the try block.
    throw std::runtime_error("library call failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Get8087CW(), 0x037F);
}

TEST_F(FpuTest, TheLibraryRunsUnderTheGuardsWord) {
  // This fixture keeps no list of handles, so the test frees the library itself, and only after
  // the last call through cw, whose code goes away with it.
  HMODULE h = LoadLibrary(kLibPath);
  ASSERT_NE(h, 0u);
  auto cw = reinterpret_cast<unsigned (*)()>(GetProcAddress(h, "plat_testlib_fpu_cw"));
  ASSERT_NE(cw, nullptr);
  Set8087CW(0x037F);
  {
    plat::FpuControlWordGuard guard(0x133F);
    EXPECT_EQ(cw(), readBack(0x133F));
  }
  EXPECT_EQ(cw(), 0x037Fu);
  FreeLibrary(h);
}

#endif

}  // namespace
