#pragma once
// The tiny-socket implementations: the placeholder master connection, the easy interface that
// turns results into pipe messages for one request on one connection, and the direct easy
// interface that hands them to a local object through callbacks.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/vigenere_cipher.h"
#include "transport/custom_command_job.h"
#include "transport/tiny_socket_interfaces.h"

// The placeholder for the master connection while no real one exists: every operation only
// logs, nothing is sent, and every send answers true.
//
// It holds a reference to itself from creation, so interface references never free it; the
// owner gives that reference up with Free(). The object goes when the last other holder
// releases it, so references handed out earlier never dangle.
class TTinySocketFake : public TPostMessageUserData, public virtual ITinySocketInterface {
 public:
  RTL_CLASS_NAME(TTinySocketFake, TPostMessageUserData)
  TTinySocketFake();
  void Free();

  // hasConnectionForResourceID: true for any resource ID, an empty one too.
  HUB_TINY_SOCKET_CARRIER_OPERATIONS

  // Its own extended resource ID (this program's identity and a new GUID).
  const TExtendedResourceID& getExtendedResourceID() const { return resourceID_; }

 protected:
  ~TTinySocketFake() override = default;

 private:
  TExtendedResourceID resourceID_;
  bool freed_ = false;
};

// Everything sent goes to the memo's connection, addressed to the request step ID.
class TTinySocketEasyInterface : public TPostMessageUserData,
                                 public virtual ITinySocketEasyInterface {
 public:
  RTL_CLASS_NAME(TTinySocketEasyInterface, TPostMessageUserData)
  // Raises without a memo or with an empty step ID.
  TTinySocketEasyInterface(const IPtr<ITinySocketMemoInterface>& memo,
                           const std::string& requestStepID);

  std::string getRequestStepID() override { return requestStepID_; }
  // An error result frame carrying the error; the error message is the carrier's log text.
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject,
                               bool closeConnection) override;
  // A progress or notification frame; an empty text is refused by the encoder.
  void sendMessageToRemoteClient(const std::string& message) override;
  void sendSimpleResult(const IPtr<IAssociativeArray>& result) override;
  // No frame: "SelfClassName(stepID):n=v,..." enciphered with the pipe key.
  void sendBroadcastResult(const IPtr<IAssociativeArray>& result) override;
  // The frame carries the job's own request ID, not the step ID.
  void sendCCJResult(const IPtr<IInterface>& job) override;

  TObject* getObjectInstance() override { return this; }

 protected:
  ~TTinySocketEasyInterface() override;

 private:
  IPtr<ITinySocketMemoInterface> memo_;
  std::string requestStepID_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
};

// The broadcast text before it is enciphered: "%s(%s):%s" of the array's SelfClassName, the
// request ID and its other pairs as name=value items joined by commas.
std::string broadcastResultText(const IPtr<IAssociativeArray>& result,
                                const std::string& requestID);

IPtr<ITinySocketEasyInterface> newTinySocketEasyInterface(
    const IPtr<ITinySocketMemoInterface>& memo, const std::string& requestID);

// The callbacks of a direct easy interface, into the local owner.
using TFPtr_getRequestStepID = std::function<void(std::string& requestStepID)>;
using TFPtr_sendErrorToRemoteClient =
    std::function<void(const IPtr<IErrorObject>& errorObject, bool closeConnection)>;
using TFPtr_sendMessageToRemoteClient = std::function<void(const std::string& message)>;
using TFPtr_sendSimpleResult = std::function<void(const IPtr<IAssociativeArray>& result)>;
using TFPtr_sendCCJResult = std::function<void(const IPtr<ICustomCommandJob>& job)>;

// The easy interface of a requester in this program. The owner sets the deleted flag when it
// goes; from then every operation but the flag's raises ETinySockIntfInvalidated_direct.
class TTinySocketEasyInterface_direct : public TPostMessageUserData,
                                        public virtual ITinySocketEasyInterface_direct {
 public:
  RTL_CLASS_NAME(TTinySocketEasyInterface_direct, TPostMessageUserData)
  // Both texts are trimmed; empty texts and unassigned callbacks raise.
  TTinySocketEasyInterface_direct(const std::string& ownerDescription,
                                  TFPtr_getRequestStepID getRequestStepID,
                                  TFPtr_sendErrorToRemoteClient sendErrorToRemoteClient,
                                  TFPtr_sendMessageToRemoteClient sendMessageToRemoteClient,
                                  TFPtr_sendSimpleResult sendSimpleResult,
                                  TFPtr_sendCCJResult sendCCJResult,
                                  const std::string& ownerClassName);

  std::string getRequestStepID() override;
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject,
                               bool closeConnection) override;
  void sendMessageToRemoteClient(const std::string& message) override;
  void sendSimpleResult(const IPtr<IAssociativeArray>& result) override;
  // Reaches the owner as a simple result.
  void sendBroadcastResult(const IPtr<IAssociativeArray>& result) override;
  void sendCCJResult(const IPtr<IInterface>& job) override;
  bool getIsDeleted() override;
  void setIsDeleted(bool value) override;

  TObject* getObjectInstance() override { return this; }
  const std::string& getOwnerClassName() const { return ownerClassName_; }
  const std::string& getOwnerDescription() const { return ownerDescription_; }

 protected:
  ~TTinySocketEasyInterface_direct() override = default;

 private:
  void validate();

  std::string ownerClassName_;
  std::string ownerDescription_;
  std::atomic<bool> isDeleted_{false};
  TFPtr_getRequestStepID getRequestStepID_;
  TFPtr_sendErrorToRemoteClient sendErrorToRemoteClient_;
  TFPtr_sendMessageToRemoteClient sendMessageToRemoteClient_;
  TFPtr_sendSimpleResult sendSimpleResult_;
  TFPtr_sendCCJResult sendCCJResult_;
};

IPtr<ITinySocketEasyInterface_direct> newTinySocketEasyInterface_direct(
    const std::string& ownerDescription, const std::string& ownerClassName,
    IPtr<ITinySocketEasyInterface_direct>& intf, TFPtr_getRequestStepID getRequestStepID,
    TFPtr_sendErrorToRemoteClient sendErrorToRemoteClient,
    TFPtr_sendMessageToRemoteClient sendMessageToRemoteClient,
    TFPtr_sendSimpleResult sendSimpleResult, TFPtr_sendCCJResult sendCCJResult);
