#pragma once
// TfrmCURQS ("Commonly Used Request Step Components"): the client's hidden form of commonly used
// request steps. It becomes the global CURQS form when it is created and carries the program's
// one mutex repository component (MutexRepositoryComponent1), which the thread-safe request-step
// components use; it hosts the thread-safe Skype query steps that the client's worker threads
// run, each step in use with a wrapsim_ wrapper that a worker calls like a plain function; and
// it carries the operator's test tabs of the cross-thread calls (a Skype query from a worker
// thread; a test step whose callers wait for the phony results "Release The Dogs" sends).
// A send ends when Skype answered it, with Skype's refusal as its failure; Skype's refusal of
// any step's command fails that step at once.
//
// Threads: the wrapsim_ methods run on a procedural-call simulator's worker thread only and touch
// nothing but the parameter record they make; everything else (the handlers, the Skype
// commands, the controls) runs on the GUI thread. A wrapper never runs on the GUI thread (the
// thread-safe component refuses it) and blocks its worker until the step has ended.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "crossthread/curqs_form_interface.h"
#include "crossthread/mutex_repository_component.h"
#include "crossthread/procedural_call_simulator.h"
#include "crossthread/subscriber_list.h"
#include "crossthread/thread_safe_request_step_component.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/text_splitting.h"
#include "requests/request_result_manager.h"
#include "shellkit/shell_form.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

// The lock time-out of the parameter records the wrappers make.
inline constexpr int32_t CURQS_PARMS_LOCK_TIMEOUT_MS = 3000;
// What the chats and chat-message property steps wait for Skype's answer when their caller gives
// no time-out (the steps no wrapper runs have none: their callers give theirs).
inline constexpr int32_t CURQS_SKYPE_STEP_TIMEOUT_SECONDS = 5;
// The time-out a send always runs with, whatever its caller gives.
inline constexpr int32_t CURQS_SEND_CHAT_TIMEOUT_SECONDS = 30;
// The Skype test tab's user: the setting "Test Skype User Name" of the ini section named after
// the form.
inline constexpr const char* CURQS_TEST_SKYPE_USER_KEY = "Test Skype User Name";

class TfrmCURQS : public TShellForm, public virtual ICURQSForm {
 public:
  RTL_CLASS_NAME(TfrmCURQS, TShellForm)
  explicit TfrmCURQS(TComponent* AOwner);
  ~TfrmCURQS() override;

  TMutexRepositoryComponent* MutexRepositoryComponent1 = nullptr;
  // The request result manager the wrappers' records and the test step report to; made at the
  // form's start-up (before it, the records report to the global Skype request step manager).
  TframeRequestResultManager* frameRequestResultManager1 = nullptr;

  // The thread-safe steps (no keep-alive for regular runs).
  TThreadSafeRequestStepComponent* thdsafeSkypeGetChatsForUser = nullptr;
  TThreadSafeRequestStepComponent* thdsafeGetChatMessagePropVal = nullptr;
  TThreadSafeRequestStepComponent* thdsafeSendSkypeChatMessage = nullptr;
  TThreadSafeRequestStepComponent* thdsafeGetPendingAuthReqs = nullptr;
  TThreadSafeRequestStepComponent* thdsafeGetUserObjectPropVal = nullptr;
  TThreadSafeRequestStepComponent* thdsafeRQS_test = nullptr;

  // The test tabs.
  TPageControl* pagMain = nullptr;
  TTabSheet* tabTestProcSim = nullptr;
  TTabSheet* tabSkypeTest = nullptr;
  TMemo* memoProcSimLog = nullptr;
  TMemo* memoSkypeTestLog = nullptr;
  TButton* btnTestSkypeCall = nullptr;
  TPanel* pnlBottom = nullptr;
  TButton* btnReleaseTheDogs = nullptr;
  // Made by the first click of "Test Skype Call".
  TProceduralCallSimulator* procsimSkypeTestGetChatsForUser = nullptr;

  // The request IDs the test step subscribed.
  TSubscriberList& subscribers() { return *subscribers_; }

  // Nothing while the application is terminating; a blank name or an empty extended resource ID
  // raises; otherwise the repository forgets the mutex of that resource ID.
  void cleanUpProceduralCallSimulator(const std::string& componentName,
                                      const TExtendedResourceID& extendedResourceID) override;

  // --- wrappers (worker threads); each raises the step's failure or time-out ---
  // The IDs of the chat messages the user wrote.
  TDynamicStringArray wrapsim_SkypeGetChatsForUser(TProceduralCallSimulator* simulator,
                                                   const std::string& userName,
                                                   int32_t timeOutSeconds);
  // Chat message ID and property name trimmed; blank ones raise before any step runs.
  std::string wrapsim_doGetChatMessageProperty(TProceduralCallSimulator* simulator,
                                               const std::string& chatMessageID,
                                               const std::string& propertyName,
                                               int32_t timeOutSeconds);
  std::string wrapsim_getChatMessageBody(TProceduralCallSimulator* simulator,
                                         const std::string& chatMessageID, int32_t timeOutSeconds);
  std::string wrapsim_getChatMessageAuthor(TProceduralCallSimulator* simulator,
                                           const std::string& chatMessageID,
                                           int32_t timeOutSeconds);
  std::string wrapsim_getChatMessageStatus(TProceduralCallSimulator* simulator,
                                           const std::string& chatMessageID,
                                           int32_t timeOutSeconds);
  // Returns when Skype took the message; raises Skype's refusal. Empty name or body raises
  // first; the step always waits CURQS_SEND_CHAT_TIMEOUT_SECONDS.
  void wrapsim_SkypeSendChatMessage(TProceduralCallSimulator* simulator,
                                    const std::string& userName, const std::string& body,
                                    int32_t timeOutSeconds);

  // --- handlers (GUI thread) ---
  void thdsafeSkypeGetChatsForUservsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeSkypeGetChatsForUservsi_OnProcessSkypeResults_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event,
      bool& finished);
  void thdsafeGetChatMessagePropValvsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeGetChatMessagePropValvsi_OnProcessSkypeResults_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event,
      bool& finished);
  void thdsafeSendSkypeChatMessagevsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeSendSkypeChatMessagevsi_OnProcessSkypeResults_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event,
      bool& finished);
  void thdsafeGetPendingAuthReqsvsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeGetPendingAuthReqsvsi_OnProcessSkypeResults_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event,
      bool& finished);
  void thdsafeGetUserObjectPropValvsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeGetUserObjectPropValvsi_OnProcessSkypeResults_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event,
      bool& finished);
  void thdsafeRQS_testvsi_OnExecuteStep_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                   const IPtr<IPostMessageUserData>& intf);
  void thdsafeRQS_testvsi_OnProcessResults_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                      const IPtr<IPostMessageUserData>& result,
                                                      bool& finished);
  void thdsafeRQS_testvsi_OnFinalize_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                bool failureNotification);

  // --- test tabs (GUI thread) ---
  void btnTestSkypeCallClick(TObject* Sender);
  // With no subscribers shows "There are no subscribers."; otherwise sends each subscribed step
  // a result named "Phony result.".
  void btnReleaseTheDogsClick(TObject* Sender);
  // The Skype test tab's user (the setting; empty when unset).
  std::string testSkypeUserName() const;

 protected:
  // A global CURQS form that is already set raises.
  void FormCreate(TObject* Sender);
  void startUpForm() override;
  void closeForm(bool wasStarted) override;
  void DoDestroy() override;
  // Message 1042: a posted log line for the ProcSim log.
  void WMFocusLogLine(TMessage& message);
  void WMSkypeTestLogLine(TMessage& message);

 private:
  TThreadSafeRequestStepComponent* newStep(const char* name, const char* description,
                                           int32_t timeOutSeconds);
  // A parameter record for the simulator's call, reporting to this form's result manager.
  IPtr<ISimulateAProceduralCallParms> newParms(TProceduralCallSimulator* simulator);
  void makeTestTabs();
  void clearGlobalReference();

  std::unique_ptr<TSubscriberList> subscribers_;
  std::atomic<TframeRequestResultManager*> resultManager_{nullptr};  // read by workers
};
