/*
 * Spells out the sound track's format block byte by byte, low byte first.
 */
#include "media/gsm_track_format.h"

std::vector<uint8_t> gsmTrackWaveFormat() {
  return {0x31, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x59, 0x06, 0, 0, 65, 0, 0, 0, 2, 0, 0x40, 0x01};
}
