// The readers of the message kinds, fed a frame's content (header block and body, no cipher)
// or an identity text on its own. Readers answer or raise; an identity that decodes encodes
// to a text that decodes to the same identity.
//
// Input: one byte (its low bit: 0 an identity text, 1 a frame's content), then the text.
#include <cstdint>

#include "fuzz_support.h"
#include "transport/pipe_message_kinds.h"

namespace {

// Leaves quietly when the text is refused, whether the decoder raises or returns false. Otherwise
// the identity is encoded and decoded again, and the two identities are compared field by field;
// the texts themselves are not compared.
void identityRoundTrip(const std::string& text) {
  TApplicationIdentityRec identity;
  bool ok = false;
  if (fuzz::raises([&] { ok = decodeApplicationIdentityResult(text, identity); }) || !ok) return;
  std::string written;
  if (fuzz::raises([&] { written = encodeApplicationIdentity(identity); })) return;  // refused
  TApplicationIdentityRec back;
  // Not wrapped in raises: an exception on text the encoder itself wrote escapes and ends the run,
  // just as a false result does.
  fuzz::require(decodeApplicationIdentityResult(written, back), "an encoded identity decodes");
  fuzz::require(back.processID == identity.processID &&
                    back.applicationTemporaryID == identity.applicationTemporaryID &&
                    back.exeFileName == identity.exeFileName &&
                    back.launchRequestID == identity.launchRequestID &&
                    fuzz::samePairs(back.commandLineArguments, identity.commandLineArguments),
                "an identity survives a round trip");
}

void readFrame(std::string_view content) {
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  bool split = false;
  if (fuzz::raises([&] { split = splitPipeMessageContent(nullptr, content, header, body); }) ||
      !split)
    return;
  // Has to hold before the dereference below.
  fuzz::require(header != nullptr, "a split content has a header");
  IPipeMessageHeaderHelper& h = *header;
  // Each reader gets its own raises, so a refusal by one does not keep the later ones from
  // running. The answers are dropped; only how the calls end matters.
  fuzz::raises([&] { h.isApplicationIdentityRequest(); });
  fuzz::raises([&] { h.isApplicationIdentityResult(); });
  fuzz::raises([&] { h.isServerIsReady(); });
  fuzz::raises([&] { h.isErrorMessage(); });
  fuzz::raises([&] { h.getErrorObject(); });
  fuzz::raises([&] { h.getPipeRequestIDChain(); });
  fuzz::raises([&] { h.getPipeMessageBodyIsCiphered(); });
  // These six kind tests run bare, so an exception from one of them counts as a finding.
  h.isCCJProgNotifyMsg();
  h.isProgNotifyMsg();
  h.isCustomCommandJobResult();
  h.isSimpleResult();
  h.isErrorObjAsResult();
  isApplicationIdentityRequestHeader(header);

  // Every decoder is tried whatever kind the header names, so each also meets frames meant for
  // another.
  fuzz::raises([&] { decodePipeMessage_simpleResult(nullptr, header, body); });
  fuzz::raises([&] { decodeProgNotifyMsg(nullptr, header, body); });
  fuzz::raises([&] { decodeCCJProgNotifyMsg(nullptr, header, body); });
  fuzz::raises([&] { decodePipeMessage_errorObjAsResult(nullptr, header, body); });
  IPtr<IPipeMessageErrorObject> errorObject;
  std::string errorText;
  IPtr<IPipeMessageHeaderHelper> failedHeader;
  // Also called bare: it has outputs for an error object and text, and an exception here would end
  // the run.
  decodeNewPipeMessageHeader(nullptr, header, body, errorObject, errorText, failedHeader);
  fuzz::raises([&] {
    IPtr<IPipeMessageHeaderHelper> outHeader;
    IPtr<ICustomCommandPackage> package;
    decodeCCJPackage(nullptr, header, body, outHeader, package);
  });
  // Both calls below share this record, so the second may start from fields the first filled.
  TApplicationIdentityRec identity;
  fuzz::raises([&] { decodeApplicationIdentityResultMessage(nullptr, header, body, identity); });
  fuzz::raises([&] { decodeServerIsReadyMessage(nullptr, header, body, identity); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.byte();
  // Only the low bit counts, so a readable seed can start with the character 0 (0x30) for an
  // identity or 1 (0x31) for a frame.
  if (mode & 1)
    readFrame(in.rest());
  else
    identityRoundTrip(std::string(in.rest()));
  return 0;
}
