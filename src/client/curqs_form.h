#pragma once
// TfrmCURQS ("Commonly Used Request Step Components"): the client's hidden form of commonly used
// request steps. The client's main hands it down as the global CURQS form once it made it (the
// form lets go of that reference at its shut-down); it carries the program's one mutex
// repository component (MutexRepositoryComponent1), which the thread-safe request-step components
// use; it hosts the thread-safe Skype query steps that the client's worker threads
// run, each step in use with a wrapsim_ wrapper that a worker calls like a plain function; and
// it carries the operator's test tabs of the cross-thread calls (a simulator calling another,
// a dummy thread, a test step whose callers wait for the phony results "Release The Dogs" sends,
// a worker calling a parallel execution machine whose tasks call their simulators, a worker
// calling a state machine, a Skype query from a worker thread). The test tabs' components
// exist with the form and do nothing until their buttons start them.
// A send ends when Skype answered it, with Skype's refusal as its failure; Skype's refusal of
// any step's command fails that step at once.
//
// Threads: the wrapsim_ methods run on a procedural-call simulator's worker thread only and touch
// nothing but the parameter record they make; everything else (the handlers, the Skype
// commands, the machines, the controls) runs on the GUI thread; a worker's log line reaches its
// tab posted. A wrapper never runs on the GUI thread (the
// thread-safe component refuses it) and blocks its worker until the step has ended.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crossthread/curqs_form_interface.h"
#include "crossthread/mutex_repository_component.h"
#include "crossthread/parallel_execution_machine.h"
#include "crossthread/pem_task.h"
#include "crossthread/procedural_call_simulator.h"
#include "crossthread/subscriber_list.h"
#include "crossthread/thread_safe_request_step_component.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/text_splitting.h"
#include "requests/dummy_thread.h"
#include "requests/request_result_manager.h"
#include "requests/vsi_state_machine.h"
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
// What the test tabs' workers give their calls.
inline constexpr int32_t CURQS_PROCSIM_TEST_TIMEOUT_SECONDS = 20;
inline constexpr int32_t CURQS_PEM_TEST_TIMEOUT_SECONDS = 6;
inline constexpr int32_t CURQS_PEM_TEST_TASK_TIMEOUT_SECONDS = 5;
inline constexpr int32_t CURQS_STATE_MACHINE_TEST_TIMEOUT_SECONDS = 60;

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
  // Sends a worker's data buffer through its proxy link on the main thread (no wrapper).
  TThreadSafeRequestStepComponent* thdsafeProxyLink2Sender = nullptr;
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
  // "Test ProcSim calling ProcSim": made by its click, one run per click.
  TButton* btnTestProcSim = nullptr;
  TProceduralCallSimulator* procsimTestCallableProcSim_caller = nullptr;
  TProceduralCallSimulator* procSimTestCallableProcSim_callee = nullptr;
  // "TEST (anything)": a dummy thread per click (the one before is waited for and freed).
  TButton* btnTestAnything = nullptr;
  TDummyThread* dummyThread = nullptr;

  // "test PEM": the caller made by its click, one run per click; the machine, its two tasks and
  // their callee simulators made with the form (a callee starts when its task calls it).
  TTabSheet* tabTestPEM = nullptr;
  TButton* btnTestPEM = nullptr;
  TMemo* memoPEMLog = nullptr;
  TVSI_ParallelExecutionMachine* pemTest = nullptr;
  TVSI_PEM_Task* pemtaskTest1 = nullptr;
  TVSI_PEM_Task* pemtaskTest2 = nullptr;
  TProceduralCallSimulator* procsimPEMTest_caller = nullptr;
  TProceduralCallSimulator* procsimPEMTest_callee1 = nullptr;
  TProceduralCallSimulator* procsimPEMTest_callee2 = nullptr;

  // "Test State Machine": the caller made by its click; the machine and its two steps made with
  // the form (it needs the program's thread-safe component maker installed before).
  TTabSheet* tabTestStateMachine = nullptr;
  TButton* btnTestStateMachine = nullptr;
  TMemo* memoStateMachineLog = nullptr;
  TVSI_StateMachine* statemTest = nullptr;
  TVSI_StateMachineStep* stepReceive_statemTest = nullptr;
  TVSI_StateMachineStep* stepGreet_statemTest = nullptr;
  TProceduralCallSimulator* procSimCallStateMachine = nullptr;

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
  // "PROXY_LINK2_INTERFACE" (an IProxyLink2Sender) sends "DATA_BUFFER" (an IDataBufferHolder).
  void thdsafeProxyLink2Sendervsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeRQS_testvsi_OnExecuteStep_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                   const IPtr<IPostMessageUserData>& intf);
  void thdsafeRQS_testvsi_OnProcessResults_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                      const IPtr<IPostMessageUserData>& result,
                                                      bool& finished);
  void thdsafeRQS_testvsi_OnFinalize_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                bool failureNotification);

  // --- test tabs (GUI thread) ---
  void btnTestSkypeCallClick(TObject* Sender);
  // The caller's worker calls the callee with "pass_me"; the callee answers "pass_back" and the
  // return value true; the caller writes both to the debug output.
  void btnTestProcSimClick(TObject* Sender);
  // The caller's worker: the callee called with "<caller> is calling." and 20 seconds; its
  // "pass_back" and return value.
  std::pair<std::string, std::string> wrapsim_callProcSim(TProceduralCallSimulator* simulator,
                                                          TProceduralCallSimulator* callee);
  // Starts a dummy thread, which makes and drops one parameter record.
  void btnTestAnythingClick(TObject* Sender);
  // The caller's worker calls the machine; each task calls its callee, which greets in
  // "pass_back"; the caller logs "pass_back" and the return value on the PEM tab.
  void btnTestPEMClick(TObject* Sender);
  // The caller's worker: the machine called with "<form name> is CALLING." and 6 seconds; its
  // "pass_back" and return value.
  std::pair<std::string, std::string> wrapsim_callPEMTest(TProceduralCallSimulator* simulator);
  // The caller's worker calls the machine; its two steps answer in "pass_back", which the caller
  // logs on the state machine tab.
  void btnTestStateMachineClick(TObject* Sender);
  // With no subscribers shows "There are no subscribers."; otherwise sends each subscribed step
  // a result named "Phony result.".
  void btnReleaseTheDogsClick(TObject* Sender);
  // The Skype test tab's user (the setting; empty when unset).
  std::string testSkypeUserName() const;

 protected:
  // A global CURQS form that is already set raises (the form is then never handed down).
  void FormCreate(TObject* Sender);
  void startUpForm() override;
  void closeForm(bool wasStarted) override;
  void DoDestroy() override;
  // Message 1042: a posted log line for the ProcSim log.
  void WMFocusLogLine(TMessage& message);
  // Message 1043: a line of a test tab's worker for that tab's log.
  void WMTestTabLogLine(TMessage& message);

 private:
  TThreadSafeRequestStepComponent* newStep(const char* name, const char* description,
                                           int32_t timeOutSeconds);
  // A parameter record for the simulator's call, reporting to this form's result manager.
  IPtr<ISimulateAProceduralCallParms> newParms(TProceduralCallSimulator* simulator);
  void makeTestTabs();
  void makePEMTest();
  void makeStateMachineTest();
  // A simulator of the test tabs, loaded; a called one serves its callers.
  TProceduralCallSimulator* newTestSimulator(const char* name, bool called,
                                             TProceduralCallSimulator_ThreadExecuteProc work);
  // Stops a test simulator, forgets its entries and its mutex and frees it (nothing when nil).
  void retireTestSimulator(TProceduralCallSimulator*& simulator);
  // A click's caller: the one of the click before retired, a new one whose worker runs call once
  // and logs the lines it gives (or what it raised) in memo.
  void startTestCaller(TProceduralCallSimulator*& caller, const char* name, TMemo* memo,
                       std::function<std::vector<std::string>(TProceduralCallSimulator*)> call);
  // Waits for the dummy thread of the click before and frees it.
  void endDummyThread();
  // The request step manager the wrappers' records report to; nil before the form started and
  // without the global Skype one.
  IPtr<IManageRequestSteps> currentRequestStepManager() const;
  void clearGlobalReference();

  std::unique_ptr<TSubscriberList> subscribers_;
  std::atomic<TframeRequestResultManager*> resultManager_{nullptr};  // read by workers
};
