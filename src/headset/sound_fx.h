#pragma once
// The headset screens' sound effects: playSoundFX plays "<sound-effects folder><name>" (".wav"
// added to a name without a dot) once or looping, without the default system sound, and
// stopSoundFX stops whatever plays. The sounds go to the process-wide player: this platform has
// no wave output of its own, so the program's player only writes a debug line per sound; a test
// installs one that records.
//
// GUI thread only. It never blocks; a missing file raises "The sound file does not exist: " and
// the path, a player that cannot start raises "(TfrmEmoExpressivLab.playSoundFX) The sound file
// play attempt failed: " and the path.
#include <memory>
#include <string>

class TSoundFXPlayer {
 public:
  virtual ~TSoundFXPlayer() = default;
  // Starts the file asynchronously (looping when asked), replacing what plays; false: it could
  // not start.
  virtual bool play(const std::string& path, bool loop) = 0;
  virtual void stop() = 0;
};

// The path a sound name plays from.
std::string soundFXPath(const std::string& name);
void playSoundFX(const std::string& name, bool loop);
void stopSoundFX();
// Installs the process-wide player; nullptr puts the program's one back.
void setSoundFXPlayer(std::shared_ptr<TSoundFXPlayer> player);
