#pragma once
// TframeRequestResultManager: the hub through which every outcome of a request step travels.
// It receives the frames of its carriers (message 1201), answers the protocol messages itself,
// hands results to the waiting step by request ID, spreads a failure over the failing step's
// chainlet, deletes finished steps, sends over its three carriers and keeps a main and a focus
// log.
//
// GUI thread: everything that changes state runs there, under the manager's re-entrant lock.
// Other threads may only call the operations that post (processResults, broadcastResults, the
// three failure notifications, postFocusLogLine). Steps are called only on the GUI thread. It
// never handles a failure or a result inside the caller of the posting operations.
#include <memory>
#include <string>

#include "foundation/error_objects.h"
#include "foundation/identity_records.h"
#include "foundation/posted_objects.h"
#include "foundation/regexpr_holder.h"
#include "foundation/vigenere_cipher.h"
#include "foundation/win_handle_stable.h"
#include "foundation/window_messages.h"
#include "plat/critical_section.h"
#include "plat/messages.h"
#include "requests/connection_collection_adapter.h"
#include "requests/request_step_interfaces.h"
#include "requests/rrm_events.h"
#include "requests/rrm_notify_myself_of_failure.h"
#include "rtl/exception.h"
#include "transport/local_connection_collection.h"
#include "transport/received_frame.h"
#include "transport/skype_interfaces.h"
#include "transport/skype_result_subscribers.h"
#include "transport/socket_server_extended.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/memo.h"
#include "vcl/tab_controls.h"

// A step to be deleted is not in the request table.
class ERequestStepNotFound_delete : public Exception {
 public:
  using Exception::Exception;
  RTL_EXCEPTION_BODY(ERequestStepNotFound_delete, Exception)
};

inline constexpr int32_t RRM_MAIN_LOG_MAX_LINES = 50;
inline constexpr int32_t RRM_FOCUS_LOG_MAX_LINES = 200;
inline constexpr int32_t RRM_RESULT_REPOST_LIMIT = 5;
inline constexpr const char* RRM_ERRORS_LOG_SUFFIX = "result-request-manager";

class TframeRequestResultManager : public TFrame,
                                   public virtual IShutdownNotification,
                                   public virtual IManageRequestSteps {
 public:
  RTL_CLASS_NAME(TframeRequestResultManager, TFrame)
  // The frame's name names its socket server (name + "_SocketServer").
  explicit TframeRequestResultManager(TComponent* AOwner,
                                      const std::string& name = "frameRequestResultManager");
  ~TframeRequestResultManager() override;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;

  // Design-time components.
  TGroupBox* grpMain;
  TPageControl* pagMain;
  TTabSheet* tabMainLog;
  TTabSheet* tabFocusLog;
  TMemo* memoLog;
  TMemo* memoFocusLog;
  TPanel* pnlButtons;
  TButton* cmdCopyToClipboard;
  TButton* cmdClearCurrentLog;
  TWinHandleStable* WinHandleStable1;

  // --- IManageRequestSteps ---
  HWND getWindowHandle() override;
  void getAppStreamIDsForPartnerHandle(
      const std::string& partnerHandle,
      std::vector<TSkypeApplicationStreamIDRec>& streamIDs) override;
  void failureNotification(bool deleteKeepAliveSteps, const IPtr<IRequestStep>& step,
                           const IPtr<IErrorObject>& errorObject) override;
  void failureNotificationByRequestID(bool deleteKeepAliveSteps, const std::string& requestID,
                                      const IPtr<IErrorObject>& errorObject) override;
  void failureNotificationForChainlet(bool deleteKeepAliveSteps,
                                      const IPtr<IRequestChainlet>& chainlet,
                                      const IPtr<IErrorObject>& errorObject) override;
  void processResults(const std::string& requestID, const TExtendedResourceID& resourceID,
                      const IPtr<IPostMessageUserData>& result) override;
  void broadcastResults(const TExtendedResourceID& resourceID,
                        const IPtr<IPostMessageUserData>& result) override;
  void connectToSkypeApplication(const std::string& partnerHandle,
                                 const std::string& applicationName) override;
  void failChainletsByExtendedResourceID(const std::string& resourceID) override;
  void subscribeToSkypeEvents(const std::string& requestID) override;
  void unsubscribeFromSkypeEvents(const std::string& requestID) override;
  bool isSubscribedToSkypeEvents(const std::string& requestID) override;
  void postFocusLogLine(const std::string& text) override;

  // --- IShutdownNotification: fails every chainlet, then drops the request table. ---
  void notifyShutdown() override;

  void setRRMEvents(TRRMEvents* events) { events_ = events; }
  TRRMEvents* getRRMEvents() const { return events_; }
  // Port 0: the first free port. Listens on 127.0.0.1; returns the port.
  int32_t startSocketServer(int32_t port);
  // An invalid-request error frame to the peer, which is then disconnected.
  void sendErrorToRemoteClient(const std::string& errorMessage,
                               const IPtr<IPipeMessageHeaderHelper>& header,
                               const TExtendedResourceID& resourceID);
  void addMainLogLine(const std::string& text);
  void reportError(const std::string& text);
  std::string getLogsAsText();

  // The send side over the three carriers.
  TConnectionCollectionAdapter* getConnectionCollectionAdapter() const { return adapter_.get(); }
  TSocketServerExtended* getSocketServer() const { return socketServer_.get(); }
  const std::string& getSocketServerName() const { return socketServerName_; }
  TSkypeConnectionCollection* getSkypeConnections() const { return skypeConnections_.get(); }
  TLocalConnectionCollection* getLocalConnections() const { return localConnections_.get(); }
  TCriticalSection& lock() { return lock_; }

  // The one place where a result reaches a step: True when the step took it.
  bool processResult(const std::string& requestID, const TExtendedResourceID& resourceID,
                     const IPtr<IPostMessageUserData>& result);
  void deleteRequestStepWithMaintenance(const std::string& requestID);
  // A connection has gone: the host hears of it, then its chainlets fail.
  void connectionFinished(const TExtendedResourceID& resourceID);
  void globalFailureNotification();

 protected:
  // Leaves the registry and closes the socket server before the owned components go.
  void DestroyContents() override;
  void WinHandleStable1WndProc(TMessage& message);
  void WMFocusLogLine(TMessage& message);
  void WMSkypeEvent(TMessage& message);
  void WMSocketDataMessageReceived(TMessage& message);
  void WMRRMNotifyMyselfOfFailure(TMessage& message);
  void WMInternalResultOrError(TMessage& message);
  void WMRequestStepIsFinished(TMessage& message);

  void cmdCopyToClipboardClick(TObject* Sender);
  void cmdClearCurrentLogClick(TObject* Sender);

 private:
  void tearDown();
  bool tornDown_ = false;
  void buildComponents();
  void bindSocketServer();
  TMemo* activeMemo();

  void handlePipeMessage(const IPtr<INewPipeMessageFromDataLink>& message);
  void handleDataLinkRequest(const IPtr<INewPipeMessageFromDataLink>& message,
                             const IPtr<IPipeMessageHeaderHelper>& header,
                             const TExtendedResourceID& sender);
  void handleDataLinkResult(const IPtr<INewPipeMessageFromDataLink>& message,
                            const IPtr<IPipeMessageHeaderHelper>& header,
                            const TExtendedResourceID& sender);
  void processError(const IPtr<INewPipeMessageFromDataLink>& message);
  // Builds nothing: hands the finished frame to the adapter.
  void answerWith(const TExtendedResourceID& sender, const std::string& frame);
  void refuseWith(const TExtendedResourceID& sender, const std::string& frame,
                  const std::string& logText);
  // The peer of a failed 1201 handler hears of the failure of its request.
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
  void doFailureNotification(const IPtr<IRRMNotifyMyselfOfFailure>& notice);
  // doFailureNotification without its closing and table checks.
  void propagateFailure(const IPtr<IRRMNotifyMyselfOfFailure>& notice);
  void doDeleteTheRequestStep(const IPtr<IRequestStep>& step);

  void handleSkypeStreamData(const IPtr<ISKD_NewStreamDataReceived>& data);
  void handleSkypeDatagram(const IPtr<ISKD_NewDatagramReceived>& data);
  void handleSkypeStreamsList(const IPtr<ISKD_StreamsListUpdate>& data);
  void handleSkypeDataAvailable(const IPtr<ISKD_NewStreamDataAvailable>& data);
  void postToMyself(UINT message, const IPtr<IPostMessageUserData>& obj);

  static void trimMemo(TMemo* memo, int32_t maxLines);

  TRRMEvents* events_ = nullptr;
  std::unique_ptr<TConnectionCollectionAdapter> adapter_;
  std::unique_ptr<TSkypeConnectionCollection> skypeConnections_;
  std::unique_ptr<TLocalConnectionCollection> localConnections_;
  IPtr<IRequestTable> requestTable_;
  std::unique_ptr<TSocketServerExtended> socketServer_;
  std::string socketServerName_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TCriticalSection lock_;
  IPtr<TRegExprHolder> datagramExpression_;
  int32_t mainLogLineLimit_ = RRM_MAIN_LOG_MAX_LINES;
  std::string identityAnswerRequestID_;
  std::unique_ptr<TSkypeResultSubscribers> skypeResultSubscribers_;
};
