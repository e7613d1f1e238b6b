#pragma once
// TJvVigenereCipher: a byte-wise Vigenere cipher. Byte i of a text becomes (t_i + k_j) mod 256
// when enciphered and (t_i - k_j) mod 256 when deciphered, j running through the key cyclically
// from its first byte for each text. An empty key leaves texts unchanged; zero bytes are
// ordinary bytes. Holds no state but its key, so one object serves one thread at a time.
#include <string>
#include <string_view>

#include "vcl/component.h"

class TJvVigenereCipher : public TComponent {
 public:
  RTL_CLASS_NAME(TJvVigenereCipher, TComponent)
  explicit TJvVigenereCipher(TComponent* owner = nullptr) : TComponent(owner) {}

  const std::string& Key() const { return key_; }
  void setKey(std::string key) { key_ = std::move(key); }

  std::string EncodeString(std::string_view text) const;
  std::string DecodeString(std::string_view text) const;

 private:
  std::string key_;
};
