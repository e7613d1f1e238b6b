/*
 * Checks TRegistry against its backing file, an ini-like text where a section name is a full key
 * path including the root, and "@" stands for a key's default value. The fixture points
 * PLAT_REGISTRY at a file in the test folder. A test either puts text there and reads it through a
 * TRegistry, or writes through one object and reads back with a second, so the file is what the
 * objects share. A root is chosen first, then a key is opened, and values are read from that open
 * key.
 */
#include "plat/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/files.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Both the first and the last character are quotes, though they belong to different quoted parts.
// Code that strips an outer pair of quotes from a value would damage this one.
const char* kSkypeCommand =
    "\"C:\\Program Files\\Skype\\Phone\\Skype.exe\" /nosplash /callto:\"%1\"";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::getenv("HUB_TEST_TMP");
    file_ = root_ + "/reg/registry.ini";
    fs::create_directories(root_ + "/reg");
    setenv("PLAT_REGISTRY", file_.c_str(), 1);
  }
  void TearDown() override { unsetenv("PLAT_REGISTRY"); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // TRegistry looks for it. Any earlier content is replaced.
  void put(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }
  std::string root_, file_;
};

TEST_F(RegistryTest, ReadsDefaultValuesFromTheBackingFile) {
  // The second section has the same path tail under another root, with "x" as its value, so a
  // mix-up of roots would show.
  put(std::string("[HKEY_CLASSES_ROOT\\callto\\shell\\open\\command]\n@=") + kSkypeCommand +
      "\nOther=  spaced  "
      "\n\n[HKEY_CURRENT_USER\\Software\\Classes\\callto\\shell\\open\\command]\n@=x\n");
  EXPECT_EQ(plat::registryFileName(), file_);
  TRegistry reg;
  // A new object starts at HKEY_CURRENT_USER, so a test of any other root must call SetRootKey
  // first.
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\callto\\shell\\open\\command"));
  EXPECT_NE(reg.CurrentKey(), 0u);
  EXPECT_EQ(reg.CurrentPath(), "callto\\shell\\open\\command");
  EXPECT_EQ(reg.ReadString(""), kSkypeCommand);
  EXPECT_EQ(reg.ReadString("other"), "spaced");
  EXPECT_TRUE(reg.ValueExists(""));
  EXPECT_FALSE(reg.ValueExists("missing"));
  // A missing value reads as an empty string, not as an error; ValueExists is what tells the two
  // apart.
  EXPECT_EQ(reg.ReadString("missing"), "");
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), 0u);

  // Case and a leading "\" do not matter; the other roots are apart.
  ASSERT_TRUE(reg.OpenKeyReadOnly("CALLTO\\Shell\\Open\\Command"));
  EXPECT_EQ(reg.ReadString(""), kSkypeCommand);
  reg.CloseKey();
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Classes\\callto\\shell\\open\\command"));
  EXPECT_EQ(reg.ReadString(""), "x");
  // Changing the root also closes the open key, hence the 0 below.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.CurrentKey(), 0u);
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\Classes\\callto\\shell\\open\\command"));
}

TEST_F(RegistryTest, KeysExistWhenTheyOrTheirSubKeysHaveASection) {
  put("[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product]\nVersion=1\n[HKEY_LOCAL_"
      "MACHINE\\Software\\Empty]\n");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.KeyExists("\\Software\\Maker\\Product"));
  // No section has this name; the key exists because a longer path, Software\Maker\Product, runs
  // through it.
  EXPECT_TRUE(reg.KeyExists("Software\\maker"));
  EXPECT_TRUE(reg.KeyExists("Software\\Empty"));
  EXPECT_TRUE(reg.KeyExists("\\"));
  // Paths are compared by whole parts: "Mak" begins the text "Maker" but is no key.
  EXPECT_FALSE(reg.KeyExists("Software\\Mak"));
  EXPECT_FALSE(reg.KeyExists("Software\\Maker\\Product\\Deeper"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software"));
  EXPECT_TRUE(reg.KeyExists("Maker\\Product"));  // relative to the open key
  Names keys;
  reg.GetKeyNames(keys);
  EXPECT_EQ(keys, (Names{"Maker", "Empty"}));
  EXPECT_TRUE(reg.HasSubKeys());
  // Without a leading "\" the path continues from the open key, giving Software\Maker\Product.
  ASSERT_TRUE(reg.OpenKeyReadOnly("Maker\\Product"));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Maker\\Product");
  EXPECT_EQ(reg.ReadString("VERSION"), "1");
  EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, WritesForSetUpRoundTrip) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_FALSE(reg.OpenKey("\\callto\\shell\\open\\command", false));
  ASSERT_TRUE(reg.OpenKey("\\callto\\shell\\open\\command", true));
  reg.WriteString("", kSkypeCommand);
  reg.WriteString("Padded", "  blanks go ");
  reg.WriteString("Quoted", "\"all quoted\"");
  Names values;
  reg.GetValueNames(values);
  EXPECT_EQ(values, (Names{"", "Padded", "Quoted"}));

  TRegistry reader;
  reader.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reader.OpenKeyReadOnly("callto\\shell\\open\\command"));
  EXPECT_EQ(reader.ReadString(""), kSkypeCommand);
  EXPECT_EQ(reader.ReadString("padded"), "blanks go");
  EXPECT_EQ(reader.ReadString("quoted"), "\"all quoted\"");
  try {
    reader.WriteString("x", "y");
    FAIL() << "a read-only key took a value";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to set data for 'x'");
  }
  // Values take one line each in the file, so a text with line breaks is refused.
  EXPECT_THROW(reg.WriteString("Lines", "a\r\nb"), ERegistryException);

  std::string text;
  ASSERT_TRUE(plat::readWholeFile(file_, text));
  EXPECT_EQ(text.rfind("[HKEY_CLASSES_ROOT\\callto\\shell\\open\\command]\r\n@=", 0), 0u) << text;

  EXPECT_TRUE(reg.DeleteValue("Padded"));
  EXPECT_FALSE(reg.ValueExists("padded"));
  reg.CloseKey();
  // No section is named callto itself: deleting it takes the deeper key along.
  EXPECT_TRUE(reg.DeleteKey("\\callto"));
  EXPECT_FALSE(reg.KeyExists("\\callto\\shell\\open\\command"));
  EXPECT_FALSE(reg.KeyExists("callto"));
}

TEST_F(RegistryTest, DefaultBackingFileIsInTheCommonAppDataFolder) {
  unsetenv("PLAT_REGISTRY");
  std::string expected = std::string(std::getenv("PLAT_COMMON_APPDATA")) + "/registry.ini";
  EXPECT_EQ(plat::registryFileName(), expected);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
  reg.WriteString("Name", "value");
  EXPECT_TRUE(FileExists(expected));
  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly("\\software\\TEST"));
  EXPECT_EQ(again.ReadString("name"), "value");
}

TEST_F(RegistryTest, MissingBackingFileHasNoKeys) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\callto\\shell\\open\\command"));
  EXPECT_FALSE(reg.KeyExists("callto"));
  EXPECT_EQ(reg.ReadString(""), "");
}

}  // namespace
