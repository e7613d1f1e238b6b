/*
 * Checks where the pipe cipher gets its key and which key texts are accepted. Tests that need a
 * stored key write it with quickSaveIniVar and then call getPipeKey or newPipeMessageCipher, which
 * must see the new value at once. The fixture sets a program path and creates the settings folder
 * before the test body, and takes the path override away afterwards.
 */
#include "foundation/text/pipe_cipher.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"

namespace {

class PipeCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/bin/Hubrion.exe");
    // The override is set first, so it is in force when the folder is looked up. A failed ASSERT
    // here keeps the test body from running.
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  }
  void TearDown() override { setProgramFilePathOverride(""); }
};

}  // namespace

TEST_F(PipeCipherTest, UsesTheDefaultKeyUntilTheSettingHoldsOne) {
  EXPECT_EQ(newPipeMessageCipher()->Key(), DEFAULT_PIPE_KEY);
  const std::string key = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, key);
  // The first cipher used the default, so a second one with the stored key shows that the setting
  // is read anew for each cipher.
  EXPECT_EQ(newPipeMessageCipher()->Key(), key);
}

TEST_F(PipeCipherTest, RefusesAKeyThatIsNoBracedGuid) {
  for (const char* bad : {"secret", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                          "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FZ}"}) {
    quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, bad);
    EXPECT_EQ(raisedMessage([] { newPipeMessageCipher(); }),
              "(getPipeKey) The pipe key setting is not a GUID text in braces.")
        << bad;
  }
}

TEST_F(PipeCipherTest, AKeyWrittenInLowerCaseIsTakenInUpperCase) {
  quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}");
  EXPECT_EQ(newPipeMessageCipher()->Key(), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, "{0f1E2d3C-4B5a-6978-8796-A5b4C3d2E1f0}");
  EXPECT_EQ(getPipeKey(), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
}

TEST_F(PipeCipherTest, RefusalsOfKeysThatAreNoBracedGuid) {
  // The first three rows keep the full 38 characters and have just the hyphens misplaced, so a
  // length check alone would let them through. In the last row an octal escape takes at most three
  // digits, which leaves the 0 after it as a separate character.
  const char* const refused[] = {
      "{0F1E2D3C4-B5A-6978-8796-A5B4C3D2E1F0}",   // groups of 9 and 3
      "{0F1E2D3C-4B5A6-978-8796-A5B4C3D2E1F0}",   // 5 and 3
      "{0F1E2D3C-4B5A-6978-87965-A5B4C3D2E1F}",   // 5 and 11
      "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F}",    // a digit short
      "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F00}",  // a digit more
      "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",     // no braces
      "(0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0)",   // other brackets
      "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",    // no closing brace
      "{0F1E2D3G-4B5A-6978-8796-A5B4C3D2E1F0}",   // G is no hexadecimal digit
      "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fz}",   // nor z, in lower case
      "{0F1E2D3C 4B5A-6978-8796-A5B4C3D2E1F0}",   // blank for a hyphen
      "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1\3110}",  // an 8-bit letter (octal 311 = 0xC9)
  };
  for (const char* bad : refused) {
    quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, bad);
    EXPECT_EQ(raisedMessage([] { getPipeKey(); }),
              "(getPipeKey) The pipe key setting is not a GUID text in braces.")
        << bad;
  }
}

TEST_F(PipeCipherTest, DefaultKeyIsABracedGuidOfThirtyEightCharacters) {
  // 32 digits, 4 hyphens and 2 braces make 38.
  EXPECT_EQ(std::string(DEFAULT_PIPE_KEY).size(), 38u);
  const std::string plain = "pipeMessageID";
  auto cipher = newPipeMessageCipher();
  EXPECT_NE(cipher->EncodeString(plain), plain);
  EXPECT_EQ(cipher->DecodeString(cipher->EncodeString(plain)), plain);
}
