/*
 * Hands the built-in sounds and the sound-effects folder to the common installer.
 */
#include "headset/shipped_sound_fx.h"

#include "foundation/settings/data_folders.h"
#include "headset/shipped_files_install.h"
#include "shipped_sound_fx_files.h"

const std::vector<std::pair<std::string_view, std::string_view>>& shippedSoundFX() {
  static const TShippedFiles sounds(std::begin(kShippedSoundFX), std::end(kShippedSoundFX));
  return sounds;
}

int installShippedSoundFX() {
  // The last argument is the name that opens the error text if a write fails.
  return installShippedFiles(shippedSoundFX(), getSoundFXFolder(), "installShippedSoundFX");
}
