/*
 * Reads back, as plain Reply records, what a requester sent through its recording carrier, and
 * plays the robot's side by answering stream operations through the main thread's queue. A fake
 * stream's answer reaches the carrier only after that queue has run, so a test must pump messages
 * between the operation and replies(). The package and header helpers build the incoming half of
 * the same exchange.
 */
#include "server/support/requester_and_streams.h"

#include "foundation/text/pipe_cipher.h"
#include "plat/messages.h"
#include "rtl/sysutils.h"
#include "transport/pipe_message_header.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/pipes.h"
#include "transport/simple_results.h"
#include "transport/support/wire.h"
#include "transport/tiny_sockets.h"

namespace servertest {

namespace {

TExtendedResourceID remotePeer() {
  TExtendedResourceID id;
  id.processID = 4242;
  id.applicationTemporaryID = "{APP-TEMP-REMLINK}";
  id.exeFileName = "remlink.exe";
  id.launchRequestID = "{LAUNCH-1}";
  id.resourceID = "{CONN-REMLINK}";
  return id;
}

}  // namespace

std::string describe(const std::vector<Reply>& replies) {
  std::string out;
  for (const Reply& r : replies) out += "[" + r.kind + " " + r.errorType + "] " + r.text + "\n";
  return out;
}

PipeRequester::PipeRequester(const std::string& stepID) {
  cipher_.setKey(kTestKey);
  carrier_ = new RecordingCarrier();
  // The counted reference keeps the recorder alive; the raw carrier_ is kept beside it because
  // replies() needs the recorder's own call list.
  carrierRef_ = IPtr<ITinySocketInterface>(carrier_);
  easy_ = newTinySocketEasyInterface(newTinySocketMemo(carrierRef_, remotePeer()), stepID);
}

std::vector<Reply> PipeRequester::replies() {
  std::vector<Reply> out;
  // Decoding starts from the first recorded call each time, so a second replies() returns the
  // earlier answers again, followed by the new ones.
  for (const CarrierCall& call : carrier_->calls) {
    Reply r;
    if (call.kind == "broadcast") {
      r.kind = "broadcast";
      r.text = decipherPipeText(&cipher_, call.text);
      out.push_back(r);
      continue;
    }
    IPtr<IPipeMessageHeaderHelper> header;
    std::string body;
    // A message that does not decode still yields a reply, so the result keeps one entry per
    // recorded call and the failure shows up in describe().
    if (!decodePipeMessage_headerfields(&cipher_, call.text, header, body) || !header) {
      r.kind = "undecodable";
      out.push_back(r);
      continue;
    }
    const std::string type = header->getPipeObjectType();
    // The way the carrier was called decides this case, before the header's type is looked at.
    if (call.kind == "error") {
      IPtr<IErrorObject> error = decodePipeMessage_errorObjAsResult(&cipher_, header, body);
      r.kind = "error";
      if (error) {
        error->getErrorMessage(r.text);
        error->getErrorType(r.errorType);
        r.isTimeOut = error->isTimeOut();
      }
    } else if (type == PIPE_OBJECT_TYPE_SIMPLE_RESULT) {
      r.kind = "simple";
      IPtr<ISimpleResult> result = decodePipeMessage_simpleResult(&cipher_, header, body);
      Variant v;
      if (result) result->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
      r.text = VarToStr(v);
    } else if (type == PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY) {
      r.kind = "message";
      IPtr<IProgressOrNotificationMessage> m = decodeProgNotifyMsg(&cipher_, header, body);
      if (m) r.text = m->getUserMessage();
    } else {
      r.kind = "ccj";
      r.text = type;
    }
    out.push_back(r);
  }
  return out;
}

void FakeStreams::answer(const std::string& call, const IPtr<ITinySocketEasyInterface>& requester) {
  // The log keeps the arguments, but the sets are matched on the part before the first space:
  // "startAudioIn local" is looked up as "startAudioIn", so local and remote calls fail or hang
  // together.
  calls.push_back(call);
  const std::string name = call.substr(0, call.find(' '));
  // Hanging wins over the other two sets, as nothing is queued at all.
  if (hanging.count(name)) return;
  // As a stream client does, from its own thread: the answer comes after the call returned.
  const bool fails = failing.count(name) > 0;
  // Queued ahead of the final answer, so the requester sees the drop first. The requester is
  // captured by value because this call has returned by then.
  if (droppingFirst.count(name))
    plat::QueueOnMainThread([requester, name] {
      requester->sendErrorToRemoteClient(
          IPtr<IErrorObject>(new TErrorObject("(FakeStreams." + name + ") The connection dropped.",
                                              GENERAL_ERROR, false, true,
                                              "EConnectionDropped_audio", nullptr)),
          false);
    });
  plat::QueueOnMainThread([requester, name, fails] {
    if (fails)
      requester->sendErrorToRemoteClient(
          IPtr<IErrorObject>(new TErrorObject("(FakeStreams." + name + ") The robot refused.")),
          false);
    else
      requester->sendSimpleResult(newSimpleResult_basic(name + "() succeeded."));
  });
}

IPtr<ICustomCommandPackage> remotePackage(
    const std::string& command, const std::vector<std::pair<std::string, Variant>>& params) {
  IPtr<ICustomCommandPackage> p(new TCustomCommandPackage(command));
  // A name given twice keeps its last value.
  for (const auto& [name, value] : params) p->addOrReplaceVariable(name, value);
  return p;
}

IPtr<IPipeMessageHeaderHelper> remoteHeader(PipeRequester& requester) {
  IPtr<IPipeMessageHeaderHelper> header(
      new TPipeMessageHeaderHelper("PIPE_MESSAGE_ID", Variant("{REMOTE-REQUEST}")));
  // Ties the header to this requester's step; the message ID is the same for every header made
  // here.
  header->setPipeRequestID(requester.easy()->getRequestStepID());
  return header;
}

}  // namespace servertest
