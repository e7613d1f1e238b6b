#include "headset/shipped_sound_fx.h"

#include "foundation/settings/data_folders.h"
#include "plat/files.h"
#include "plat/whole_file_replace.h"
#include "rtl/exception.h"
#include "shipped_sound_fx_files.h"

const std::vector<std::pair<std::string_view, std::string_view>>& shippedSoundFX() {
  static const std::vector<std::pair<std::string_view, std::string_view>> sounds(
      std::begin(kShippedSoundFX), std::end(kShippedSoundFX));
  return sounds;
}

int installShippedSoundFX() {
  int written = 0;
  for (const auto& [name, bytes] : shippedSoundFX()) {
    const std::string path = getSoundFXFolder() + std::string(name);
    if (FileExists(path)) continue;
    if (!plat::replaceWholeFile(path, std::string(bytes), false))
      throw Exception("(installShippedSoundFX) Unable to create the file: " + path);
    ++written;
  }
  return written;
}
