// The sound effects: the file of a name in the sound-effects folder, played once or looping by
// the process-wide player, and the errors of a missing file and of a player that cannot start.
#include "headset/sound_fx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/data_folders.h"
#include "headset_test_folder.h"

namespace {

class Player : public TSoundFXPlayer {
 public:
  bool play(const std::string& path, bool loop) override {
    calls.push_back(path + (loop ? " loop" : ""));
    return starts;
  }
  void stop() override { calls.push_back("stop"); }
  std::vector<std::string> calls;
  bool starts = true;
};

TEST(SoundFX, NamesPlayFromTheSoundFolderOnceOrLooping) {
  hubtest::HeadsetTestFolder folder;
  auto player = std::make_shared<Player>();
  setSoundFXPlayer(player);
  const std::string dir = getSoundFXFolder();
  EXPECT_EQ(soundFXPath("blinking_on_1"), dir + "blinking_on_1.wav");
  EXPECT_EQ(soundFXPath("chime.mp3"), dir + "chime.mp3");  // a name with a dot is used as given
  for (const char* file : {"blinking_on_1.wav", "chime.mp3", "h\xE9las.wav"})
    std::ofstream(dir + file).flush();
  playSoundFX("blinking_on_1", false);
  playSoundFX("chime.mp3", true);
  playSoundFX("h\xE9las", false);
  stopSoundFX();
  EXPECT_EQ(player->calls,
            (std::vector<std::string>{dir + "blinking_on_1.wav", dir + "chime.mp3 loop",
                                      dir + "h\xE9las.wav", "stop"}));

  EXPECT_EQ(raisedMessage([] { playSoundFX("missing", false); }),
            "The sound file does not exist: " + dir + "missing.wav");
  player->starts = false;
  EXPECT_EQ(raisedMessage([] { playSoundFX("blinking_on_1", true); }),
            "(TfrmEmoExpressivLab.playSoundFX) The sound file play attempt failed: " + dir +
                "blinking_on_1.wav");
  setSoundFXPlayer(nullptr);
  // The program's player starts any file.
  EXPECT_NO_THROW(playSoundFX("blinking_on_1", false));
  EXPECT_NO_THROW(stopSoundFX());
}

}  // namespace
