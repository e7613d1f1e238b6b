#pragma once
// TRequestResultRouter: the engine under the request result manager's frame. It routes the
// frames its carriers receive (answering the protocol messages itself and handing requests and
// other messages to the host's events), delivers results to the waiting step by request ID,
// spreads a failure over the failing step's chainlet and deletes finished steps. It is a plain
// class that the frame owns: it has no controls and no window; it posts to the frame's window,
// writes to the frame's logs and reads the host's events through its face
// (TRequestResultRouterFace).
//
// Threads: the thread that made it (the GUI thread) owns it, and every operation checks that,
// except the ones that only post: processResults, broadcastResults and the three failure
// notifications, which any thread may call. Its lock guards the request-table reference only,
// which those posting operations read and shut-down drops; everything else is touched on the
// owner thread alone.
// Never: a posting operation calls a step or writes a log; a step is called (processResults,
// processFailure, doDelete) on the owner thread only. A step is deleted once, by one path: a
// step marked for deletion under its own handler is deleted when its 1204 arrives, and a step
// that declared its failure inside its results handler is deleted by the failure's
// propagation.
#include <exception>
#include <memory>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/vigenere_cipher.h"
#include "plat/critical_section.h"
#include "plat/thread_checker.h"
#include "requests/connection_collection_adapter.h"
#include "requests/request_step_interfaces.h"
#include "requests/rrm_events.h"
#include "requests/rrm_notify_myself_of_failure.h"
#include "rtl/exception.h"
#include "transport/received_frame.h"
#include "transport/socket_server_extended.h"

// A step to be deleted is not in the request table.
class ERequestStepNotFound_delete : public Exception {
 public:
  using Exception::Exception;
  RTL_EXCEPTION_BODY(ERequestStepNotFound_delete, Exception)
};

inline constexpr int32_t RRM_RESULT_REPOST_LIMIT = 5;

// What the router needs of the frame that shows it.
class TRequestResultRouterFace {
 public:
  // The window every posting goes to; any thread.
  virtual HWND getWindowHandle() = 0;
  // The host's events, or none.
  virtual TRRMEvents* getRRMEvents() const = 0;
  virtual void addMainLogLine(const std::string& text) = 0;
  // The main log and the errors log; owner thread only.
  virtual void reportError(const std::string& text) = 0;
  // Any thread: the line is posted.
  virtual void postFocusLogLine(const std::string& text) = 0;
  // A deleted step hears no more Skype events (owner thread).
  virtual void forgetSkypeSubscription(const std::string& requestID) { (void)requestID; }

 protected:
  ~TRequestResultRouterFace() = default;
};

class TRequestResultRouter {
 public:
  // The adapter is the send side; the socket server is asked about its clients (their identity,
  // their user). Neither is owned. The request table is the process-wide one.
  TRequestResultRouter(TRequestResultRouterFace& face, TConnectionCollectionAdapter* adapter,
                       TSocketServerExtended* socketServer);
  ~TRequestResultRouter();
  TRequestResultRouter(const TRequestResultRouter&) = delete;
  TRequestResultRouter& operator=(const TRequestResultRouter&) = delete;

  // The message of the exception e, as the logs and the error frames show it.
  static std::string exceptionMessage(std::exception_ptr e);

  // The pipe cipher of every frame the router builds or reads.
  TJvVigenereCipher* cipher() const { return cipher_.get(); }
  // The request table, none after shut-down; any thread.
  IPtr<IRequestTable> requestTable();

  // --- received frames (1201, and the job-server clients' hand-off) ---
  // Answers, routes or hands the frame to the host. An exception is answered to the peer as an
  // invalid-request error, then re-raised unchanged.
  void receiveFrame(const IPtr<INewPipeMessageFromDataLink>& frame);
  // An invalid-request error frame to the peer, which is then disconnected.
  void sendErrorToRemoteClient(const std::string& errorMessage,
                               const IPtr<IPipeMessageHeaderHelper>& header,
                               const TExtendedResourceID& resourceID);

  // --- results ---
  // Any thread: posted as 1203.
  void processResults(const std::string& requestID, const TExtendedResourceID& resourceID,
                      const IPtr<IPostMessageUserData>& result);
  void broadcastResults(const TExtendedResourceID& resourceID,
                        const IPtr<IPostMessageUserData>& result);
  // The 1203 record.
  void deliverResultOrError(const IPtr<IInternalResultOrError>& record);
  // The one place where a result reaches a step: True when the step took it.
  bool processResult(const std::string& requestID, const TExtendedResourceID& resourceID,
                     const IPtr<IPostMessageUserData>& result);

  // --- failures ---
  // Any thread: posted as 1202 (a report of an unlisted request ID is posted too).
  void failureNotification(bool deleteKeepAliveSteps, const IPtr<IRequestStep>& step,
                           const IPtr<IErrorObject>& errorObject);
  void failureNotificationByRequestID(bool deleteKeepAliveSteps, const std::string& requestID,
                                      const IPtr<IErrorObject>& errorObject);
  void failureNotificationForChainlet(bool deleteKeepAliveSteps,
                                      const IPtr<IRequestChainlet>& chainlet,
                                      const IPtr<IErrorObject>& errorObject);
  // The 1202 notice: every member of the chainlet is told, then the finished ones are deleted.
  void doFailureNotification(const IPtr<IRRMNotifyMyselfOfFailure>& notice);

  // --- deletion ---
  // The 1204 record.
  void requestStepIsFinished(const IPtr<IRequestStepIsFinished>& finished);
  // Raises ERequestStepNotFound_delete for an unlisted request ID.
  void deleteRequestStepWithMaintenance(const std::string& requestID);

  // --- connections that end, and shut-down ---
  // A connection has gone: the host hears of it, then its chainlets fail.
  void connectionFinished(const TExtendedResourceID& resourceID);
  void failChainletsByExtendedResourceID(const std::string& resourceID);
  void globalFailureNotification();
  // Fails every chainlet at once (keep-alive steps included), then drops the request table.
  void notifyShutdown();

 private:
  void handlePipeMessage(const IPtr<INewPipeMessageFromDataLink>& message);
  void handleDataLinkRequest(const IPtr<INewPipeMessageFromDataLink>& message,
                             const IPtr<IPipeMessageHeaderHelper>& header,
                             const TExtendedResourceID& sender);
  void handleDataLinkResult(const IPtr<INewPipeMessageFromDataLink>& message,
                            const IPtr<IPipeMessageHeaderHelper>& header,
                            const TExtendedResourceID& sender);
  void identityOfSender(const IPtr<INewPipeMessageFromDataLink>& message,
                        const TExtendedResourceID& sender, TApplicationIdentityRec& identity);
  void processError(const IPtr<INewPipeMessageFromDataLink>& message);
  void answerWith(const TExtendedResourceID& sender, const std::string& frame);
  void refuseWith(const TExtendedResourceID& sender, const std::string& frame,
                  const std::string& logText);
  void answerHandlerFailure(const IPtr<INewPipeMessageFromDataLink>& message,
                            const std::string& errorMessage);
  bool acceptsUnvettedClient(const TExtendedResourceID& sender);

  void doPostProcessResults(const std::string& requestID, const TExtendedResourceID& resourceID,
                            const IPtr<IPostMessageUserData>& result, bool isBroadcast);
  void doPostFailureNotification(bool deleteKeepAliveSteps, const std::string& requestID,
                                 const std::string& requestType,
                                 const IPtr<IRequestChainlet>& chainlet,
                                 const TExtendedResourceID& resourceID,
                                 const IPtr<IErrorObject>& errorObject);
  void propagateFailure(const IPtr<IRRMNotifyMyselfOfFailure>& notice);
  void doDeleteTheRequestStep(const IPtr<IRequestStep>& step);
  // Any thread: the report is written on the owner thread when it next pumps.
  void postReportError(const std::string& text);
  void postToFace(UINT message, const IPtr<IPostMessageUserData>& obj);

  TRequestResultRouterFace& face_;
  TConnectionCollectionAdapter* adapter_;
  TSocketServerExtended* socketServer_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TCriticalSection tableLock_;  // guards requestTable_ only
  IPtr<IRequestTable> requestTable_;
  std::string identityAnswerRequestID_;
  // Expires with the router: a report posted by another thread finds it gone.
  std::shared_ptr<TRequestResultRouter*> self_;
  plat::ThreadChecker checker_;
};
