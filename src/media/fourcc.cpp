/*
 * Converts between four-character texts and their 32-bit codes.
 */
#include "media/fourcc.h"

#include "rtl/exception.h"

FOURCC stringToFOURCC(std::string_view text) {
  if (text.size() != 4)
    throw Exception("(stringToFOURCC) Invalid string, not 4 characters in length.");
  return mmioFOURCC(text[0], text[1], text[2], text[3]);
}

std::string FOURCCToString(FOURCC code) {
  std::string text(4, '\0');
  // The lowest byte comes first, which undoes mmioFOURCC.
  for (int i = 0; i < 4; ++i) text[i] = char((code >> (8 * i)) & 0xFF);
  return text;
}
