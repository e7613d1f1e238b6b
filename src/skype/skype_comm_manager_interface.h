#pragma once
// ISkypeCommManager: the Skype link's one process-wide interface, through which every part of a
// program reaches the local Skype client (attach, commands, the current call, the subscribers of
// its notifications), and the words and numbers that go with it: the comm manager's own window
// messages, the attach statuses the client reports and the attach states the link keeps.
// The comm manager lives on the GUI thread: call it there only (the send operations refuse
// other threads). Nothing here blocks; commands leave through a queue and a send thread.
#include <cstdint>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/subscriber_forms.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/records/keyed_containers.h"
#include "foundation/records/name_value_pairs.h"
#include "requests/request_step_interfaces.h"
#include "skype/skype_parser_interfaces.h"
#include "transport/skype_interfaces.h"

// The attach statuses of the "SkypeControlAPIAttach" message (its lParam).
inline constexpr int32_t SKYPECONTROLAPI_ATTACH_SUCCESS = 0;
inline constexpr int32_t SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION = 1;
inline constexpr int32_t SKYPECONTROLAPI_ATTACH_REFUSED = 2;
inline constexpr int32_t SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE = 3;
inline constexpr int32_t SKYPECONTROLAPI_ATTACH_API_AVAILABLE = 0x8001;

// The attach state the comm manager keeps (getAttachState).
inline constexpr uint8_t SKYPE_ATTACH_STATE_NONE = 0;
inline constexpr uint8_t SKYPE_ATTACH_STATE_API_NOT_AVAILABLE = 1;
inline constexpr uint8_t SKYPE_ATTACH_STATE_API_AVAILABLE = 2;
inline constexpr uint8_t SKYPE_ATTACH_STATE_PENDING_AUTHORIZATION = 3;
inline constexpr uint8_t SKYPE_ATTACH_STATE_ATTACHED = 4;
inline constexpr uint8_t SKYPE_ATTACH_STATE_UNUSABLE = 6;  // never set
inline constexpr uint8_t SKYPE_ATTACH_STATE_REFUSED = 7;

// The kinds of a comm manager message (message 1183).
inline constexpr int32_t SKYPE_LOG_NORMAL = 0;
inline constexpr int32_t SKYPE_LOG_DIAGNOSTIC = 1;
inline constexpr int32_t SKYPE_LOG_ERROR = 2;

// The two words of the link's own ping over the call's main application stream.
inline constexpr const char* SKYPE_PING_REQUEST = "SKYPE_PING_REQUEST";
inline constexpr const char* SKYPE_PING_RESULT = "SKYPE_PING_RESULT";

// The key of the Skype environment preparation's operation state.
inline constexpr const char* SKYPE_ENVIRONMENT_STATE_KEY = "statemPrepareSkypeEnvironment_";

class ISkypeCommManager : public virtual IInterface {
 public:
  RTL_INTERFACE(ISkypeCommManager, "{14F67F87-D01E-450A-ADFA-23526D828E34}")

  // --- state ---
  virtual bool hasSkypeVersion() = 0;
  virtual bool isSkypeApplicationCreated() = 0;
  virtual void setSkypeApplicationCreated(bool value) = 0;
  virtual TStackOfStrings& getInboundStack() = 0;
  virtual TSubscriberForms& getSubscriberForms() = 0;
  virtual uint8_t getAttachState() = 0;
  virtual IPtr<ISKD_SkypeVersion> getSkypeVersionData() = 0;
  virtual TSkypeCall& getCurrentCallRef() = 0;
  virtual std::string getCommManagerID() = 0;
  virtual bool isCallInProgress() = 0;
  virtual bool isVideoCallInProgress() = 0;
  virtual bool isCallerVideoCapable() = 0;
  virtual bool isChatCreated() = 0;
  virtual std::string getCurrentChatID() = 0;
  virtual TSkypeCall getCurrentCall() = 0;
  // Raises the call collection's error for an absent call.
  virtual void getCallExtendedResourceID(int32_t callID, TExtendedResourceID& resourceID) = 0;
  virtual IPtr<IManageRequestSteps> getRequestResultManager() = 0;
  // A nil manager raises.
  virtual void setRequestResultManager(const IPtr<IManageRequestSteps>& manager) = 0;
  virtual bool isSendDisabled() = 0;
  virtual void setSendDisabled(bool value) = 0;
  virtual bool hasCall(int32_t callID) = 0;
  virtual bool hasCallWithPartner(const std::string& handle) = 0;
  virtual std::string getConnectionStatus() = 0;
  virtual std::string getCurrentUserHandle() = 0;
  virtual std::string getUserStatus() = 0;
  // Always empty: nothing sets it.
  virtual IPtr<IInterface> getAuxInterface() = 0;
  virtual std::string getNewContactName() = 0;
  virtual void setNewContactName(const std::string& name) = 0;
  virtual bool isDefaultCallSetupEnabled() = 0;
  virtual void setDefaultCallSetupEnabled(bool value) = 0;
  // False (and nil) when none is stored.
  virtual bool getSkypeEnvironmentState(IPtr<IOperationState>& state) = 0;
  // Nil clears it.
  virtual void setSkypeEnvironmentState(const IPtr<IOperationState>& state) = 0;

  // --- incoming texts ---
  // One text of the Skype client through the transactions and the classlet gauntlet.
  virtual void processNewData(const std::string& text) = 0;
  // Raises: not implemented.
  virtual int32_t age() = 0;

  // --- sending ---
  // Queues "#<command ID> <command>" (or the command alone) for the send thread; the sent text
  // comes back in sentText. Raises off the GUI thread.
  virtual void SendSkypeCommand(const std::string& commandID, const std::string& command,
                                std::string& sentText) = 0;

  // --- commands: each builds its text, sends it and, where its replies matter, opens the
  // transaction that recognises them (the command set). Argument errors raise before anything
  // is queued. sentText receives the text sent ("#<command ID> " in front when one is given).
  // Calls.
  virtual void cmdCallSkypeUser(const std::string& partnerHandle, const std::string& commandID) = 0;
  virtual void cmdAnswerCall(int32_t callID, const std::string& commandID) = 0;
  virtual void cmdEndCall(const std::string& callerLabel, int32_t callID,
                          const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdGetCallPartnerHandle(int32_t callID, const std::string& commandID,
                                       std::string& sentText) = 0;
  virtual void cmdGetCallType(int32_t callID, const std::string& commandID,
                              std::string& sentText) = 0;
  virtual void cmdGetCallVideoStatus(int32_t callID, const std::string& commandID,
                                     std::string& sentText) = 0;
  virtual void getActiveCallsList(const std::string& commandID, std::string& sentText) = 0;
  virtual void startSendingVideo(int32_t callID, const std::string& commandID,
                                 std::string& sentText) = 0;
  virtual void stopSendingVideo(int32_t callID, const std::string& commandID,
                                std::string& sentText) = 0;
  // Port 0: the first free TCP port; the port is stored in the call object and sent from there.
  virtual void connectSkypeToPort_incomingaudio(int32_t callID, const std::string& commandID,
                                                int32_t port, std::string& sentText) = 0;
  virtual void connectSkypeToPort_outgoingaudio(int32_t callID, const std::string& commandID,
                                                int32_t port, std::string& sentText) = 0;
  virtual void playWaveFileToRemote(const std::string& filePath, int32_t callID,
                                    const std::string& commandID, std::string& sentText) = 0;
  virtual void setSkypeInputAudioToDefault(int32_t callID, const std::string& commandID,
                                           std::string& sentText) = 0;
  virtual void setSkypeOutputAudioToDefault(int32_t callID, const std::string& commandID,
                                            std::string& sentText) = 0;
  // Application-to-application streams.
  virtual void createSkypeApplication(const std::string& application, const std::string& commandID,
                                      std::string& sentText) = 0;
  virtual void getStreamsList(const std::string& application, const std::string& commandID,
                              std::string& sentText) = 0;
  virtual void connectToRemoteApplication(const std::string& application,
                                          const std::string& partnerHandle,
                                          const std::string& commandID, std::string& sentText) = 0;
  virtual void disconnectApplicationStream(const std::string& callerLabel,
                                           const TSkypeApplicationStreamIDRec& stream,
                                           const std::string& commandID, std::string& sentText) = 0;
  virtual void readApplicationStream(const TSkypeApplicationStreamIDRec& stream,
                                     const std::string& commandID, std::string& sentText) = 0;
  virtual void readMainApplicationStream() = 0;
  virtual void writeApplicationStream(const TSkypeApplicationStreamIDRec& stream,
                                      const std::string& data, const std::string& commandID,
                                      std::string& sentText) = 0;
  virtual void writeMainApplicationStream(const std::string& data, const std::string& commandID,
                                          std::string& sentText) = 0;
  virtual void sendDatagram(const TSkypeApplicationStreamIDRec& stream, const std::string& data,
                            const std::string& commandID, std::string& sentText) = 0;
  virtual void sendMainDatagram(const std::string& data, const std::string& commandID,
                                std::string& sentText) = 0;
  virtual void deleteSkypeApplication(const std::string& application, const std::string& commandID,
                                      std::string& sentText) = 0;
  // Users and contacts.
  virtual void isRemoteUserVideoCapable(const std::string& handle, const std::string& commandID,
                                        std::string& sentText) = 0;
  virtual void getAuthorizedContactsProfiles(const std::string& commandID,
                                             std::string& sentText) = 0;
  virtual void cmdSearchForUsers(const std::string& text, const std::string& commandID,
                                 std::string& sentText) = 0;
  virtual void cmdSearchUsersWaitingMyAuthorization(const std::string& commandID,
                                                    std::string& sentText) = 0;
  virtual void getUserPropertyValue(const std::string& handle, const std::string& property,
                                    const std::string& commandID, std::string& sentText) = 0;
  virtual void getUserIsAuthorized(const std::string& handle, const std::string& commandID,
                                   std::string& sentText) = 0;
  virtual void getUserOnlineStatus(const std::string& handle, const std::string& commandID,
                                   std::string& sentText) = 0;
  virtual void authorizeSkypeUser(const std::string& handle, const std::string& commandID,
                                  std::string& sentText) = 0;
  virtual void unauthorizeSkypeUser(const std::string& handle, const std::string& commandID,
                                    std::string& sentText) = 0;
  virtual void blockSkypeUser(const std::string& handle, const std::string& commandID,
                              std::string& sentText) = 0;
  virtual void unblockSkypeUser(const std::string& handle, const std::string& commandID,
                                std::string& sentText) = 0;
  virtual void removeSkypeUserFromContactList(const std::string& handle,
                                              const std::string& commandID,
                                              std::string& sentText) = 0;
  virtual void addSkypeUserToContactList(const std::string& handle,
                                         const std::string& authorizationMessage,
                                         const std::string& commandID, std::string& sentText) = 0;
  // Chats.
  virtual void createChat(const std::string& members, const std::string& commandID,
                          std::string& sentText) = 0;
  virtual void sendChatMessageToChat(const std::string& chatName, const std::string& text,
                                     const std::string& commandID, std::string& sentText) = 0;
  virtual void sendChatMessage(const std::string& userHandle, const std::string& text,
                               const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdSearchChatMessagesByAuthor(const std::string& author,
                                             const std::string& commandID,
                                             std::string& sentText) = 0;
  virtual void cmdGetChatMessageProperty(const std::string& chatMessageID,
                                         const std::string& property, const std::string& commandID,
                                         std::string& sentText) = 0;
  virtual void cmdGetChatMessageStatus(const std::string& chatMessageID,
                                       const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdGetChatMessageBody(const std::string& chatMessageID, const std::string& commandID,
                                     std::string& sentText) = 0;
  // Devices, the client's window and version.
  virtual void getAudioIn(const std::string& commandID, std::string& sentText) = 0;
  virtual void getAudioOut(const std::string& commandID, std::string& sentText) = 0;
  virtual void getVideoIn(const std::string& commandID, std::string& sentText) = 0;
  virtual void setVideoIn(const std::string& deviceName, const std::string& commandID,
                          std::string& sentText) = 0;
  // Without a current partner nothing is sent and sentText is "(no current call)".
  virtual void openInstantMessageWindow_default_caller(const std::string& commandID,
                                                       std::string& sentText) = 0;
  virtual void cmdGetSkypeVersion(const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_general(const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_privacy(const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_notifications(const std::string& commandID,
                                                std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_soundalerts(const std::string& commandID,
                                              std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_hotkeys(const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_connection(const std::string& commandID,
                                             std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_voicemail(const std::string& commandID,
                                            std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_callforward(const std::string& commandID,
                                              std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_video(const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdOpenOptionsPage_advanced(const std::string& commandID, std::string& sentText) = 0;
  virtual void cmdFocus(const std::string& commandID, std::string& sentText) = 0;

  virtual bool isInvalidWhatBugDetected() = 0;
  virtual void setInvalidWhatBugDetected(bool value) = 0;
  virtual bool isAnySkypeInstanceAccepted() = 0;
  virtual void setAnySkypeInstanceAccepted(bool value) = 0;

  // --- notifications, call, attach ---
  // Posts the event as 1182 to every subscriber; a nil event raises.
  virtual void notifySubscribers(const std::string& callerLabel,
                                 const IPtr<ISkypeEvent>& event) = 0;
  // Raises when the main stream is not ready (with the reason).
  virtual void getMainAP2APStreamID(TSkypeApplicationStreamIDRec& streamID) = 0;
  virtual void clearCurrentCall() = 0;
  // Broadcasts the discover message; false when an API window is known already, the wanted
  // instance is not running, or the broadcast failed.
  virtual bool initiateSkype(const std::string& callerLabel) = 0;
  // Forgets the Skype API window, so that the next initiateSkype broadcasts again.
  virtual void forgetSkypeAPIWindow() = 0;
  virtual bool broadcastToSkypeAPIWindowNumber() = 0;
  virtual bool hasSkypeAPIWindow() = 0;
  // Attach state 1, 6 or 7.
  virtual bool isSkypeAPIUnusable() = 0;
  virtual void getSkypeTemplateVariables(TDynamicNameValuePairArray& pairs) = 0;
  virtual void updateSkypeTemplateVariables() = 0;
  virtual bool isMainAP2APStreamReady(std::string& reason) = 0;
  virtual void postLogNormal(const std::string& text) = 0;
  virtual void postLogDiagnostic(const std::string& text) = 0;
  virtual void postLogError(const std::string& text) = 0;
  // The link's ping over the current call's main stream, written at once (no queue, no
  // transaction); raises when the main stream is not ready.
  virtual void sendPingRequest() = 0;
  virtual void sendPingResult() = 0;
  virtual int32_t getTagValue() = 0;
  virtual void setTagValue(int32_t value) = 0;
};

// --- the process-wide instance (GUI thread) ---
// Creates the comm manager; a second call raises.
void initializeGlobalSkypeCommManager(const IPtr<IManageRequestSteps>& requestStepManager);
// Raises without an instance.
IPtr<ISkypeCommManager> getGlobalSkypeCommManager();
bool isGlobalSkypeCommManagerAssigned();
// Shuts the instance down (notifyShutdown) and releases it; nothing without one.
void finalizeGlobalSkypeCommManager();

// "SKYPE API: ..." for an attach status.
std::string skypeAttachStatusToText(int32_t status);

// True when the event carries a Skype error (returned).
bool isSkypeErrorEvent(const IPtr<ISkypeEvent>& event, IPtr<ISKD_SkypeError>& error);
// True when it carries a Skype error with that error number.
bool isSkypeErrorNumber(const IPtr<ISkypeEvent>& event, int32_t number,
                        IPtr<ISKD_SkypeError>& error);
