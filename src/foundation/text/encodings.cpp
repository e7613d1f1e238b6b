/*
 * Converts between bytes and Base64 with a small bit accumulator, and builds or parses short texts
 * for network use. Both Base64 directions shift bits in at the low end of acc, take finished
 * groups from the top and mask off what was taken, so acc stays small however long the input is.
 */
#include "foundation/text/encodings.h"

#include "foundation/text/text_splitting.h"
#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string encodeBase64(std::string_view text) {
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    // Without the cast a char above 0x7F could be sign-extended and overwrite the bits still
    // waiting in acc.
    acc = (acc << 8) | uint8_t(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(acc >> bits) & 0x3F];
      acc &= (1u << bits) - 1;
    }
  }
  // One or two left-over bytes leave 2 or 4 bits, filled up with zeros on the right. "M" (77)
  // gives 19 = "T" and leaves 01, which becomes 16 = "Q"; two "=" complete "TQ==".
  if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 0x3F];
  if (text.size() % 3 != 0) out.append(3 - text.size() % 3, '=');
  return out;
}

std::string decodeBase64(std::string_view text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') continue;
    const size_t index = kAlphabet.find(c);
    if (index == std::string_view::npos) break;
    acc = (acc << 6) | uint32_t(index);
    bits += 6;
    if (bits >= 8) {
      // For "TQ==" the indexes 19 and 16 make 1232 in 12 bits; 1232 >> 4 is 77, "M", and the 4
      // zero bits left are never written.
      bits -= 8;
      out += char((acc >> bits) & 0xFF);
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

std::string buildBasicAuthHeader(const std::string& userName, const std::string& password) {
  return std::string(HTTP_AUTHORIZATION) + ": Basic " + encodeBase64(userName + ":" + password);
}

void buildRtspRequest(const std::string& host, int& sequence, const std::string& method,
                      std::string& request, const std::string& suffix) {
  // Incremented before use, so a counter starting at 0 sends 1 first. The caller keeps the counter
  // between requests.
  ++sequence;
  request = Format("%s rtsp://%s/webcam%s RTSP/1.0", {method, host, suffix}) + CRLF +
            Format("CSeq : %d", {sequence}) + CRLF;
}

void ipAddressStringToArray(const std::string& text, TDynamicIntegerArray& numbers) {
  const std::string error =
      std::string("(ipAddressStringToArray) Invalid IP address") + CRLF + " --> " + text;
  const TDynamicStringArray items = splitStringToArray(text, '.', true);
  if (items.size() != 4) throw Exception(error);
  numbers.assign(4, 0);
  for (size_t i = 0; i < 4; ++i) {
    int32_t n = 0;
    const std::string& item = items[i];
    // Tested before the conversion, so blanks and hexadecimal notation are refused whatever
    // TryStrToInt accepts; signs pass this test.
    const bool digits =
        !item.empty() && item.find_first_not_of("0123456789-+") == std::string::npos;
    if (!digits || !TryStrToInt(item, n)) throw Exception(error);
    numbers[i] = n;
  }
}
