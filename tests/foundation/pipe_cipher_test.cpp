#include "foundation/pipe_cipher.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "foundation/app_settings.h"
#include "plat/files.h"

namespace {

class PipeCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/bin/Hubrion.exe");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  }
  void TearDown() override { setProgramFilePathOverride(""); }
};

}  // namespace

TEST_F(PipeCipherTest, UsesTheDefaultKeyUntilTheSettingHoldsOne) {
  EXPECT_EQ(newPipeMessageCipher()->Key(), DEFAULT_PIPE_KEY);
  const std::string key = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, key);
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

TEST_F(PipeCipherTest, DefaultKeyIsABracedGuidOfThirtyEightCharacters) {
  EXPECT_EQ(std::string(DEFAULT_PIPE_KEY).size(), 38u);
  const std::string plain = "pipeMessageID";
  auto cipher = newPipeMessageCipher();
  EXPECT_NE(cipher->EncodeString(plain), plain);
  EXPECT_EQ(cipher->DecodeString(cipher->EncodeString(plain)), plain);
}
