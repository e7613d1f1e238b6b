/*
 * Turns a sound name into a path, checks that the file exists and passes it to one replaceable
 * player shared by the process.
 */
#include "headset/sound_fx.h"

#include "foundation/settings/data_folders.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "rtl/exception.h"

namespace {

class TDebugLineSoundFXPlayer : public TSoundFXPlayer {
 public:
  bool play(const std::string& path, bool loop) override {
    OutputDebugString("(playSoundFX) " + std::string(loop ? "Looping: " : "Playing: ") + path);
    return true;
  }
  void stop() override { OutputDebugString("(stopSoundFX) Sound stopped."); }
};

// Returns a reference, so setSoundFXPlayer can replace the player by assigning to the result.
std::shared_ptr<TSoundFXPlayer>& player() {
  static std::shared_ptr<TSoundFXPlayer> current = std::make_shared<TDebugLineSoundFXPlayer>();
  return current;
}

}  // namespace

std::string soundFXPath(const std::string& name) {
  // A dot anywhere counts as an extension: "beep" becomes "beep.wav", while "beep.mp3" and
  // "beep.v2" stay as they are.
  return getSoundFXFolder() + (name.find('.') == std::string::npos ? name + ".wav" : name);
}

void playSoundFX(const std::string& name, bool loop) {
  const std::string path = soundFXPath(name);
  // Checked before the player is asked, so a missing file raises whichever player is installed.
  if (!FileExists(path)) throw Exception("The sound file does not exist: " + path);
  if (!player()->play(path, loop))
    throw Exception("(TfrmEmoExpressivLab.playSoundFX) The sound file play attempt failed: " +
                    path);
}

void stopSoundFX() { player()->stop(); }

void setSoundFXPlayer(std::shared_ptr<TSoundFXPlayer> value) {
  player() = value ? std::move(value) : std::make_shared<TDebugLineSoundFXPlayer>();
}
