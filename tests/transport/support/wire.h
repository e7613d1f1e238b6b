#pragma once
// Shared by the transport tests: a test pipe key and cipher, the cipher rule written out, and
// small record helpers.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/records/associative_array.h"
#include "foundation/records/pipes_primitives.h"
#include "foundation/text/vigenere_cipher.h"

inline constexpr const char* kTestKey = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

inline std::unique_ptr<TJvVigenereCipher> testCipher() {
  auto cipher = std::make_unique<TJvVigenereCipher>();
  cipher->setKey(kTestKey);
  return cipher;
}

// The cipher as the wire defines it: byte i becomes (t_i + k_(i mod |k|)) mod 256.
inline std::string vigenere(const std::string& text, const std::string& key) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = char((uint8_t(text[i]) + uint8_t(key[i % key.size()])) & 0xFF);
  return out;
}

// The record's field names in storage order.
inline std::vector<std::string> namesOf(IAssociativeArray& record) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < record.getCount(); ++i) {
    TNameVariantPair pair;
    record.getPairByIndex(i, pair);
    names.push_back(pair.name);
  }
  return names;
}

// The pairs a peer decodes from the record's wire text.
inline TDynamicNameVariantPairArray throughWire(IAssociativeArray& record) {
  std::string text;
  record.getAsNvp2String(text);
  return decode_nvp2(text);
}

inline TDynamicNameVariantPairArray pairsOf(
    std::initializer_list<std::pair<const char*, Variant>> list) {
  TDynamicNameVariantPairArray pairs;
  for (const auto& [name, value] : list) pairs.push_back(TNameVariantPair{name, value, ""});
  return pairs;
}
