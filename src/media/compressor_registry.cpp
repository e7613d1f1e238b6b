/*
 * Holds the constant table of video compressors and answers lookups on it by code.
 * getCompressorInfoString finds an entry and copies it into the fixed-size information record,
 * widening its texts; wideFieldToString turns such a field back into 8-bit text. Pointers and
 * spans handed out refer to the table itself and need no release.
 */
#include "media/compressor_registry.h"

#include <cstring>
#include <iterator>

#include "rtl/exception.h"
#include "rtl/windows_1252.h"

namespace {

constexpr TVideoCompressorEntry kCompressors[] = {
    {FOURCC_DIB, "Uncompressed", "Uncompressed 32-bit RGB frames, every frame a key frame", 0, ""},
    {mmioFOURCC('M', 'J', 'P', 'G'), "Motion JPEG", "Motion JPEG: every frame a JPEG picture",
     VIDCF_QUALITY, "mjpeg"},
    {mmioFOURCC('X', 'V', 'I', 'D'), "MPEG-4 Part 2",
     "MPEG-4 Part 2 video with key frames at the chosen interval (XVID tag)",
     VIDCF_QUALITY | VIDCF_TEMPORAL, "mpeg4"},
};

// Works byte by byte, first character in the lowest byte, so "xvid" becomes "XVID"; blanks and
// digits stay as they are.
FOURCC upperCase(FOURCC code) {
  FOURCC result = 0;
  for (int i = 0; i < 4; ++i) {
    char c = char((code >> (8 * i)) & 0xFF);
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    result |= FOURCC(uint8_t(c)) << (8 * i);
  }
  return result;
}

void putWide(char16_t* field, size_t capacity, const char* text) {
  // Stops one place short of the capacity and writes no terminator, so the field must already be
  // zero-filled: 16 places take at most 15 characters.
  for (size_t i = 0; i + 1 < capacity && text[i]; ++i)
    field[i] = char16_t(rtl::windows1252(static_cast<unsigned char>(text[i])).codePoint);
}

}  // namespace

std::span<const TVideoCompressorEntry> videoCompressors() { return kCompressors; }

const TVideoCompressorEntry* findVideoCompressor(FOURCC handler) {
  for (const TVideoCompressorEntry& entry : kCompressors)
    if (upperCase(entry.fccHandler) == upperCase(handler)) return &entry;
  return nullptr;
}

void getCompressorInfoString(FOURCC compressor, FOURCC compressorType, ICINFO& info) {
  std::memset(&info, 0, sizeof info);
  const TVideoCompressorEntry* entry = findVideoCompressor(compressor);
  // The type is also compared without regard to case. On this throw the record is already all
  // zeros.
  if (!entry || upperCase(compressorType) != upperCase(ICTYPE_VIDEO))
    throw Exception("(getCompressorInfoString) Unable to open the compressor with ID: " +
                    FOURCCToString(compressor));
  info.dwSize = sizeof info;
  info.fccType = ICTYPE_VIDEO;
  info.fccHandler = entry->fccHandler;
  info.dwFlags = entry->flags;
  info.dwVersionICM = ICVERSION;
  putWide(info.szName, std::size(info.szName), entry->shortName);
  putWide(info.szDescription, std::size(info.szDescription), entry->description);
}

std::string wideFieldToString(const char16_t* field, size_t capacity) {
  std::string text;
  // The capacity bound also ends a field that has no terminating zero.
  for (size_t i = 0; i < capacity && field[i]; ++i) {
    unsigned char c = '?';
    rtl::windows1252FromCodePoint(field[i], c);
    text.push_back(char(c));
  }
  return text;
}
