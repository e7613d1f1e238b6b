/*
 * Compares two wave formats and renders one as text, both over the same seven fields, so two
 * formats that compare as different also print differently.
 */
#include "moviemaker/wave_format_compare.h"

#include "rtl/sysutils.h"

namespace moviemaker {

bool isSameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  // A field added to this test belongs in waveFormatToString too, or a mismatch could show two
  // equal texts.
  return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
         a.nSamplesPerSec == b.nSamplesPerSec && a.nAvgBytesPerSec == b.nAvgBytesPerSec &&
         a.nBlockAlign == b.nBlockAlign && a.wBitsPerSample == b.wBitsPerSample &&
         a.cbSize == b.cbSize;
}

std::string waveFormatToString(const WAVEFORMATEX& format) {
  return "wfxormatTag(" + IntToHex(format.wFormatTag, 8) + "), nChannels(" +
         IntToStr(format.nChannels) + "), nSamplesPerSec(" + IntToStr(format.nSamplesPerSec) +
         "), nAvgBytesPerSec(" + IntToStr(format.nAvgBytesPerSec) + "), nBlockAlign(" +
         IntToStr(format.nBlockAlign) + "), wBitsPerSample(" + IntToStr(format.wBitsPerSample) +
         "), cbSize(" + IntToStr(format.cbSize) + ")";
}

}  // namespace moviemaker
