#pragma once
// The protocol half of the test job server: cuts received bytes into frames with the transport's
// accumulator, records them with their bodies deciphered, answers identity requests with its own
// identity, and builds the frames a job server sends. It owns no socket: received bytes come in
// through onBytes, and what it sends goes out through the send function it is given. One thread
// at a time (the thread that owns the connection).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/records/associative_array.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/pipe_cipher.h"
#include "transport/pipe_message_header.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/pipes.h"

namespace hubtest {

// One frame the peer received: its header and its body deciphered.
struct PeerFrame {
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  std::string cipheredBody;  // as received

  // Empty when the header lacks the field.
  std::string messageID() const {
    return header->hasPipeMessageID() ? header->getPipeMessageID() : "";
  }
  std::string requestType() const {
    return header->hasPipeRequestType() ? header->getPipeRequestType() : "";
  }
  std::string requestID() const {
    return header->hasPipeRequestID() ? header->getPipeRequestID() : "";
  }
  std::string objectType() const {
    return header->hasPipeObjectType() ? header->getPipeObjectType() : "";
  }
  // The message ID and, when given, the request type match exactly.
  bool is(const std::string& id, const std::string& type = "") const {
    return messageID() == id && (type.empty() || requestType() == type);
  }
};

// The identity the peer introduces itself with unless told otherwise.
inline TApplicationIdentityRec defaultJobServerPeerIdentity() {
  TApplicationIdentityRec identity;
  identity.processID = 4711;
  identity.applicationTemporaryID = "{6A1F0C2E-9B47-4D3A-8E21-5C0D7F3B9A64}";
  identity.exeFileName = "jobserver-peer";
  return identity;
}

class JobServerPeerProtocol {
 public:
  using SendFn = std::function<void(const std::string& bytes)>;

  explicit JobServerPeerProtocol(TApplicationIdentityRec identity = defaultJobServerPeerIdentity())
      : identity_(std::move(identity)), cipher_(newPipeMessageCipher()) {}

  void setSend(SendFn send) { send_ = std::move(send); }
  const TApplicationIdentityRec& identity() const { return identity_; }
  void setIdentity(TApplicationIdentityRec identity) { identity_ = std::move(identity); }

  // Answer every identity request with sendIdentityResult (the request's ID echoed). On by default.
  bool answerIdentityRequests = true;

  // Received bytes: every frame they complete is recorded, identity requests are answered. A bad
  // frame is recorded as an error text and the accumulator starts afresh.
  void onBytes(const std::string& data) {
    TDynamicPipeMessageRecordArray records;
    try {
      accumulator_.accumulateData("JobServerPeer", int32_t(data.size()), data, records);
    } catch (const Exception& e) {
      take(records);
      errors_.push_back(e.Message);
      return;
    }
    take(records);
  }

  const std::vector<PeerFrame>& received() const { return received_; }
  const std::vector<std::string>& errors() const { return errors_; }
  // The frames received with this message ID (and request type, when given), in order.
  std::vector<PeerFrame> receivedOf(const std::string& id, const std::string& type = "") const {
    std::vector<PeerFrame> out;
    for (const auto& f : received_)
      if (f.is(id, type)) out.push_back(f);
    return out;
  }
  void clearReceived() { received_.clear(); }

  // --- frames a job server sends (each is built, then handed to the send function) ---
  std::string identityResultFrame(const std::string& requestID = "") {
    auto header = newHeader(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
    header->setPipeRequestType(PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
    if (!requestID.empty()) header->setPipeRequestID(requestID);
    return encodePipeMessage(cipher_.get(), header, encodeApplicationIdentity(identity_), true);
  }
  std::string identityRequestFrame() {
    return encodePipeMessage_applicationIdentityRequest(cipher_.get());
  }
  std::string heartbeatFrame(const std::string& requestID) {
    return encodeHeartbeatCheckResult(cipher_.get(), requestID);
  }
  // A "DATA_LINK_REQUEST" of the type; no pipeRequestID when requestID is empty.
  std::string requestFrame(const std::string& requestType, const std::string& requestID,
                           const std::string& body = "") {
    auto header = newHeader(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
    header->setPipeRequestType(requestType);
    if (!requestID.empty()) header->setPipeRequestID(requestID);
    return encodePipeMessage(cipher_.get(), header, body, true);
  }
  std::string simpleResultFrame(const std::string& requestID,
                                const IPtr<IAssociativeArray>& result) {
    return encodePipeMessage_simpleResult(cipher_.get(), requestID, result);
  }
  // An "ERROR" frame of the type and text for the failed request's header (may be none).
  std::string errorFrame(const std::string& errorType, const std::string& text,
                         const IPtr<IPipeMessageHeaderHelper>& failedHeader = nullptr) {
    return encodePipeMessage_errorText(cipher_.get(), errorType, text, failedHeader);
  }
  std::string frame(const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body) {
    return encodePipeMessage(cipher_.get(), header, body, true);
  }

  void sendIdentityResult(const std::string& requestID = "") {
    send(identityResultFrame(requestID));
  }
  void sendHeartbeat(const std::string& requestID) { send(heartbeatFrame(requestID)); }
  void sendRequest(const std::string& requestType, const std::string& requestID,
                   const std::string& body = "") {
    send(requestFrame(requestType, requestID, body));
  }
  void sendSimpleResult(const std::string& requestID, const IPtr<IAssociativeArray>& result) {
    send(simpleResultFrame(requestID, result));
  }
  void sendError(const std::string& errorType, const std::string& text,
                 const IPtr<IPipeMessageHeaderHelper>& failedHeader = nullptr) {
    send(errorFrame(errorType, text, failedHeader));
  }
  void sendFrame(const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body) {
    send(frame(header, body));
  }
  void send(const std::string& bytes) {
    if (send_) send_(bytes);
  }

  TJvVigenereCipher* cipher() { return cipher_.get(); }

  static IPtr<IPipeMessageHeaderHelper> newHeader(const std::string& messageID) {
    IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
    header->setPipeMessageID(messageID);
    return header;
  }

 private:
  void take(TDynamicPipeMessageRecordArray& records) {
    for (auto& r : records) {
      PeerFrame f{r.header, decipherPipeText(cipher_.get(), r.body), r.body};
      received_.push_back(f);
      if (answerIdentityRequests &&
          f.is(PIPE_MESSAGE_ID_DATA_LINK_REQUEST, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY))
        sendIdentityResult(f.requestID());
    }
  }

  TApplicationIdentityRec identity_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TAccumulatePipeMessage accumulator_;
  SendFn send_;
  std::vector<PeerFrame> received_;
  std::vector<std::string> errors_;
};

}  // namespace hubtest
