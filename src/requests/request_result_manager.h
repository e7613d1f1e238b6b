#pragma once
// TframeRequestResultManager: the face of the request result manager, placed on each form or
// frame that runs request steps. It keeps the designed frame (its name, its logs and buttons,
// the host's events, its stable window), the socket server and the Skype side, and owns the
// router (TRequestResultRouter) that routes received frames and results, spreads failures and
// deletes finished steps. Its window's messages are unpacked here and handed to the router; the
// job-server clients hand their frames to the router directly.
//
// GUI thread: everything that changes state runs there. Other threads may only call the
// operations that post (processResults, broadcastResults, the three failure notifications,
// postFocusLogLine). Steps are called only on the GUI thread. It never handles a failure or a
// result inside the caller of the posting operations. The frame takes no lock of its own: its
// socket, Skype and log handlers run on the GUI thread alone.
#include <memory>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/regexpr_holder.h"
#include "foundation/text/vigenere_cipher.h"
#include "plat/messages.h"
#include "requests/connection_collection_adapter.h"
#include "requests/request_result_router.h"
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

inline constexpr int32_t RRM_MAIN_LOG_MAX_LINES = 50;
inline constexpr int32_t RRM_FOCUS_LOG_MAX_LINES = 200;
inline constexpr const char* RRM_ERRORS_LOG_SUFFIX = "result-request-manager";

class TframeRequestResultManager : public TFrame,
                                   public virtual IShutdownNotification,
                                   public virtual IManageRequestSteps,
                                   public TRequestResultRouterFace {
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
  TRRMEvents* getRRMEvents() const override { return events_; }
  // Port 0: the first free port. Listens on 127.0.0.1; returns the port.
  int32_t startSocketServer(int32_t port);
  // An invalid-request error frame to the peer, which is then disconnected.
  void sendErrorToRemoteClient(const std::string& errorMessage,
                               const IPtr<IPipeMessageHeaderHelper>& header,
                               const TExtendedResourceID& resourceID);
  void addMainLogLine(const std::string& text) override;
  void reportError(const std::string& text) override;
  void forgetSkypeSubscription(const std::string& requestID) override;
  std::string getLogsAsText();

  // The send side over the three carriers.
  TConnectionCollectionAdapter* getConnectionCollectionAdapter() const { return adapter_.get(); }
  TSocketServerExtended* getSocketServer() const { return socketServer_.get(); }
  const std::string& getSocketServerName() const { return socketServerName_; }
  TSkypeConnectionCollection* getSkypeConnections() const { return skypeConnections_.get(); }
  TLocalConnectionCollection* getLocalConnections() const { return localConnections_.get(); }
  TRequestResultRouter& router() const { return *router_; }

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

  // A job-server client's frame, on the GUI thread inside the socket's event: what the router
  // raises goes to the application-wide handler, as for a posted frame.
  void receiveFrameFromClient(const IPtr<INewPipeMessageFromDataLink>& frame);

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
  std::unique_ptr<TSocketServerExtended> socketServer_;
  std::string socketServerName_;
  IPtr<TRegExprHolder> datagramExpression_;
  int32_t mainLogLineLimit_ = RRM_MAIN_LOG_MAX_LINES;
  std::unique_ptr<TSkypeResultSubscribers> skypeResultSubscribers_;
  std::unique_ptr<TRequestResultRouter> router_;
};
