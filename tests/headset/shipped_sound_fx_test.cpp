// The shipped sound effects: every sound the headset screens play is installed into the
// sound-effects folder as a playable wave file on the first run; a file already there stays.
#include "headset/shipped_sound_fx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/settings/data_folders.h"
#include "headset/sound_fx.h"
#include "headset_test_folder.h"
#include "plat/files.h"

namespace {

uint32_t le(const std::string& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
  return v;
}

TEST(ShippedSoundFX, EverySoundPlayedIsInstalledOnceAsAPlayableWaveFile) {
  hubtest::HeadsetTestFolder folder;
  EXPECT_EQ(installShippedSoundFX(), 6);
  for (const char* name : {"headshake_no_1", "headshake_yes_1", "gas_pedal_training_1",
                           "blinking_on_1", "blinking_off_1", "blinking_disconnected_1"}) {
    SCOPED_TRACE(name);
    const std::string path = soundFXPath(name);
    ASSERT_TRUE(FileExists(path));
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A RIFF WAVE file of plain PCM whose chunks add up to the file.
    ASSERT_GT(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(b, 20, 2), 1u);  // PCM
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le(b, 40, 4), b.size() - 44);
    EXPECT_GT(le(b, 40, 4), 0u);
    EXPECT_NO_THROW(playSoundFX(name, false));
  }
  // The user's own sound stays; a removed one comes back.
  std::ofstream(soundFXPath("headshake_no_1"), std::ios::binary) << "mine";
  std::remove(soundFXPath("blinking_on_1").c_str());
  EXPECT_EQ(installShippedSoundFX(), 1);
  std::ifstream in(soundFXPath("headshake_no_1"), std::ios::binary);
  const std::string mine((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mine, "mine");
  EXPECT_TRUE(FileExists(soundFXPath("blinking_on_1")));
}

}  // namespace
