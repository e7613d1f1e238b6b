#pragma once
// TSkypeCommManager: the one object per process through which everything reaches the Skype
// client and everything from the client reaches the program. It attaches to the client and
// keeps the attach state, queues outgoing commands and incoming texts on its own hidden window,
// turns each incoming text into a parsed object (through the open transactions, then the
// classlet gauntlet) while keeping the state of the current call, ends transactions whose reply
// never came, and posts Skype events (1182), comm manager messages (1183) and send results
// (1181) to its subscribers.
//
// GUI thread only: it is made there, its window and timers run there, and a send operation
// called on another thread stops the program. The receive and send threads reach it only
// through posted messages and the getter of the Skype API window. It never writes to the client
// itself (the send thread does) and never parses on another thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "plat/thread_checker.h"
#include "skype/skype_classlet_gauntlet.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_receive_thread.h"

class TSkypeSendMessageThread;
class TSkypeInstanceSelector;
class TSkypeTransaction;
class TSkypeTransactions;
class ISkypeCallObject;
class ISkypeCallObjectCollection;
struct TSkypeCommandPlan;

// How often the comm manager looks for transactions whose time is up.
inline constexpr UINT SKYPE_TRANSACTION_SWEEP_MS = 1000;
// The deferred attach after API_AVAILABLE when a particular instance is wanted.
inline constexpr UINT SKYPE_LATENT_INITIALIZATION_MS = 3000;

class TSkypeCommManager : public TRegisteredObject,
                          public virtual IShutdownNotification,
                          public virtual ISkypeCommManager {
 public:
  RTL_CLASS_NAME(TSkypeCommManager, TRegisteredObject)
  // A nil request step manager raises. Makes the own window, the two threads and registers the
  // two attach messages on the desktop.
  explicit TSkypeCommManager(const IPtr<IManageRequestSteps>& requestStepManager);

  // --- ISkypeCommManager: state ---
  bool hasSkypeVersion() override { return bool(skypeVersion_); }
  bool isSkypeApplicationCreated() override { return applicationCreated_; }
  void setSkypeApplicationCreated(bool value) override { applicationCreated_ = value; }
  TStackOfStrings& getInboundStack() override { return inbound_; }
  TSubscriberForms& getSubscriberForms() override { return *subscribers_; }
  uint8_t getAttachState() override { return attachState_; }
  IPtr<ISKD_SkypeVersion> getSkypeVersionData() override { return skypeVersion_; }
  TSkypeCall& getCurrentCallRef() override { return currentCall_; }
  std::string getCommManagerID() override { return commManagerID_; }
  bool isCallInProgress() override { return callInProgress_; }
  bool isVideoCallInProgress() override { return videoCallInProgress_; }
  bool isCallerVideoCapable() override { return callerVideoCapable_; }
  bool isChatCreated() override { return chatCreated_; }
  std::string getCurrentChatID() override { return currentChatID_; }
  TSkypeCall getCurrentCall() override { return currentCall_; }
  void getCallExtendedResourceID(int32_t callID, TExtendedResourceID& resourceID) override;
  IPtr<IManageRequestSteps> getRequestResultManager() override { return requestResultManager_; }
  void setRequestResultManager(const IPtr<IManageRequestSteps>& manager) override;
  bool isSendDisabled() override { return sendDisabled_; }
  void setSendDisabled(bool value) override { sendDisabled_ = value; }
  bool hasCall(int32_t callID) override;
  bool hasCallWithPartner(const std::string& handle) override;
  std::string getConnectionStatus() override { return connectionStatus_; }
  std::string getCurrentUserHandle() override { return currentUserHandle_; }
  std::string getUserStatus() override { return userStatus_; }
  IPtr<IInterface> getAuxInterface() override { return auxInterface_; }
  std::string getNewContactName() override { return newContactName_; }
  void setNewContactName(const std::string& name) override { newContactName_ = name; }
  bool isDefaultCallSetupEnabled() override { return defaultCallSetupEnabled_; }
  void setDefaultCallSetupEnabled(bool value) override { defaultCallSetupEnabled_ = value; }
  bool getSkypeEnvironmentState(IPtr<IOperationState>& state) override;
  void setSkypeEnvironmentState(const IPtr<IOperationState>& state) override;

  // --- incoming texts ---
  void processNewData(const std::string& text) override;
  int32_t age() override;

  // --- sending ---
  void SendSkypeCommand(const std::string& commandID, const std::string& command,
                        std::string& sentText) override;
  // --- commands (the command set's plans, sent and tracked) ---
  void cmdCallSkypeUser(const std::string& partnerHandle, const std::string& commandID) override;
  void cmdAnswerCall(int32_t callID, const std::string& commandID) override;
  void cmdEndCall(const std::string& callerLabel, int32_t callID, const std::string& commandID,
                  std::string& sentText) override;
  void cmdGetCallPartnerHandle(int32_t callID, const std::string& commandID,
                               std::string& sentText) override;
  void cmdGetCallType(int32_t callID, const std::string& commandID, std::string& sentText) override;
  void cmdGetCallVideoStatus(int32_t callID, const std::string& commandID,
                             std::string& sentText) override;
  void getActiveCallsList(const std::string& commandID, std::string& sentText) override;
  void startSendingVideo(int32_t callID, const std::string& commandID,
                         std::string& sentText) override;
  void stopSendingVideo(int32_t callID, const std::string& commandID,
                        std::string& sentText) override;
  void connectSkypeToPort_incomingaudio(int32_t callID, const std::string& commandID, int32_t port,
                                        std::string& sentText) override;
  void connectSkypeToPort_outgoingaudio(int32_t callID, const std::string& commandID, int32_t port,
                                        std::string& sentText) override;
  void playWaveFileToRemote(const std::string& filePath, int32_t callID,
                            const std::string& commandID, std::string& sentText) override;
  void setSkypeInputAudioToDefault(int32_t callID, const std::string& commandID,
                                   std::string& sentText) override;
  void setSkypeOutputAudioToDefault(int32_t callID, const std::string& commandID,
                                    std::string& sentText) override;
  void createSkypeApplication(const std::string& application, const std::string& commandID,
                              std::string& sentText) override;
  void getStreamsList(const std::string& application, const std::string& commandID,
                      std::string& sentText) override;
  void connectToRemoteApplication(const std::string& application, const std::string& partnerHandle,
                                  const std::string& commandID, std::string& sentText) override;
  void disconnectApplicationStream(const std::string& callerLabel,
                                   const TSkypeApplicationStreamIDRec& stream,
                                   const std::string& commandID, std::string& sentText) override;
  void readApplicationStream(const TSkypeApplicationStreamIDRec& stream,
                             const std::string& commandID, std::string& sentText) override;
  void readMainApplicationStream() override;
  void writeApplicationStream(const TSkypeApplicationStreamIDRec& stream, const std::string& data,
                              const std::string& commandID, std::string& sentText) override;
  void writeMainApplicationStream(const std::string& data, const std::string& commandID,
                                  std::string& sentText) override;
  void sendDatagram(const TSkypeApplicationStreamIDRec& stream, const std::string& data,
                    const std::string& commandID, std::string& sentText) override;
  void sendMainDatagram(const std::string& data, const std::string& commandID,
                        std::string& sentText) override;
  void deleteSkypeApplication(const std::string& application, const std::string& commandID,
                              std::string& sentText) override;
  void isRemoteUserVideoCapable(const std::string& handle, const std::string& commandID,
                                std::string& sentText) override;
  void getAuthorizedContactsProfiles(const std::string& commandID, std::string& sentText) override;
  void cmdSearchForUsers(const std::string& text, const std::string& commandID,
                         std::string& sentText) override;
  void cmdSearchUsersWaitingMyAuthorization(const std::string& commandID,
                                            std::string& sentText) override;
  void getUserPropertyValue(const std::string& handle, const std::string& property,
                            const std::string& commandID, std::string& sentText) override;
  void getUserIsAuthorized(const std::string& handle, const std::string& commandID,
                           std::string& sentText) override;
  void getUserOnlineStatus(const std::string& handle, const std::string& commandID,
                           std::string& sentText) override;
  void authorizeSkypeUser(const std::string& handle, const std::string& commandID,
                          std::string& sentText) override;
  void unauthorizeSkypeUser(const std::string& handle, const std::string& commandID,
                            std::string& sentText) override;
  void blockSkypeUser(const std::string& handle, const std::string& commandID,
                      std::string& sentText) override;
  void unblockSkypeUser(const std::string& handle, const std::string& commandID,
                        std::string& sentText) override;
  void removeSkypeUserFromContactList(const std::string& handle, const std::string& commandID,
                                      std::string& sentText) override;
  void addSkypeUserToContactList(const std::string& handle, const std::string& authorizationMessage,
                                 const std::string& commandID, std::string& sentText) override;
  void createChat(const std::string& members, const std::string& commandID,
                  std::string& sentText) override;
  void sendChatMessageToChat(const std::string& chatName, const std::string& text,
                             const std::string& commandID, std::string& sentText) override;
  void sendChatMessage(const std::string& userHandle, const std::string& text,
                       const std::string& commandID, std::string& sentText) override;
  void cmdSearchChatMessagesByAuthor(const std::string& author, const std::string& commandID,
                                     std::string& sentText) override;
  void cmdGetChatMessageProperty(const std::string& chatMessageID, const std::string& property,
                                 const std::string& commandID, std::string& sentText) override;
  void cmdGetChatMessageStatus(const std::string& chatMessageID, const std::string& commandID,
                               std::string& sentText) override;
  void cmdGetChatMessageBody(const std::string& chatMessageID, const std::string& commandID,
                             std::string& sentText) override;
  void getAudioIn(const std::string& commandID, std::string& sentText) override;
  void getAudioOut(const std::string& commandID, std::string& sentText) override;
  void getVideoIn(const std::string& commandID, std::string& sentText) override;
  void setVideoIn(const std::string& deviceName, const std::string& commandID,
                  std::string& sentText) override;
  void openInstantMessageWindow_default_caller(const std::string& commandID,
                                               std::string& sentText) override;
  void cmdGetSkypeVersion(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_general(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_privacy(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_notifications(const std::string& commandID,
                                        std::string& sentText) override;
  void cmdOpenOptionsPage_soundalerts(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_hotkeys(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_connection(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_voicemail(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_callforward(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_video(const std::string& commandID, std::string& sentText) override;
  void cmdOpenOptionsPage_advanced(const std::string& commandID, std::string& sentText) override;
  void cmdFocus(const std::string& commandID, std::string& sentText) override;

  bool isInvalidWhatBugDetected() override { return invalidWhatBugDetected_; }
  void setInvalidWhatBugDetected(bool value) override { invalidWhatBugDetected_ = value; }
  bool isAnySkypeInstanceAccepted() override;
  void setAnySkypeInstanceAccepted(bool value) override;

  // --- notifications, call, attach ---
  void notifySubscribers(const std::string& callerLabel, const IPtr<ISkypeEvent>& event) override;
  void getMainAP2APStreamID(TSkypeApplicationStreamIDRec& streamID) override;
  void clearCurrentCall() override;
  bool initiateSkype(const std::string& callerLabel) override;
  void forgetSkypeAPIWindow() override;
  bool broadcastToSkypeAPIWindowNumber() override;
  bool hasSkypeAPIWindow() override { return skypeAPIWindow_ > 0; }
  bool isSkypeAPIUnusable() override;
  void getSkypeTemplateVariables(TDynamicNameValuePairArray& pairs) override;
  void updateSkypeTemplateVariables() override;
  bool isMainAP2APStreamReady(std::string& reason) override;
  void postLogNormal(const std::string& text) override;
  void postLogDiagnostic(const std::string& text) override;
  void postLogError(const std::string& text) override;
  void sendPingRequest() override;
  void sendPingResult() override;
  int32_t getTagValue() override { return tagValue_; }
  void setTagValue(int32_t value) override { tagValue_ = value; }

  // Releases what it holds and ends both threads (WM_QUIT).
  void notifyShutdown() override;

  // --- for the command set and its checks ---
  HWND getWindowHandle() const { return ownWindow_; }
  HWND getSkypeAPIWindow() const { return skypeAPIWindow_.load(); }
  // The receive thread's window: the one the client writes to (0 while it does not exist).
  HWND getReceiveWindow() const { return receiveWindow_ ? receiveWindow_->load() : 0; }
  UINT getAttachMessageNumber() const { return attachMessage_; }
  UINT getDiscoverMessageNumber() const { return discoverMessage_; }
  std::string getLastCommandSent() const { return lastCommandSent_; }
  int32_t getNextTransactionID() const { return nextTransactionID_; }
  TSkypeTransactions& getTransactions() { return *transactions_; }
  TSkypeInstanceSelector& getInstanceSelector() { return *instanceSelector_; }
  double getPingRoundTrip() const { return pingRoundTrip_; }
  // The posted result of a command: "(" + label + ") SUCCEEDED|FAILED: Sending command to skype
  // - (" + command + ")" and, when given, a line break and the detail.
  void postSkypeSendCommandResult(const std::string& label, const std::string& command,
                                  const std::string& detail, bool succeeded);

 protected:
  ~TSkypeCommManager() override;

 private:
  // --- the window ---
  void wndProc(TMessage& message);
  void doWndProc(TMessage& message);
  void handleReceivedText(TMessage& message);
  void handleAttachMessage(HWND skypeWindow, int32_t status);
  void processQueues();
  bool doSendQueuedCommand(const std::string& text);
  // The refusal of a queued command: a failed result that says why, and false.
  bool refuseQueuedCommand(const std::string& text, const std::string& why);
  void doLatentSkypeInitializion();
  // Forgets the Skype API window when it no longer exists (its client ended without a word).
  void forgetVanishedSkypeAPIWindow();
  void doSkypeAPIMessageNotifications(int32_t status);
  void postCommManagerMessage(const std::string& text, int32_t kind);
  void sweepExpiredTransactions();
  // Ends a transaction whose reply will not come: logged, a failed send result, and its
  // requester (when it has a command ID) told with the text.
  void failTransaction(const TSkypeTransaction& transaction, const std::string& text);
  // A new client instance attached: the application, the version, the calls and streams, the
  // current user and statuses and the open transactions of the one before are forgotten.
  void forgetClientInstance();

  // --- incoming texts ---
  // True when the parsed object is the link's own ping (handled here, not posted).
  bool handlePing(const IPtr<ISkypeData>& data);
  bool isRepeatedRinging(const IPtr<ISkypeData>& data);
  void rememberRinging(const IPtr<ISkypeData>& data);
  void updateInternalVariables(const IPtr<ISkypeData>& data);
  void updateFromCallStatus(const TSKDRec_CallStatus& status);
  void updateFromCallProperty(const TSKDRec_CallPropertyData& property);
  void updateFromStreamsList(ISKD_StreamsListUpdate& list);
  // The current call's main stream from the application's last streams list.
  void chooseMainStream();
  void resetCallFlags();
  void doNotifications(const IPtr<ISkypeData>& data);

  // --- commands ---
  // Sends a plan by its way (its transaction first), then gives its sent text.
  void runPlan(const TSkypeCommandPlan& plan, std::string* sentText);
  void checkSendingThread();
  // The call object of a call in the collection; absent raises the operation's error.
  IPtr<ISkypeCallObject> callObjectFor(const std::string& operation, int32_t callID);
  // The main stream, or the refusal given for the reason it is not ready.
  TSkypeApplicationStreamIDRec mainStreamOrRaise(std::string (*notReadyText)(const std::string&));

  // --- threads ---
  void createReceiveMessageFromSkypeThread();
  void createSendMessageToSkypeThread();
  void stopThreads();
  void waitForThreads();

  IPtr<IManageRequestSteps> requestStepManager_;
  IPtr<ISKD_SkypeVersion> skypeVersion_;
  IPtr<IManageRequestSteps> requestResultManager_;
  IPtr<ISKD_CallStatus> lastAcceptedRinging_;
  IPtr<ISkypeCallObjectCollection> activeCalls_;
  IPtr<IInterface> auxInterface_;
  std::string lastCommandSent_;
  bool processingPaused_ = false;
  int32_t attachSuccessCount_ = 0;
  TDateTime pingSentTime_ = 0;
  TDateTime pingReceivedTime_ = 0;
  double pingRoundTrip_ = 0;
  std::string commManagerID_;
  uint8_t attachState_ = SKYPE_ATTACH_STATE_NONE;
  std::unique_ptr<TSubscriberForms> subscribers_;
  HWND ownWindow_ = 0;
  int32_t nestingDepth_ = 0;
  std::unique_ptr<TSkypeInstanceSelector> instanceSelector_;
  // Read by the send thread before every write.
  std::atomic<HWND> skypeAPIWindow_{0};
  // The API window of the client instance last attached; kept when the window is forgotten, so
  // that the next SUCCESS tells the same instance from a new one.
  HWND instanceWindow_ = 0;
  int32_t tagValue_ = 0;
  TSkypeClassletGauntlet gauntlet_;
  std::unique_ptr<TSkypeTransactions> transactions_;
  int32_t nextTransactionID_ = 0;
  TStackOfStrings inbound_;
  TStackOfStrings outbound_;
  TSkypeCall currentCall_;
  // The streams of the application "voxhub" in the client's last list.
  TDynamicSkypeAppStreamIDRecArray applicationStreams_;
  bool videoCallInProgress_ = false;
  std::atomic<bool> callInProgress_{false};
  bool callerVideoCapable_ = false;
  bool applicationCreated_ = false;
  std::string currentChatID_;
  bool chatCreated_ = false;
  bool insideTextHandling_ = false;
  bool sendDisabled_ = false;
  std::string connectionStatus_;
  std::string currentUserHandle_;
  std::string userStatus_;
  std::string newContactName_;
  TOperationStateCollection operationStates_;
  int32_t streamWriteCount_ = 0;
  int32_t datagramCount_ = 0;
  int32_t streamReadCount_ = 0;
  bool latentTimerRunning_ = false;
  int32_t deferredAttachStatus_ = 0;
  // The threads free themselves when they end (which may come before this object tells them
  // to): after their creation they are reached by their IDs only, never through these.
  TSkypeSendMessageThread* sendThread_ = nullptr;
  TSkypeReceiveMessageThread* receiveThread_ = nullptr;
  DWORD sendThreadID_ = 0;
  DWORD receiveThreadID_ = 0;
  std::vector<HANDLE> threadHandles_;
  TSkypeReceiveWindowCell receiveWindow_;
  // The instance selector has been asked once (before that it cannot judge a window).
  bool instanceRemembered_ = false;
  bool invalidWhatBugDetected_ = false;
  bool defaultCallSetupEnabled_ = true;
  UINT attachMessage_ = 0;
  UINT discoverMessage_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
