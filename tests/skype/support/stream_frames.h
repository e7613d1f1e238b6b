#pragma once
// Pipe message frames for the stream tests: a simple result for a request ID whose one text
// field holds about `size` bytes. With highBytes every other byte is 0x80 or above; such a text
// may encipher to a zero byte, which the comm manager refuses in stream data, so frames that a
// test sends over a stream are of ASCII text. Any thread.
#include <memory>
#include <string>

#include "foundation/text/pipe_cipher.h"
#include "rtl/variant.h"
#include "transport/pipe_message_kinds.h"
#include "transport/simple_results.h"

namespace skypetest {

inline std::string simpleResultFrame(const std::string& requestID, size_t size,
                                     bool highBytes = false) {
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  std::string text;
  for (size_t i = 0; text.size() < size; ++i)
    text += char(highBytes && i % 2 ? 0x80 + i % 100 : 'a' + i % 26);
  TDynamicNameVariantPairArray pairs{{"text", Variant(text), {}}};
  return encodePipeMessage_simpleResult(cipher.get(), requestID, newSimpleResult(pairs));
}

}  // namespace skypetest
