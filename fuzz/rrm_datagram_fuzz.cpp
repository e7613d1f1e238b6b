// The result manager's Skype datagram reader: a datagram is read into its three fields or
// refused with the project's exception; a read datagram, written back from its fields, reads
// to the same fields; the record the manager builds from the fields is built or refused.
//
// Input: one byte (its low bit: 0 the text as is with no cipher, 1 the text enciphered with the
// pipe key first, as a peer sends it), then the datagram text.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/records/name_value_pairs.h"
#include "foundation/records/pipes_primitives.h"
#include "foundation/text/pipe_cipher.h"
#include "fuzz_support.h"
#include "requests/datagram_summary.h"
#include "transport/simple_result_factory.h"

namespace {

bool sameSummary(const TDatagramSummary& a, const TDatagramSummary& b) {
  return a.selfClassName == b.selfClassName && a.requestStepID == b.requestStepID &&
         a.nameValuePairContents == b.nameValuePairContents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  static IPtr<TRegExprHolder> expression(new TRegExprHolder(DATAGRAM_EXPRESSION));
  fuzz::Input in(data, size);
  const bool enciphered = in.byte() & 1;
  std::string text(in.rest());
  TJvVigenereCipher* used = enciphered ? cipher.get() : nullptr;
  if (enciphered) text = cipher->EncodeString(text);

  TDatagramSummary summary;
  if (fuzz::raises([&] { parseDatagramToSummary(used, *expression, text, summary); })) return 0;
  fuzz::require(!summary.selfClassName.empty() && !summary.requestStepID.empty() &&
                    !summary.nameValuePairContents.empty(),
                "a read datagram has its three fields");

  std::string again =
      summary.selfClassName + "(" + summary.requestStepID + "):" + summary.nameValuePairContents;
  if (enciphered) again = cipher->EncodeString(again);
  TDatagramSummary back;
  fuzz::require(!fuzz::raises([&] { parseDatagramToSummary(used, *expression, again, back); }),
                "a datagram written from its fields reads");
  fuzz::require(sameSummary(summary, back), "a datagram written from its fields reads the same");

  fuzz::raises([&] {
    TDynamicNameVariantPairArray pairs;
    textToNameVariantPairs(summary.nameValuePairContents, ',', "=", pairs);
    IPtr<ISimpleResult> record = newSimpleResult_classfactory(summary.selfClassName, pairs);
    TDynamicNameVariantPairArray recordPairs;
    record->getNameVariantPairs(recordPairs);
    encode_nvp2(recordPairs);
  });
  return 0;
}
