/*
 * Both directions share one helper that walks the key cyclically; only the sign differs, so
 * decoding with the same key undoes encoding.
 */
#include "foundation/text/vigenere_cipher.h"

namespace {

std::string shift(std::string_view text, const std::string& key, int sign) {
  std::string out(text);
  if (key.empty()) return out;
  const size_t n = key.size();
  size_t j = 0;
  for (char& c : out) {
    const auto k = static_cast<unsigned char>(key[j]);
    // The sum is formed in int and the cast keeps its low byte.
    c = static_cast<char>(static_cast<unsigned char>(c) + sign * k);
    if (++j == n) j = 0;
  }
  return out;
}

}  // namespace

std::string TJvVigenereCipher::EncodeString(std::string_view text) const {
  return shift(text, key_, 1);
}

std::string TJvVigenereCipher::DecodeString(std::string_view text) const {
  return shift(text, key_, -1);
}
