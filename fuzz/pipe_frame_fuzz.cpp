// One frame held in one text, decoded by its declared length. What decodes must encode again
// and decode to the same header (with the body-is-ciphered flag the encoder sets) and body.
//
// The cipher has no key, so the fuzzer reads and writes header texts in the clear; a key only
// shifts bytes and hides no path of the parser.
#include <cstdint>
#include <memory>

#include "fuzz_support.h"
#include "transport/pipes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TJvVigenereCipher cipher;

  int32_t declared = -1;
  bool isError = false;
  std::string errorText;
  if (peekPipeMessageLength(text, declared, isError, errorText) && !isError)
    fuzz::require(extractPipeMessageContent(text, declared).size() <= text.size(),
                  "the content lies inside the text");

  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  bool decoded = false;
  if (fuzz::raises(
          [&] { decoded = decodePipeMessage_headerfields(&cipher, text, header, body); }) ||
      !decoded)
    return 0;
  fuzz::require(header != nullptr, "a decoded frame has a header");

  // The encoder refuses headers without a message ID and data-link messages without a type.
  if (!header->hasPipeMessageID()) return 0;
  std::string frame;
  if (fuzz::raises([&] { frame = encodePipeMessage(&cipher, header, body, false); })) return 0;
  IPtr<IPipeMessageHeaderHelper> back;
  std::string backBody;
  fuzz::require(decodePipeMessage_headerfields(&cipher, frame, back, backBody),
                "an encoded frame decodes");
  TDynamicNameVariantPairArray sent, received;
  header->getNameVariantPairsCopy(sent);
  back->getNameVariantPairsCopy(received);
  fuzz::require(fuzz::samePairs(sent, received), "the header survives a round trip");
  fuzz::require(backBody == body, "the body survives a round trip");

  // The accumulator cuts the encoded frame whole.
  TAccumulatePipeMessage acc(std::make_unique<TJvVigenereCipher>());
  TDynamicPipeMessageRecordArray records;
  acc.accumulateData("fuzz", int32_t(frame.size()), frame, records);
  fuzz::require(records.size() == 1 && records[0].body == body && acc.bufferedLength() == 0,
                "the accumulator cuts an encoded frame whole");
  return 0;
}
