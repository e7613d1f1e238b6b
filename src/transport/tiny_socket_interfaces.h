#pragma once
// The carriers a reply travels through, at three levels: a carrier that sends a finished pipe
// message to a named connection, a carrier bound to one connection (the reply handle of a
// received frame), and one bound to a connection and a request ID that builds the messages.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"

class ITinySocketInterface : public virtual IInterface {
 public:
  RTL_INTERFACE(ITinySocketInterface, "{0772FE34-F920-4DA6-B210-ADAF6FC75367}")
  virtual void disconnectRemoteClient(const TExtendedResourceID& resourceID) = 0;
  virtual bool sendErrorToRemoteClient(const std::string& pipeMessage,
                                       const std::string& errorLogText,
                                       const TExtendedResourceID& resourceID,
                                       bool closeConnection) = 0;
  virtual bool sendPipeMessageToRemoteClient(const TExtendedResourceID& resourceID,
                                             const std::string& pipeMessage) = 0;
  virtual bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID& resourceID,
                                                  const std::string& message) = 0;
  virtual bool hasConnectionForResourceID(const TExtendedResourceID& resourceID) = 0;
  virtual TObject* getObjectInstance() = 0;
};

// The carrier's operations as each carrier class declares them, written once: the class names
// this line in its body (public), defines the five operations in its source and answers itself
// as its object instance. What a carrier does differently is said in its own header above it.
#define HUB_TINY_SOCKET_CARRIER_OPERATIONS                                                  \
  void disconnectRemoteClient(const TExtendedResourceID& resourceID) override;             \
  bool sendErrorToRemoteClient(const std::string& pipeMessage, const std::string& errorLogText, \
                               const TExtendedResourceID& resourceID,                      \
                               bool closeConnection) override;                             \
  bool sendPipeMessageToRemoteClient(const TExtendedResourceID& resourceID,                \
                                     const std::string& pipeMessage) override;             \
  bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID& resourceID,           \
                                          const std::string& message) override;            \
  bool hasConnectionForResourceID(const TExtendedResourceID& resourceID) override;         \
  TObject* getObjectInstance() override { return this; }

class ITinySocketMemoInterface : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ITinySocketMemoInterface, "{767066F2-2A59-4665-BFE7-83D7FA3B30A5}")
  virtual void getExtendedResourceID(TExtendedResourceID& resourceID) = 0;
  virtual bool sendError(const std::string& pipeMessage, const std::string& errorLogText,
                         bool closeConnection) = 0;
  virtual bool sendPipeMessage(const std::string& pipeMessage) = 0;
  virtual bool sendBroadcast(const std::string& message) = 0;
};

class ITinySocketEasyInterface : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ITinySocketEasyInterface, "{B8B2C438-F43A-46B7-873C-6109D17485A4}")
  virtual std::string getRequestStepID() = 0;
  virtual void sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject,
                                       bool closeConnection) = 0;
  virtual void sendMessageToRemoteClient(const std::string& message) = 0;
  virtual void sendSimpleResult(const IPtr<IAssociativeArray>& result) = 0;
  virtual void sendBroadcastResult(const IPtr<IAssociativeArray>& result) = 0;
  // The object must support ICustomCommandJob.
  virtual void sendCCJResult(const IPtr<IInterface>& job) = 0;
};

class ITinySocketEasyInterface_direct : public virtual ITinySocketEasyInterface {
 public:
  RTL_INTERFACE(ITinySocketEasyInterface_direct, "{D9CD5783-84AC-4A3D-8861-1C09D0E52C11}")
  virtual bool getIsDeleted() = 0;
  virtual void setIsDeleted(bool value) = 0;
};
