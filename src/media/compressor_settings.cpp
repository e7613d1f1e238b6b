/*
 * Keeps the chosen compressors and the measured ratio in the settings. Codes are saved as text and
 * go back through loadFOURCC, which restores blanks lost on the way.
 */
#include "media/compressor_settings.h"

#include "foundation/settings/app_settings.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// A code's trailing blanks ("DIB ") do not survive the settings file, which trims its values:
// a shorter text is given them back.
FOURCC loadFOURCC(const char* key) {
  std::string text = Trim(quickLoadIniVar(INI_SECTION_VFW_VARIABLES, key));
  // Must come before the padding, which would turn an empty value into a code of four blanks
  // instead of 0.
  if (text.empty()) return 0;
  if (text.size() < 4) text.resize(4, ' ');
  return stringToFOURCC(text);
}

}  // namespace

FOURCC loadAudioCompressorFOURCC() { return loadFOURCC(INI_KEY_VFW_AUDIO_COMPRESSOR); }

FOURCC loadVideoCompressorFOURCC() { return loadFOURCC(INI_KEY_VFW_VIDEO_COMPRESSOR); }

void saveAudioCompressorFOURCC(FOURCC code) {
  quickSaveIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_AUDIO_COMPRESSOR, FOURCCToString(code));
}

void saveVideoCompressorFOURCC(FOURCC code) {
  quickSaveIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_VIDEO_COMPRESSOR, FOURCCToString(code));
}

void saveCompressionRatioMBperSec(double ratio) {
  // Written as a negated test so that NaN is refused as well.
  if (!(ratio > 0))
    throw Exception(
        "(saveCompressionRatioMBperSec) The compression ratio is less than or equal to zero.");
  quickSaveIniVar_double(INI_SECTION_VFW_VARIABLES, INI_KEY_COMPRESSION_RATIO_MB_PER_SEC, ratio);
}

double loadCompressionRatioMBperSec() {
  // Saving refuses 0, so the default cannot be mistaken for an accepted ratio.
  return quickLoadIniVar_double(INI_SECTION_VFW_VARIABLES, INI_KEY_COMPRESSION_RATIO_MB_PER_SEC, 0);
}
