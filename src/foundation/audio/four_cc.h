#pragma once
// Four-character codes of the multimedia formats: the first character in the lowest byte.
#include "plat/types.h"

constexpr DWORD makeFourCC(char c0, char c1, char c2, char c3) {
  return DWORD(static_cast<unsigned char>(c0)) | (DWORD(static_cast<unsigned char>(c1)) << 8) |
         (DWORD(static_cast<unsigned char>(c2)) << 16) |
         (DWORD(static_cast<unsigned char>(c3)) << 24);
}
