/*
 * Checks a cipher that adds a repeating key to the text byte by byte, restarting the key for each
 * text.
 */
#include "foundation/text/vigenere_cipher.h"

#include <gtest/gtest.h>

#include <string>

TEST(VigenereCipher, ShiftsEachByteByTheKeyCyclicallyModulo256) {
  TJvVigenereCipher cipher;
  cipher.setKey(std::string("\x01\x02\xff", 3));
  const std::string plain("\x00\x10\x05\xff\x00", 5);
  // Sums wrap at 256: 0x05 + 0xff gives 0x04, and the fourth byte meets the key's 0x01 again, so
  // 0xff becomes 0x00.
  const std::string expected("\x01\x12\x04\x00\x02", 5);
  EXPECT_EQ(cipher.EncodeString(plain), expected);
  EXPECT_EQ(cipher.DecodeString(expected), plain);
}

TEST(VigenereCipher, EveryTextStartsAtTheKeysFirstByte) {
  TJvVigenereCipher cipher;
  cipher.setKey("AB");
  EXPECT_EQ(cipher.EncodeString("a"), cipher.EncodeString("ab").substr(0, 1));
  EXPECT_EQ(cipher.EncodeString(""), "");
}

TEST(VigenereCipher, AnEmptyKeyLeavesTextsUnchanged) {
  TJvVigenereCipher cipher;
  EXPECT_EQ(cipher.EncodeString("plain"), "plain");
  EXPECT_EQ(cipher.DecodeString("plain"), "plain");
}
