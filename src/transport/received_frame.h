#pragma once
// A frame a carrier received, posted to the request result manager, and the reply handle that
// answers the connection the frame came from.
//
// Both objects are immutable after construction, so they cross threads without a lock.
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "plat/types.h"
#include "rtl/interfaces.h"
#include "transport/pipe_message_header.h"
#include "transport/tiny_socket_interfaces.h"

class INewPipeMessageFromDataLink : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(INewPipeMessageFromDataLink, "{6CB5A24C-417D-4B89-B02C-2995E19024EA}")
  virtual void getExtendedResourceID(TExtendedResourceID& resourceID) = 0;
  virtual IPtr<IPipeMessageHeaderHelper> getHeaderFields() = 0;
  // Still enciphered.
  virtual std::string getBody() = 0;
  // A new reply handle for the frame's connection.
  virtual IPtr<ITinySocketMemoInterface> getTinySocketMemoInterface() = 0;
};

class TNewPipeMessageFromDataLink : public TPostMessageUserData,
                                    public virtual INewPipeMessageFromDataLink {
 public:
  RTL_CLASS_NAME(TNewPipeMessageFromDataLink, TPostMessageUserData)
  // Raises unless there is a carrier, a resourceID text and a header; a peer without an
  // application temporary ID may only send an identity request.
  TNewPipeMessageFromDataLink(const IPtr<ITinySocketInterface>& carrier,
                              const TExtendedResourceID& resourceID,
                              const IPtr<IPipeMessageHeaderHelper>& header,
                              const std::string& body);

  void getExtendedResourceID(TExtendedResourceID& resourceID) override;
  IPtr<IPipeMessageHeaderHelper> getHeaderFields() override { return header_; }
  std::string getBody() override { return body_; }
  IPtr<ITinySocketMemoInterface> getTinySocketMemoInterface() override;

 protected:
  ~TNewPipeMessageFromDataLink() override = default;

 private:
  TExtendedResourceID resourceID_;
  IPtr<IPipeMessageHeaderHelper> header_;
  std::string body_;
  IPtr<ITinySocketInterface> carrier_;
};

// A carrier bound to one connection.
class TTinySocketMemo : public TPostMessageUserData, public virtual ITinySocketMemoInterface {
 public:
  RTL_CLASS_NAME(TTinySocketMemo, TPostMessageUserData)
  // Raises without a carrier or with an empty resource ID.
  TTinySocketMemo(const IPtr<ITinySocketInterface>& carrier, const TExtendedResourceID& resourceID);

  void getExtendedResourceID(TExtendedResourceID& resourceID) override;
  // Each returns the carrier's result.
  bool sendError(const std::string& pipeMessage, const std::string& errorLogText,
                 bool closeConnection) override;
  bool sendPipeMessage(const std::string& pipeMessage) override;
  bool sendBroadcast(const std::string& message) override;

 protected:
  ~TTinySocketMemo() override = default;

 private:
  IPtr<ITinySocketInterface> carrier_;
  TExtendedResourceID resourceID_;
};

IPtr<ITinySocketMemoInterface> newTinySocketMemo(const IPtr<ITinySocketInterface>& carrier,
                                                 const TExtendedResourceID& resourceID);
