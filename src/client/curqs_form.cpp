/*
 * Runs requests from worker threads as steps on the GUI thread and hands their results back. A
 * wrapsim_ method, called on a worker, fills a parameter record and executes a step component. For
 * a Skype step, the execute handler reads that record and sends one command under a fresh command
 * ID; the results handler picks the event with that ID, stores the return value in the same record
 * and sets finished, and the wrapper then reads it. startUpForm must run before the form's own
 * result manager is available to the workers. The test tabs exercise simulators, a parallel
 * execution machine and a state machine in a similar way.
 */
#include "client/curqs_form.h"

#include "crossthread/rqs2_parallel_execution_machine.h"
#include "crossthread/state_machine_thread_safe_component.h"
#include "crossthread/thread_safe_step_handling.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "plat/debug_output.h"
#include "requests/finished_procedural_call.h"
#include "requests/global_skype_rrm.h"
#include "requests/machine_building.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/request_step_constants.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_vocabulary.h"
#include "transport/proxy_link_sender.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"

namespace {

// Passed to addToMemoLog with each line, so the memos of the test tabs share one limit.
constexpr int kTestLogLines = 200;

// Fetches the parameter record that travels with a step. It raises instead of returning null, so
// the handlers can use the result without a check of their own. The caller argument is the
// handler's name and only serves the message.
IPtr<ISimulateAProceduralCallParms> parmsOf(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                            const char* caller) {
  IPtr<ISimulateAProceduralCallParms> parms;
  step->getProceduralCallParms(parms);
  if (!parms)
    throw Exception(std::string("(TfrmCURQS.") + caller +
                    ") The procedural call parameters are unassigned.");
  return parms;
}

// Reads an input as text without raising for a name that was never set: presence is asked first,
// and an absent input leaves value unassigned, which VarToStr turns into empty text. A missing
// input and an empty one therefore look alike to the caller.
std::string inputText(const IPtr<ISimulateAProceduralCallParms>& parms, const char* name) {
  Variant value;
  if (parms->isNVP2InputPresent(name)) parms->getNVP2Input(name, value);
  return VarToStr(value);
}

// Works like inputText, for the return value. The wrappers call it after the step or call has come
// back, because the answer is put in the record while they wait.
std::string returnText(const IPtr<ISimulateAProceduralCallParms>& parms) {
  Variant value;
  if (parms->hasNVP2ReturnValue()) parms->getNVP2ReturnValue(value);
  return VarToStr(value);
}

// The named interface input; nil when it was never set (the collection raises for that).
IPtr<IInterface> interfaceInputOrNil(const IPtr<ISimulateAProceduralCallParms>& parms,
                                     const char* name) {
  IPtr<IInterface> intf;
  try {
    // Whatever Exception the lookup raises is read as "not set", so the caller can report the
    // missing pointer in its own words and under its own handler name.
    parms->getInterfaceInput(name, intf);
  } catch (const Exception&) {
    return nullptr;
  }
  return intf;
}

// "(TfrmCURQS.<handler>) <text>".
Exception stepError(const char* handler, const std::string& text) {
  // Only builds the exception. The callers write the throw themselves, which keeps the end of the
  // path visible where it happens.
  return Exception(std::string("(TfrmCURQS.") + handler + ") " + text);
}

// The named input as text (trimmed when asked); empty raises stepError(handler, text).
std::string requiredInput(const IPtr<ISimulateAProceduralCallParms>& parms, const char* name,
                          const char* handler, const std::string& text, bool trim = false) {
  // The emptiness test comes after the optional trim, so the flag decides what counts as missing:
  // two spaces pass with trim false, but become empty and raise with trim true. The value returned
  // is the trimmed one in that case.
  std::string value = inputText(parms, name);
  if (trim) value = Trim(value);
  if (value.empty()) throw stepError(handler, text);
  return value;
}

// An answer about another object than the one asked about raises.
void requireAskedFor(const char* handler, const char* what, const std::string& found,
                     const std::string& expected) {
  // The comparison is exact, including case and blanks. An answer for ID 12 when 13 was asked
  // raises, and inside onOwnAnswer that fails the step instead of storing another object's value.
  if (found != expected)
    throw stepError(handler, std::string("The ") + what + " found(" + found +
                                 " does not match the one we expected: " + expected);
}

// Packs a list into a Variant, the form in which a step's return value is stored. The bounds run
// from 0 to size - 1: three items give 0..2, and an empty list gives 0..-1, an array without
// elements that fromVariantArray reads back as an empty list.
Variant toVariantArray(const TDynamicStringArray& items) {
  Variant array = VarArrayCreate(0, int(items.size()) - 1, varVariant);
  for (size_t i = 0; i < items.size(); ++i) VarArrayPut(array, Variant(items[i]), int(i));
  return array;
}

TDynamicStringArray fromVariantArray(const Variant& array) {
  TDynamicStringArray items;
  // Anything but a one-dimensional array yields an empty list, including the unassigned Variant
  // left by a call that stored no return value. The loop below asks the array for its bounds, so
  // it does not depend on a start at 0.
  if (VarArrayDimCount(array) != 1) return items;
  for (int i = VarArrayLowBound(array, 1); i <= VarArrayHighBound(array, 1); ++i)
    items.push_back(VarToStr(VarArrayGet(array, i)));
  return items;
}

// A line for one of the test tabs' logs, posted by a worker to the form's window; the memo is
// touched on the GUI thread only.
class TCURQSTestTabLogLine : public TPostMessageUserData {
 public:
  RTL_CLASS_NAME(TCURQSTestTabLogLine, TPostMessageUserData)
  TCURQSTestTabLogLine(TMemo* memo, const std::string& line)
      : TPostMessageUserData(line), memo_(memo) {}
  TMemo* memo() const { return memo_; }

 private:
  // The line does not own the memo. A worker merely carries this pointer; WMTestTabLogLine follows
  // it on the GUI thread.
  TMemo* const memo_;
};

void postCURQSTestTabLogLine(HWND window, TMemo* memo, const std::string& line) {
  // The object travels with the message, and WMTestTabLogLine takes it back with takePostedObject
  // under the same message number. Both ends must keep to that number. Posting does not wait for
  // the GUI thread to handle the line.
  PostMessageWithUserDataIntf(window, WM_CURQS_SKYPE_TEST_LOG_LINE, POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TCURQSTestTabLogLine(memo, line)));
}

// The output "pass_back" as text ("" when it was never set).
std::string curqsPassBack(const IPtr<ISimulateAProceduralCallParms>& parms) {
  Variant value;
  if (parms->isNVP2OutputPresent(PARM_PASS_BACK)) parms->getNVP2Output(PARM_PASS_BACK, value);
  return VarToStr(value);
}

// Runs a handler's work; an exception it raises fails the step with its message, so the waiting
// worker wakes with it at once.
template <typename Work>
void failOnException(const IPtr<IRQS2_ThreadSafeRequestStep>& step, Work work) {
  // Catches Exception and its descendants; anything else thrown passes through. The catch block
  // ends normally, so a handler that has code after this call would go on running even though its
  // step has failed.
  try {
    work();
  } catch (const Exception& E) {
    failThreadSafeCall(step, IPtr<IErrorObject>(new TErrorObject(E.Message, GENERAL_ERROR, false,
                                                                 true, E.ClassName(), nullptr)));
  }
}

// The execute half of every Skype step: a fresh command ID, kept as the step's Skype command
// ID, under which send sends the one command.
template <typename Send>
void sendUnderNewCommandID(const IPtr<ISimulateAProceduralCallParms>& parms, Send send) {
  // The ID goes into the record before the command goes out, because onOwnAnswer recognises the
  // answer by comparing it with the stored one. In the reverse order there would be a moment in
  // which an answer could not be matched.
  const std::string commandID = createGUID();
  parms->setSkypeCommandID(commandID);
  IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  if (!manager)
    throw Exception(
        "(TfrmCURQS.sendUnderNewCommandID) The global Skype comm manager is unassigned.");
  // The manager's calls want a place for the sent text. It is dropped here, as the command ID is
  // all that the matching of the answer needs.
  std::string sentText;
  send(*manager, commandID, sentText);
}

// The results half of every Skype step: only events that answer the step's command go to
// answer; Skype's refusal of that command fails the step with Skype's error text.
template <typename Answer>
void onOwnAnswer(const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event,
                 const char* handler, bool& finished, Answer answer) {
  failOnException(step, [&] {
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step, handler);
    std::string commandID;
    parms->getSkypeCommandID(commandID);
    // Checked before the comparison below, since an event with a blank command ID would otherwise
    // equal a blank stored one and pass for the answer.
    if (Trim(commandID).empty()) throw stepError(handler, "The current Skype command ID is blank.");
    IPtr<ISkypeData> data = event ? event->getSkypeData() : IPtr<ISkypeData>();
    // An event without data, or with another command's ID, is simply passed over. With ID A
    // stored, an event for B returns here, and the step goes on waiting for A.
    if (!data || data->getCommandID() != commandID) return;
    IPtr<ISKD_SkypeError> error;
    // The refusal is thrown, not returned, so that the surrounding failOnException turns it into
    // the step's failure. This check sits before answer, which therefore never sees an error
    // object.
    if (Supports<ISKD_SkypeError>(data.get(), error)) throw Exception(error->getErrorText());
    // The one place that writes finished: after a foreign event or an exception it keeps the value
    // the caller gave it. When answer returns false the step stays open, and a later event with
    // the same command ID is tried again.
    finished = answer(parms);
  });
}

}  // namespace

TfrmCURQS::TfrmCURQS(TComponent* AOwner) : TShellForm(AOwner) {
  restorePositionAtStartUp_ = true;
  SetName("frmCURQS");
  SetCaption("Commonly Used Request Step Components");
  // Holds the request IDs that the test step's execute handler adds and that
  // btnReleaseTheDogsClick later answers.
  subscribers_ = std::make_unique<TSubscriberList>();
  MutexRepositoryComponent1 = new TMutexRepositoryComponent(this);
  MutexRepositoryComponent1->SetName("MutexRepositoryComponent1");

  // The Skype steps below are wired in pairs. The execute handler sends the command, and the
  // results handler looks at incoming events and reports through its bool reference when the right
  // one has come; the lambda must take that flag by reference for the report to reach the
  // component.
  thdsafeSkypeGetChatsForUser =
      newStep("thdsafeSkypeGetChatsForUser", "Get chat messages for a specified Skype user name",
              CURQS_SKYPE_STEP_TIMEOUT_SECONDS);
  thdsafeSkypeGetChatsForUser->vsi_OnExecuteStep_threadsafe = [this](const auto& s, const auto& i) {
    thdsafeSkypeGetChatsForUservsi_OnExecuteStep_threadsafe(s, i);
  };
  thdsafeSkypeGetChatsForUser->vsi_OnProcessSkypeResults_threadsafe =
      [this](const auto& s, const auto& e, bool& f) {
        thdsafeSkypeGetChatsForUservsi_OnProcessSkypeResults_threadsafe(s, e, f);
      };

  thdsafeGetChatMessagePropVal = newStep("thdsafeGetChatMessagePropVal",
                                         "Gets a specific property value for a chat message object",
                                         CURQS_SKYPE_STEP_TIMEOUT_SECONDS);
  thdsafeGetChatMessagePropVal->vsi_OnExecuteStep_threadsafe = [this](const auto& s,
                                                                      const auto& i) {
    thdsafeGetChatMessagePropValvsi_OnExecuteStep_threadsafe(s, i);
  };
  thdsafeGetChatMessagePropVal->vsi_OnProcessSkypeResults_threadsafe =
      [this](const auto& s, const auto& e, bool& f) {
        thdsafeGetChatMessagePropValvsi_OnProcessSkypeResults_threadsafe(s, e, f);
      };

  // A Skype step too, so it needs both handlers: sending the message is not its end, the event
  // that answers the command is.
  thdsafeSendSkypeChatMessage =
      newStep("thdsafeSendSkypeChatMessage", "Send a chat message to a specific user", 0);
  thdsafeSendSkypeChatMessage->vsi_OnExecuteStep_threadsafe = [this](const auto& s, const auto& i) {
    thdsafeSendSkypeChatMessagevsi_OnExecuteStep_threadsafe(s, i);
  };
  thdsafeSendSkypeChatMessage->vsi_OnProcessSkypeResults_threadsafe =
      [this](const auto& s, const auto& e, bool& f) {
        thdsafeSendSkypeChatMessagevsi_OnProcessSkypeResults_threadsafe(s, e, f);
      };

  thdsafeGetPendingAuthReqs = newStep("thdsafeGetPendingAuthReqs",
                                      "Gets the list of users that requested authorization", 0);
  thdsafeGetPendingAuthReqs->vsi_OnExecuteStep_threadsafe = [this](const auto& s, const auto& i) {
    thdsafeGetPendingAuthReqsvsi_OnExecuteStep_threadsafe(s, i);
  };
  thdsafeGetPendingAuthReqs->vsi_OnProcessSkypeResults_threadsafe = [this](const auto& s,
                                                                           const auto& e, bool& f) {
    thdsafeGetPendingAuthReqsvsi_OnProcessSkypeResults_threadsafe(s, e, f);
  };

  thdsafeGetUserObjectPropVal =
      newStep("thdsafeGetUserObjectPropVal",
              "Gets a property value belonging to a user object property", 0);
  thdsafeGetUserObjectPropVal->vsi_OnExecuteStep_threadsafe = [this](const auto& s, const auto& i) {
    thdsafeGetUserObjectPropValvsi_OnExecuteStep_threadsafe(s, i);
  };
  thdsafeGetUserObjectPropVal->vsi_OnProcessSkypeResults_threadsafe =
      [this](const auto& s, const auto& e, bool& f) {
        thdsafeGetUserObjectPropValvsi_OnProcessSkypeResults_threadsafe(s, e, f);
      };

  // Gets an execute handler but no results handler: its work is a single send call, with no event
  // to wait for afterwards.
  thdsafeProxyLink2Sender = newStep(
      "thdsafeProxyLink2Sender",
      "ProcSims call this component to make IProxy2Link2Sender calls on the main thread", 0);
  thdsafeProxyLink2Sender->vsi_OnExecuteStep_threadsafe = [this](const auto& s, const auto& i) {
    thdsafeProxyLink2Sendervsi_OnExecuteStep_threadsafe(s, i);
  };

  // Uses the general results handler, not the Skype one, because its results are posted by hand
  // with the Release The Dogs button. It is also the one step here with a finalize handler, which
  // logs how the step ended.
  thdsafeRQS_test =
      newStep("thdsafeRQS_test", "Thread safe request step component for testing purposes", 0);
  thdsafeRQS_test->vsi_OnExecuteStep_threadsafe = [this](const auto& s, const auto& i) {
    thdsafeRQS_testvsi_OnExecuteStep_threadsafe(s, i);
  };
  thdsafeRQS_test->vsi_OnProcessResults_threadsafe = [this](const auto& s, const auto& r, bool& f) {
    thdsafeRQS_testvsi_OnProcessResults_threadsafe(s, r, f);
  };
  thdsafeRQS_test->vsi_OnFinalize_threadsafe = [this](const auto& s, bool failed) {
    thdsafeRQS_testvsi_OnFinalize_threadsafe(s, failed);
  };

  // Creates the memos that the machines' handlers write to, so it comes before the two machine
  // set-ups.
  makeTestTabs();
  makePEMTest();
  makeStateMachineTest();
  // Both messages bring log lines from elsewhere to the GUI thread, where the memos may be
  // touched. Without these registrations the posted lines would not reach the handlers that take
  // them over.
  SetMessageHandler(WM_RRM_FOCUS_LOG_LINE, &TfrmCURQS::WMFocusLogLine);
  SetMessageHandler(WM_CURQS_SKYPE_TEST_LOG_LINE, &TfrmCURQS::WMTestTabLogLine);
  OnCreate = EventOf(this, &TfrmCURQS::FormCreate);
}

// Covers a form that is destroyed without having been closed. After a normal close this is the
// second call for the same form.
TfrmCURQS::~TfrmCURQS() { clearGlobalReference(); }

// Creates a step component owned by the form, which therefore frees it. The event handlers are
// left unset; the constructor attaches them straight after, and they may capture the form because
// the form outlives the components it owns.
TThreadSafeRequestStepComponent* TfrmCURQS::newStep(const char* name, const char* description,
                                                    int32_t timeOutSeconds) {
  auto* component = new TThreadSafeRequestStepComponent(this);
  component->SetName(name);
  component->vsi_Description = description;
  component->vsi_TimeOutSeconds = timeOutSeconds;
  component->vsi_KeepAliveForExecuteRegular = false;
  return component;
}

void TfrmCURQS::makeTestTabs() {
  pnlBottom = addControl<TPanel>(this, "pnlBottom");
  pnlBottom->SetAlign(alBottom);
  btnReleaseTheDogs = addControl<TButton>(pnlBottom, "btnReleaseTheDogs");
  btnReleaseTheDogs->SetCaption("Release The Dogs");
  btnReleaseTheDogs->OnClick = [this](TObject* s) { btnReleaseTheDogsClick(s); };

  // Takes the client area, that is, what the bottom panel leaves free.
  pagMain = addControl<TPageControl>(this, "pagMain");
  pagMain->SetAlign(alClient);
  // A test tab: its buttons on top, in order, its log below them.
  auto tab = [this](const char* name, const char* caption) {
    auto* sheet = addControl<TTabSheet>(pagMain, name);
    sheet->SetPageControl(pagMain);
    sheet->SetCaption(caption);
    return sheet;
  };
  auto button = [this](TTabSheet* sheet, const char* name, const char* caption,
                       TNotifyEvent click) {
    auto* made = addControl<TButton>(sheet, name);
    made->SetCaption(caption);
    made->SetAlign(alTop);
    // The handler is passed by value and moved into the button. The lambdas given below hold a
    // plain pointer to the form, so a button must not outlive it.
    made->OnClick = std::move(click);
    return made;
  };
  auto log = [this](TTabSheet* sheet, const char* name) {
    auto* memo = addControl<TMemo>(sheet, name);
    memo->SetAlign(alClient);
    return memo;
  };
  tabTestProcSim = tab("tabTestProcSim", "Test ProcSim");
  btnTestProcSim = button(tabTestProcSim, "btnTestProcSim", "Test ProcSim calling ProcSim",
                          [this](TObject* s) { btnTestProcSimClick(s); });
  btnTestAnything = button(tabTestProcSim, "btnTestAnything", "TEST (anything)",
                           [this](TObject* s) { btnTestAnythingClick(s); });
  memoProcSimLog = log(tabTestProcSim, "memoProcSimLog");

  tabTestPEM = tab("tabTestPEM", "test PEM");
  btnTestPEM = button(tabTestPEM, "btnTestPEM", "Test PEM call from ProcSim",
                      [this](TObject* s) { btnTestPEMClick(s); });
  memoPEMLog = log(tabTestPEM, "memoPEMLog");

  tabTestStateMachine = tab("tabTestStateMachine", "Test State Machine");
  btnTestStateMachine =
      button(tabTestStateMachine, "btnTestStateMachine", "Test Callable State Machine",
             [this](TObject* s) { btnTestStateMachineClick(s); });
  memoStateMachineLog = log(tabTestStateMachine, "memoStateMachineLog");

  tabSkypeTest = tab("tabSkypeTest", "Skype");
  btnTestSkypeCall = button(tabSkypeTest, "btnTestSkypeCall", "Test Skype Call",
                            [this](TObject* s) { btnTestSkypeCallClick(s); });
  memoSkypeTestLog = log(tabSkypeTest, "memoSkypeTestLog");
}

void TfrmCURQS::FormCreate(TObject*) {
  // Allows a single global form at a time. It only checks and does not register this form, so a
  // second one is refused while the first is still registered.
  if (getGlobalCURQSForm())
    throw Exception("(TfrmCURQS.FormCreate) The global CURQS form has already been assigned.");
}

// Called from both closeForm and the destructor, so it can run twice for one form. It passes the
// form itself, to say whose registration is to be dropped.
void TfrmCURQS::clearGlobalReference() { forgetGlobalCURQSForm(this); }

void TfrmCURQS::startUpForm() {
  OutputDebugString("ENTERING WMStartup for: " + Name());
  // Made here, not with the form: a result manager needs the Skype link's services, which the
  // program registers once its comm manager exists.
  if (!frameRequestResultManager1) {
    frameRequestResultManager1 = new TframeRequestResultManager(this, "frameRequestResultManager1");
    frameRequestResultManager1->SetParent(this);
    frameRequestResultManager1->SetAlign(alRight);
    // Stored last, once the frame has its parent and place. From here on
    // currentRequestStepManager, which runs on workers as well, returns this manager instead of
    // the global Skype one. The null test above keeps a second start-up from making another frame.
    resultManager_.store(frameRequestResultManager1);
  }
  memoProcSimLog->Lines()->Clear();
  memoPEMLog->Lines()->Clear();
  memoSkypeTestLog->Lines()->Clear();
  OutputDebugString("EXITING WMStartup for: " + Name());
}

void TfrmCURQS::closeForm(bool) { clearGlobalReference(); }

// Shuts down in a fixed order: step components first, then the test simulators, the two machines,
// the dummy thread and at last the base class, while the objects used here still exist. The state
// machine's step is found by name, the machine's name plus "_tsreqstep", so "statemTest" leads to
// "statemTest_tsreqstep"; a component that is absent or of another class gives null.
void TfrmCURQS::DoDestroy() {
  // The steps' simulator entries hold steps that hold the form's result manager: they go first,
  // with those of the machines' components.
  TThreadSafeRequestStepComponent* stateMachineComponent =
      statemTest ? dynamic_cast<TThreadSafeRequestStepComponent*>(
                       statemTest->FindComponent(statemTest->Name() + "_tsreqstep"))
                 : nullptr;
  // The list may contain nulls, for a machine that was not made or has no such component, so each
  // entry is tested before it is notified.
  for (TThreadSafeRequestStepComponent* component :
       {thdsafeSkypeGetChatsForUser, thdsafeGetChatMessagePropVal, thdsafeSendSkypeChatMessage,
        thdsafeGetPendingAuthReqs, thdsafeGetUserObjectPropVal, thdsafeProxyLink2Sender,
        thdsafeRQS_test, pemTest ? pemTest->getThreadSafeComponent() : nullptr,
        stateMachineComponent})
    if (component) component->notifyShutdown();
  // So do the steps of the test tabs' simulators; the machines let go of their runs.
  for (TProceduralCallSimulator* simulator :
       {procsimTestCallableProcSim_caller, procSimTestCallableProcSim_callee, procsimPEMTest_caller,
        procsimPEMTest_callee1, procsimPEMTest_callee2, procSimCallStateMachine}) {
    // Null is normal here: a caller simulator exists only after its tab's button has been clicked.
    // Callers stand before their callees in the list, so the side that makes the calls is cleaned
    // up first.
    if (!simulator) continue;
    simulator->cleanUp();
    if (TThreadSafeRequestStepComponent* own = simulator->getOwnThreadSafeComponent())
      own->notifyShutdown();
  }
  if (pemTest) pemTest->cleanUp();
  if (statemTest) statemTest->cleanUp();
  // Waits for the thread to end, so that it is gone before the base class carries on with the
  // destruction.
  endDummyThread();
  TShellForm::DoDestroy();
}

void TfrmCURQS::WMFocusLogLine(TMessage& message) {
  // The text travels as the posted object's name. The local reference keeps that object alive
  // until the line has been added to the memo.
  const IPtr<IPostMessageUserData> line =
      takePostedObject(message, WM_RRM_FOCUS_LOG_LINE,
                       "(TfrmCURQS.WMFocusLogLine) The posted log line object is unassigned.");
  addToMemoLog(memoProcSimLog, line->getName(), kTestLogLines);
}

void TfrmCURQS::cleanUpProceduralCallSimulator(const std::string& componentName,
                                               const TExtendedResourceID& extendedResourceID) {
  // Comes before the argument checks on purpose: while the application is ending, a blank name or
  // an empty ID does not raise, and no mutex is removed one by one.
  if (Application->Terminated()) return;
  if (Trim(componentName).empty())
    throw Exception("(TfrmCURQS.cleanUpProceduralCallSimulator) The component name is blank.");
  if (isExtendedResourceIDEmpty(extendedResourceID))
    throw Exception(
        "(TfrmCURQS.cleanUpProceduralCallSimulator) The extended resource iD is empty.");
  // A missing component or repository means there is nothing to delete and is not an error. The
  // mutex is looked up by the resourceID part alone; componentName is checked for blanks but plays
  // no part in the lookup.
  if (!MutexRepositoryComponent1) return;
  if (IPtr<IMutexRepositoryForMainThread> repository =
          MutexRepositoryComponent1->intfMutexRepositoryForMainThread())
    repository->deleteMyMutex(extendedResourceID.resourceID);
}

// ---------------- wrappers (worker threads) ----------------

IPtr<IManageRequestSteps> TfrmCURQS::currentRequestStepManager() const {
  // Prefers the form's own manager, which startUpForm stores, and falls back on the global Skype
  // one until then. The result can still be null when neither exists, so callers have to test it.
  return resultManager_.load()
             ? IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(resultManager_.load()))
             : findGlobalSkypeRRM();
}

// Each wrapper call starts with a new record, which keeps the inputs and results of two calls
// apart. The record is tied to the simulator's extended resource ID, the one retireTestSimulator
// later passes on to have the mutex deleted, and to the manager that is current at this moment.
IPtr<ISimulateAProceduralCallParms> TfrmCURQS::newParms(TProceduralCallSimulator* simulator) {
  if (!simulator)
    throw Exception("(TfrmCURQS.newParms) The procedural call simulator is unassigned.");
  const IPtr<IManageRequestSteps> manager = currentRequestStepManager();
  if (!manager)
    throw Exception("(TfrmCURQS.newParms) The form has not started: no request result manager.");
  return IPtr<ISimulateAProceduralCallParms>(new TSimulateAProceduralCallParms_threadsafe(
      simulator->getExtendedResourceID(), CURQS_PARMS_LOCK_TIMEOUT_MS, manager));
}

// Returns the IDs of the chat messages and not their texts; those can be fetched one by one with
// wrapsim_getChatMessageBody. An empty user name is not refused here but in the execute handler,
// which fails the step.
TDynamicStringArray TfrmCURQS::wrapsim_SkypeGetChatsForUser(TProceduralCallSimulator* simulator,
                                                            const std::string& userName,
                                                            int32_t timeOutSeconds) {
  const IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
  parms->setNVP2Input(PARM_SKYPE_USER_NAME, Variant(userName));
  thdsafeSkypeGetChatsForUser->executeSkype(simulator, parms, timeOutSeconds);
  // When no return value was stored, value stays unassigned and comes out as an empty list, the
  // same result as a search that found nothing.
  Variant value;
  if (parms->hasNVP2ReturnValue()) parms->getNVP2ReturnValue(value);
  return fromVariantArray(value);
}

std::string TfrmCURQS::wrapsim_doGetChatMessageProperty(TProceduralCallSimulator* simulator,
                                                        const std::string& chatMessageID,
                                                        const std::string& propertyName,
                                                        int32_t timeOutSeconds) {
  // Trimmed before being stored, because the results handler compares the ID found with the one in
  // the record character by character. An ID given as " 42 " is thus stored, sent and compared as
  // "42".
  const std::string id = Trim(chatMessageID);
  const std::string property = Trim(propertyName);
  if (id.empty())
    throw Exception("(TfrmCURQS.wrapsim_doGetChatMessageProperty) The chat ID is blank.");
  if (property.empty())
    throw Exception("(TfrmCURQS.wrapsim_doGetChatMessageProperty) The property name is blank.");
  const IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
  parms->setNVP2Input(PARM_SKYPE_CHAT_ID, Variant(id));
  parms->setNVP2Input(PARM_SKYPE_PROPERTY_NAME, Variant(property));
  // Everything the step needs must be in the record by now. The same record carries the answer,
  // which is read on the next line once this call has returned.
  thdsafeGetChatMessagePropVal->executeSkype(simulator, parms, timeOutSeconds);
  return returnText(parms);
}

// This and the next two wrappers fix the property name only; checking, trimming, waiting and
// reading the answer are left to wrapsim_doGetChatMessageProperty.
std::string TfrmCURQS::wrapsim_getChatMessageBody(TProceduralCallSimulator* simulator,
                                                  const std::string& chatMessageID,
                                                  int32_t timeOutSeconds) {
  return wrapsim_doGetChatMessageProperty(simulator, chatMessageID, SKYPE_CHATMSG_PROPERTY_BODY,
                                          timeOutSeconds);
}

std::string TfrmCURQS::wrapsim_getChatMessageAuthor(TProceduralCallSimulator* simulator,
                                                    const std::string& chatMessageID,
                                                    int32_t timeOutSeconds) {
  // Asks for the sender's handle, so the result is a Skype user name and not a display name.
  return wrapsim_doGetChatMessageProperty(simulator, chatMessageID,
                                          SKYPE_CHATMSG_PROPERTY_FROM_HANDLE, timeOutSeconds);
}

std::string TfrmCURQS::wrapsim_getChatMessageStatus(TProceduralCallSimulator* simulator,
                                                    const std::string& chatMessageID,
                                                    int32_t timeOutSeconds) {
  return wrapsim_doGetChatMessageProperty(simulator, chatMessageID, SKYPE_CHATMSG_PROPERTY_STATUS,
                                          timeOutSeconds);
}

void TfrmCURQS::wrapsim_SkypeSendChatMessage(TProceduralCallSimulator* simulator,
                                             const std::string& userName, const std::string& body,
                                             int32_t) {
  // Raises on the worker before a step is made. Only empty text is caught at this point; text made
  // of blanks gets through and is refused after trimming in the execute handler.
  if (userName.empty())
    throw Exception("(TfrmCURQS.wrapsim_SkypeSendChatMessage) The target user name is blank.");
  if (body.empty())
    throw Exception("(TfrmCURQS.wrapsim_SkypeSendChatMessage) The message body is blank.");
  const IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
  parms->setNVP2Input(PARM_SKYPE_USER_NAME, Variant(userName));
  parms->setNVP2Input(PARM_SKYPE_MESSAGE_BODY, Variant(body));
  // The wait is given by the constant, whatever timeout the caller passed as the last argument.
  // Nothing is returned, although the step stores the new message's ID in the record.
  thdsafeSendSkypeChatMessage->executeSkype(simulator, parms, CURQS_SEND_CHAT_TIMEOUT_SECONDS);
}

// ---------------- the steps (GUI thread) ----------------

void TfrmCURQS::thdsafeSkypeGetChatsForUservsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  // An execute handler that talks to Skype only sends: it returns with the step still open, and
  // the results handler ends it later. A missing input raises before sendUnderNewCommandID is
  // reached, so the step fails without a command going out.
  failOnException(step, [&] {
    const char* const handler = "thdsafeSkypeGetChatsForUservsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step, handler);
    const std::string user = requiredInput(parms, PARM_SKYPE_USER_NAME, handler,
                                           "The desired Skype user name can not be empty.");
    sendUnderNewCommandID(parms, [&](ISkypeCommManager& m, const std::string& c, std::string& t) {
      m.cmdSearchChatMessagesByAuthor(user, c, t);
    });
  });
}

void TfrmCURQS::thdsafeSkypeGetChatsForUservsi_OnProcessSkypeResults_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event, bool& finished) {
  const char* const handler = "thdsafeSkypeGetChatsForUservsi_OnProcessSkypeResults_threadsafe";
  onOwnAnswer(step, event, handler, finished, [&](const IPtr<ISimulateAProceduralCallParms>& p) {
    IPtr<ISKD_ChatMsgsSearchResultsByAuthor> found;
    // The command ID has already matched, so an event of another kind cannot be followed by a
    // better one in this handler's view: it raises and fails the step. The other Skype results
    // handlers return false in that case and keep waiting.
    if (!querySkypeEventData(event, found))
      throw stepError(handler,
                      "The Skype Event had the right Command ID, but was not a search results by "
                      "author object.");
    p->setNVP2ReturnValue(toVariantArray(found->getChatIDs()));
    return true;
  });
}

void TfrmCURQS::thdsafeGetChatMessagePropValvsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  failOnException(step, [&] {
    const char* const handler = "thdsafeGetChatMessagePropValvsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step, handler);
    // These checks hold for the record itself, whoever filled it, so they stand even though the
    // wrapper has tested both values. Neither is trimmed here; they go to Skype as they were
    // stored.
    const std::string property =
        requiredInput(parms, PARM_SKYPE_PROPERTY_NAME, handler, "The property name is blank.");
    const std::string id =
        requiredInput(parms, PARM_SKYPE_CHAT_ID, handler, "The chat ID is blank.");
    sendUnderNewCommandID(parms, [&](ISkypeCommManager& m, const std::string& c, std::string& t) {
      m.cmdGetChatMessageProperty(id, property, c, t);
    });
  });
}

void TfrmCURQS::thdsafeGetChatMessagePropValvsi_OnProcessSkypeResults_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event, bool& finished) {
  const char* const handler = "thdsafeGetChatMessagePropValvsi_OnProcessSkypeResults_threadsafe";
  onOwnAnswer(step, event, handler, finished, [&](const IPtr<ISimulateAProceduralCallParms>& p) {
    std::string foundID, value;
    // An event that does not carry the requested property leaves the step open. The property name
    // is read back from the record, so the handler keeps no state between events and several
    // requests can be under way at once.
    if (!isChatMessageProperty(event, inputText(p, PARM_SKYPE_PROPERTY_NAME), foundID, value))
      return false;
    // The ID is checked before the value is stored, so a mismatch fails the step and leaves no
    // return value behind.
    requireAskedFor(handler, "chat ID", foundID, inputText(p, PARM_SKYPE_CHAT_ID));
    p->setNVP2ReturnValue(Variant(value));
    return true;
  });
}

void TfrmCURQS::thdsafeProxyLink2Sendervsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  const char* const handler = "thdsafeProxyLink2Sendervsi_OnExecuteStep_threadsafe";
  // Uses runThreadSafeStep where the Skype steps use failOnException, as there is no later answer
  // that could end this step: when the body is through, the work is done.
  runThreadSafeStep(step, [&] {
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step, handler);
    const IPtr<IInterface> linkInput = interfaceInputOrNil(parms, PROXY_LINK2_INTERFACE);
    if (!linkInput)
      throw stepError(handler, "The IProxyLink2Sender interface pointer is unassigned.");
    // Two different failures are told apart: no pointer at all was reported above in words, while
    // an object that lacks the wanted interface raises with just the handler's name.
    IPtr<IProxyLink2Sender> link;
    if (!Supports<IProxyLink2Sender>(linkInput.get(), link))
      throw Exception(std::string("(TfrmCURQS.") + handler + ")");
    const IPtr<IInterface> bufferInput = interfaceInputOrNil(parms, DATA_BUFFER);
    IPtr<IDataBufferHolder> buffer;
    if (!bufferInput || !Supports<IDataBufferHolder>(bufferInput.get(), buffer))
      throw stepError(handler, "The IDataBufferHolder interface pointer is unassigned.");
    // The local reference holds the buffer's owner for the length of the call, so pointer and
    // length stay valid together while send reads them.
    link->send(buffer->getBuffer(), buffer->getLength());
  });
}

void TfrmCURQS::thdsafeSendSkypeChatMessagevsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  failOnException(step, [&] {
    const char* const handler = "thdsafeSendSkypeChatMessagevsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step, handler);
    // Trims both values, unlike the other execute handlers. A body of three spaces passes the
    // wrapper's test for emptiness, becomes empty here and fails the step, so no blank message is
    // sent.
    const std::string user =
        requiredInput(parms, PARM_SKYPE_USER_NAME, handler, "The target user name is blank.", true);
    const std::string body =
        requiredInput(parms, PARM_SKYPE_MESSAGE_BODY, handler, "The message body is blank.", true);
    // The step ends when Skype answers the command (see the results handler).
    sendUnderNewCommandID(parms, [&](ISkypeCommManager& m, const std::string& c, std::string& t) {
      m.sendChatMessage(user, body, c, t);
    });
  });
}

void TfrmCURQS::thdsafeSendSkypeChatMessagevsi_OnProcessSkypeResults_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event, bool& finished) {
  const char* const handler = "thdsafeSendSkypeChatMessagevsi_OnProcessSkypeResults_threadsafe";
  onOwnAnswer(step, event, handler, finished, [&](const IPtr<ISimulateAProceduralCallParms>& p) {
    // Skype takes the message with the new chat message's status; its ID is the return value.
    std::string messageID, status;
    // Only the presence of a status under the step's command ID counts. Its text is not looked at,
    // so the step's success means that Skype answered with a status, not that the message was
    // delivered.
    if (!isChatMessageProperty(event, SKYPE_CHATMSG_PROPERTY_STATUS, messageID, status))
      return false;
    p->setNVP2ReturnValue(Variant(messageID));
    return true;
  });
}

void TfrmCURQS::thdsafeGetPendingAuthReqsvsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  failOnException(step, [&] {
    const IPtr<ISimulateAProceduralCallParms> parms =
        parmsOf(step, "thdsafeGetPendingAuthReqsvsi_OnExecuteStep_threadsafe");
    // The search takes no inputs, so the record is needed only to keep the command ID and, later,
    // the names found.
    sendUnderNewCommandID(parms, [&](ISkypeCommManager& m, const std::string& c, std::string& t) {
      m.cmdSearchUsersWaitingMyAuthorization(c, t);
    });
  });
}

void TfrmCURQS::thdsafeGetPendingAuthReqsvsi_OnProcessSkypeResults_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event, bool& finished) {
  onOwnAnswer(step, event, "thdsafeGetPendingAuthReqsvsi_OnProcessSkypeResults_threadsafe",
              finished, [&](const IPtr<ISimulateAProceduralCallParms>& p) {
                std::string commandID;
                p->getSkypeCommandID(commandID);
                IPtr<ISKD_SkypeUserSearchResults> found;
                // The helper wants the command ID as well, so it is read from the record again.
                // Results that it does not accept keep the step open.
                if (!isSkypeUserSearchResultsMine(event, commandID, found)) return false;
                // The names go out as a Variant array; a search without hits stores an array with
                // no elements, which is still a stored return value.
                p->setNVP2ReturnValue(toVariantArray(found->getUserNames()));
                return true;
              });
}

void TfrmCURQS::thdsafeGetUserObjectPropValvsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  failOnException(step, [&] {
    const char* const handler = "thdsafeGetUserObjectPropValvsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step, handler);
    // The property is checked before the user name, so when both are missing the error speaks of
    // the property.
    const std::string property =
        requiredInput(parms, PARM_SKYPE_PROPERTY_NAME, handler, "The property name is blank.");
    const std::string user =
        requiredInput(parms, PARM_SKYPE_USER_NAME, handler, "The user name is blank.");
    sendUnderNewCommandID(parms, [&](ISkypeCommManager& m, const std::string& c, std::string& t) {
      m.getUserPropertyValue(user, property, c, t);
    });
  });
}

void TfrmCURQS::thdsafeGetUserObjectPropValvsi_OnProcessSkypeResults_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<ISkypeEvent>& event, bool& finished) {
  const char* const handler = "thdsafeGetUserObjectPropValvsi_OnProcessSkypeResults_threadsafe";
  onOwnAnswer(step, event, handler, finished, [&](const IPtr<ISimulateAProceduralCallParms>& p) {
    std::string foundUser;
    Variant value;
    // Works like the chat message handler, with a user name in place of the ID: an event for
    // another property keeps the step waiting, one for another user fails it below.
    if (!getSkypeUserPropertyValue(event, inputText(p, PARM_SKYPE_PROPERTY_NAME), foundUser, value))
      return false;
    requireAskedFor(handler, "user name", foundUser, inputText(p, PARM_SKYPE_USER_NAME));
    // Stored as the Variant that was received, without turning it into text, so the property keeps
    // its own type for the reader.
    p->setNVP2ReturnValue(value);
    return true;
  });
}

// ---------------- the test step and the test tabs ----------------

void TfrmCURQS::thdsafeRQS_testvsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  // Remembers the request and leaves the step waiting. It goes on once btnReleaseTheDogsClick
  // sends a result to this ID.
  subscribers_->addSubscriber(step->getRequestID());
  addToMemoLog(memoProcSimLog, "Execute() called for Request Step ID: " + step->getRequestID(),
               kTestLogLines);
}

void TfrmCURQS::thdsafeRQS_testvsi_OnProcessResults_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&,
    bool& finished) {
  addToMemoLog(memoProcSimLog,
               "OnProcessResults() called for Request Step ID: " + step->getRequestID(),
               kTestLogLines);
  const IPtr<ISimulateAProceduralCallParms> parms =
      parmsOf(step, "thdsafeRQS_testvsi_OnProcessResults_threadsafe");
  // The content of the result is ignored: whatever arrives first gets these two fixed texts and
  // ends the step. They must be stored before finished is set, so that the caller finds them when
  // it wakes.
  parms->setNVP2Output(PARM_PASS_BACK, Variant("Back atcha."));
  parms->setNVP2ReturnValue(Variant("Returning the favor."));
  finished = true;
}

void TfrmCURQS::thdsafeRQS_testvsi_OnFinalize_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, bool failureNotification) {
  addToMemoLog(memoProcSimLog,
               "Finalize() called with bFailureNotification(" +
                   BoolToStr(failureNotification, true) +
                   ") for Request Step ID: " + step->getRequestID(),
               kTestLogLines);
}

void TfrmCURQS::btnReleaseTheDogsClick(TObject*) {
  TDynamicStringArray ids;
  // Works on a copy of the list, so the loop does not depend on what happens to the subscriber
  // list while results are being handed out.
  subscribers_->copySubscribers(ids);
  if (ids.empty()) {
    ShowMessage("There are no subscribers.");
    return;
  }
  for (const std::string& id : ids) {
    // Each result gets a resource ID of its own. With two IDs in the list, processResults runs
    // twice, once for each request, with two different resource IDs.
    TExtendedResourceID resource;
    newLocalExtendedResourceID(resource);
    frameRequestResultManager1->processResults(
        id, resource, IPtr<IPostMessageUserData>(new TPostMessageUserData("Phony result.")));
  }
}

std::string TfrmCURQS::testSkypeUserName() const {
  // The setting is looked up under the form's name, so giving the form another name changes where
  // it is read.
  return Trim(quickLoadIniVar(Name(), CURQS_TEST_SKYPE_USER_KEY, ""));
}

void TfrmCURQS::btnTestSkypeCallClick(TObject*) {
  // One run per click, on a simulator of its own (the one of the click before goes first).
  if (procsimSkypeTestGetChatsForUser) {
    // Cleaned up before it is freed, and set to null by FreeAndNil, so the pointer does not dangle
    // if creating the next simulator raises.
    procsimSkypeTestGetChatsForUser->cleanUp();
    FreeAndNil(procsimSkypeTestGetChatsForUser);
  }
  // The user name and the window handle are read on the GUI thread and captured by value, so the
  // worker needs neither the settings nor the form's Handle method.
  const std::string user = testSkypeUserName();
  const HWND window = Handle();
  procsimSkypeTestGetChatsForUser = new TProceduralCallSimulator(this);
  procsimSkypeTestGetChatsForUser->SetName("procsimSkypeTestGetChatsForUser");
  procsimSkypeTestGetChatsForUser->OnThreadExecute = [this, user,
                                                      window](TProceduralCallSimulator* self) {
    // Called first so that it applies to a run that fails as well as to one that succeeds. It does
    // not cut the current run short; the lines below still execute.
    self->terminateWorkerThread();
    // The heading is added outside the try block, so a failed call shows the heading followed by
    // the error text. With the IDs A and B the lines are the heading, "Chat Message ID(0): A" and
    // "Chat Message ID(1): B".
    std::vector<std::string> lines{"Chat Messages found for " + user};
    try {
      const TDynamicStringArray ids = wrapsim_SkypeGetChatsForUser(self, user, 30);
      for (size_t i = 0; i < ids.size(); ++i)
        lines.push_back("Chat Message ID(" + IntToStr(int64_t(i)) + "): " + ids[i]);
      if (ids.empty()) lines.push_back("(none)");
    } catch (const Exception& E) {
      lines.push_back(E.Message);
    }
    // The memo is the GUI thread's: the lines go there posted.
    for (const std::string& line : lines) postCURQSTestTabLogLine(window, memoSkypeTestLog, line);
  };
  // Name and handler are set by now; loading is completed before start, so the worker begins with
  // a finished component.
  procsimSkypeTestGetChatsForUser->BeginLoading();
  procsimSkypeTestGetChatsForUser->EndLoading();
  procsimSkypeTestGetChatsForUser->start();
}

// Makes a simulator owned by the form, with its handler in place and loading completed. It is
// returned without being started, so that a click handler can store the pointer and set up the
// other side first.
TProceduralCallSimulator* TfrmCURQS::newTestSimulator(
    const char* name, bool called, TProceduralCallSimulator_ThreadExecuteProc work) {
  auto* simulator = new TProceduralCallSimulator(this);
  simulator->SetName(name);
  // True for simulators that are called by others and false for those that make the calls.
  simulator->vsi_DoNotCallMe = called;
  simulator->OnThreadExecute = std::move(work);
  simulator->BeginLoading();
  simulator->EndLoading();
  return simulator;
}

// Takes the pointer by reference and leaves it null, so a second call for the same member does
// nothing. The steps depend on their order: the name and resource ID are read, and the own step
// component is notified, while the simulator still exists.
void TfrmCURQS::retireTestSimulator(TProceduralCallSimulator*& simulator) {
  if (!simulator) return;
  simulator->cleanUp();
  // Its calls' mutex goes with it: a click after click would otherwise add one each time.
  cleanUpProceduralCallSimulator(simulator->Name(), simulator->getExtendedResourceID());
  if (TThreadSafeRequestStepComponent* own = simulator->getOwnThreadSafeComponent())
    own->notifyShutdown();
  FreeAndNil(simulator);
}

std::pair<std::string, std::string> TfrmCURQS::wrapsim_callProcSim(
    TProceduralCallSimulator* simulator, TProceduralCallSimulator* callee) {
  if (!callee)
    throw Exception(
        "(TfrmCURQS.wrapsim_callProcSim) The procedural call simulator to call is "
        "unassigned.");
  const IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
  // Passed as a plain object pointer, so the callee has to live until the call has returned.
  parms->setObjectInput(TARGET_PROCSIM_OBJ, callee);
  parms->setNVP2Input(PARM_PASS_ME, Variant(simulator->Name() + " is calling."));
  // The two results are read from the same record after this call. If it raises instead, the
  // exception goes on to the worker's handler, which has the catch for it.
  callee->callFromForeignThread(simulator, parms, CURQS_PROCSIM_TEST_TIMEOUT_SECONDS);
  return {curqsPassBack(parms), returnText(parms)};
}

void TfrmCURQS::btnTestProcSimClick(TObject*) {
  // One run per click, on simulators of its own (those of the click before go first).
  retireTestSimulator(procsimTestCallableProcSim_caller);
  // Retired after the caller, whose worker holds a plain pointer to this callee and could
  // otherwise use it after it was freed.
  retireTestSimulator(procSimTestCallableProcSim_callee);
  TProceduralCallSimulator* callee = newTestSimulator(
      "procSimTestCallableProcSim_callee", true, [](TProceduralCallSimulator* self) {
        IPtr<IRQS2_IHaveAProceduralCallParms> call;
        self->getPendingCall(call);
        // With no pending call there is nothing to answer and nothing to signal as finished.
        if (!call) return;
        IPtr<ISimulateAProceduralCallParms> parms;
        call->getProceduralCallParms(parms);
        // The callee's own placeholder call has no "pass_me": it only ends.
        if (parms && parms->isNVP2InputPresent(PARM_PASS_ME)) {
          // Both results are stored before signalCallFinished, since the caller reads them as soon
          // as its call returns.
          parms->setNVP2Output(PARM_PASS_BACK,
                               Variant(std::string("Hello from the CALLEE Procsim!")));
          parms->setNVP2ReturnValue(Variant(true));
        }
        // Stands outside the test above, so a call without "pass_me" is ended too and does not
        // remain pending.
        self->signalCallFinished();
      });
  procSimTestCallableProcSim_callee = callee;
  procsimTestCallableProcSim_caller = newTestSimulator(
      "procsimTestCallableProcSim_caller", false, [this, callee](TProceduralCallSimulator* self) {
        // The caller makes one call per click, so it gives up its thread after this run. The
        // callee's handler has no such line.
        self->terminateWorkerThread();
        try {
          const auto [passBack, returned] = wrapsim_callProcSim(self, callee);
          OutputDebugString("(TfrmCURQS.procsimTestCallableProcSim_caller) pass_back = " +
                            passBack);
          OutputDebugString("(TfrmCURQS.procsimTestCallableProcSim_caller) return value = " +
                            returned);
        } catch (const Exception& E) {
          OutputDebugString("(TfrmCURQS.procsimTestCallableProcSim_caller) " + E.Message);
        }
      });
  // The callee is started first, so it is already under way when the caller's worker turns to it.
  callee->start();
  procsimTestCallableProcSim_caller->start();
}

void TfrmCURQS::endDummyThread() {
  if (!dummyThread) return;
  // The thread object may be deleted only after the thread has ended, hence the wait. It blocks
  // the GUI thread for as long as the thread still runs; the pointer is then cleared so that a
  // repeated call returns at once.
  dummyThread->WaitFor();
  delete dummyThread;
  dummyThread = nullptr;
}

void TfrmCURQS::btnTestAnythingClick(TObject*) {
  // Ends the thread of the click before, since the member holds one thread and would otherwise
  // lose track of it.
  endDummyThread();
  TExtendedResourceID identity;
  newLocalExtendedResourceID(identity);
  dummyThread = new TDummyThread(identity, currentRequestStepManager());
}

// ---------------- "test PEM" ----------------

void TfrmCURQS::makePEMTest() {
  // Each callee greets in "pass_back" of the call its task hands it and ends that call.
  auto greet = [](TProceduralCallSimulator* self) {
    IPtr<IRQS2_IHaveAProceduralCallParms> call;
    self->getPendingCall(call);
    if (!call) return;
    IPtr<ISimulateAProceduralCallParms> parms;
    call->getProceduralCallParms(parms);
    if (parms) {
      Variant value;
      // Appends, because both callees write to "pass_back" and a plain set would replace what is
      // already there. Neither task is ordered after the other here, so the two greetings should
      // not be expected in a fixed order.
      parms->appendToNVP2Output(PARM_PASS_BACK, " ---> Hello PEM TASK from: " + self->Name(),
                                value);
    }
    self->signalCallFinished();
  };
  // The callees are made before the tasks, which capture their pointers by value and would not
  // notice a later change of the members.
  procsimPEMTest_callee1 = newTestSimulator("procsimPEMTest_callee1", true, greet);
  procsimPEMTest_callee2 = newTestSimulator("procsimPEMTest_callee2", true, greet);

  pemTest = new TVSI_ParallelExecutionMachine(this);
  // Loading stays open while the settings, the tasks and the result handler are added; EndLoading
  // at the bottom closes it once the machine is complete.
  pemTest->BeginLoading();
  pemTest->SetName("pemTest");
  pemTest->vsi_Description = "Testing the PEM";
  pemTest->vsi_TimeOutSecs = 0;
  auto task = [this](const char* name, const char* description, TProceduralCallSimulator* callee) {
    auto* made = new TVSI_PEM_Task(this);
    made->SetName(name);
    made->vsi_Description = description;
    made->vsi_TimeoutSeconds = CURQS_PEM_TEST_TASK_TIMEOUT_SECONDS;
    made->vsi_OnExecute = [callee](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>& step,
                                   const IPtr<IPostMessageUserData>&) {
      // The step itself is handed over as the call, so the callee finds the parameters through it
      // in getPendingCall. The task does not finish here but in vsi_OnProcessResults.
      callee->callFromForeignThread(IPtr<IRQS2_IHaveAProceduralCallParms>(step));
    };
    // The callee's finished call is the task's success.
    made->vsi_OnProcessResults = [](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>&,
                                    const IPtr<IPostMessageUserData>& result, bool& finished) {
      // A null result is tested first and counts as not finished, as does a result of any other
      // kind.
      finished = result && Supports<IFinishedMySimulatedProceduralCall>(result.get());
    };
    // Attaches the task to the machine. A task without this line would not belong to it and would
    // not count in areAllTasksSucceeded.
    made->setParallelExecutionMachine(pemTest);
    return made;
  };
  pemtaskTest1 = task("pemtaskTest1", "Calls procsimPEMTest_callee1", procsimPEMTest_callee1);
  pemtaskTest2 = task("pemtaskTest2", "Calls procsimPEMTest_callee2", procsimPEMTest_callee2);
  pemTest->vsi_OnProcessTaskResults = [this](TVSI_ParallelExecutionMachine* machine,
                                             const IPtr<IRQS2_PEM_RequestStep>&,
                                             const IPtr<IParallelExecutionTaskResult>&,
                                             bool& finished) {
    std::string statuses;
    machine->getTaskStatusReport(statuses);
    addToMemoLog(memoPEMLog,
                 "New and improved PEM Task Result received.  Current task statuses: " + statuses,
                 kTestLogLines);
    // The handler runs for each task result, so the first of the two is normally logged and left
    // at that; finished is set when both tasks have succeeded.
    if (!machine->areAllTasksSucceeded()) return;
    addToMemoLog(memoPEMLog, ">>> All tasks have succeeded. Exiting.", kTestLogLines);
    finished = true;
  };
  pemTest->EndLoading();
}

std::pair<std::string, std::string> TfrmCURQS::wrapsim_callPEMTest(
    TProceduralCallSimulator* simulator) {
  const IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
  // Name() is the form's name here, not the simulator's, so the text reads "frmCURQS is CALLING."
  // and not the caller's name as in wrapsim_callProcSim.
  parms->setNVP2Input(PARM_PASS_ME, Variant(Name() + " is CALLING."));
  pemTest->callFromForeignThread(simulator, parms, CURQS_PEM_TEST_TIMEOUT_SECONDS);
  return {curqsPassBack(parms), returnText(parms)};
}

// Shared by the PEM and state machine tabs: runs call on a worker and posts the lines it returns
// to the given memo. The caller reference is the form's own member, so the next click, and
// DoDestroy, find the simulator there.
void TfrmCURQS::startTestCaller(
    TProceduralCallSimulator*& caller, const char* name, TMemo* memo,
    std::function<std::vector<std::string>(TProceduralCallSimulator*)> call) {
  // One run per click, on a caller of its own (that of the click before goes first).
  retireTestSimulator(caller);
  const HWND window = Handle();
  // The worker gets copies of the window handle and memo pointer and uses the memo pointer only to
  // address the posted lines. The callable is moved in, as it must outlive this method.
  caller = newTestSimulator(name, false,
                            [window, memo, call = std::move(call)](TProceduralCallSimulator* self) {
                              self->terminateWorkerThread();
                              std::vector<std::string> lines;
                              try {
                                lines = call(self);
                              } catch (const Exception& E) {
                                // An error replaces the lines instead of following them, so the
                                // log shows either the full result or the message alone.
                                lines = {E.Message};
                              }
                              for (const std::string& line : lines)
                                postCURQSTestTabLogLine(window, memo, line);
                            });
  caller->start();
}

void TfrmCURQS::btnTestPEMClick(TObject*) {
  startTestCaller(
      procsimPEMTest_caller, "procsimPEMTest_caller", memoPEMLog,
      [this](TProceduralCallSimulator* self) {
        // Captures the form and uses its machine from the worker; the two texts come back as lines
        // and are not written to the memo here.
        const auto [passBack, returned] = wrapsim_callPEMTest(self);
        return std::vector<std::string>{"strPassBack = " + passBack, "strRetValue = " + returned};
      });
}

// ---------------- "Test State Machine" ----------------

void TfrmCURQS::makeStateMachineTest() {
  statemTest = newMachine(this, nullptr, "statemTest", "Testing callable state machine", 0, false);
  // Fills the two step members through their addresses, so the handlers can be attached only after
  // this call. The steps are listed in the order in which they are to run.
  newSteps(this, statemTest,
           {{&stepReceive_statemTest, "stepReceive_statemTest", 0, "Takes the caller's string"},
            {&stepGreet_statemTest, "stepGreet_statemTest", 0, "Greets the caller"}});

  // The parameter record of the call the machine runs for.
  auto callParms = [this] {
    IPtr<ISimulateAProceduralCallParms> parms;
    // Fetched anew by each step and not kept, because the record belongs to the current call.
    // Without a calling step the pointer stays null and the exception below is raised, so the
    // machine cannot be run on its own.
    if (const IPtr<IRQS2_ThreadSafeRequestStep> call = statemTest->getIntfThreadSafeRequestStep())
      call->getProceduralCallParms(parms);
    if (!parms)
      throw Exception(
          "(TfrmCURQS.statemTest) The state machine was not called from another thread.");
    return parms;
  };
  using Result = IPtr<IStateMachineStepResult>;
  stepReceive_statemTest->OnExecute = [this, callParms](TObject* sender) -> Result {
    auto* step = static_cast<TVSI_StateMachineStep*>(sender);
    const IPtr<ISimulateAProceduralCallParms> parms = callParms();
    // Sets the output, which starts the text afresh for this call; the second step appends to it.
    // Swapping the two would lose the greeting.
    parms->setNVP2Output(
        PARM_PASS_BACK,
        Variant(step->Name() + "received string: " + inputText(parms, PARM_PASS_ME)));
    addToMemoLog(memoStateMachineLog, ">>> State machine step executed: " + step->Name(),
                 kTestLogLines);
    // Moves the machine on to the greeting step. This step has no result of its own and therefore
    // returns null.
    statemTest->nextStep();
    return nullptr;
  };
  stepGreet_statemTest->OnExecute = [this, callParms](TObject* sender) -> Result {
    auto* step = static_cast<TVSI_StateMachineStep*>(sender);
    Variant value;
    callParms()->appendToNVP2Output(PARM_PASS_BACK,
                                    " " + step->Name() + ": Hello from the state machine!", value);
    addToMemoLog(memoStateMachineLog, ">>> State machine step executed: " + step->Name(),
                 kTestLogLines);
    // The last step returns a result object instead of calling nextStep. The object carries no
    // data; what the caller reads is in the parameter record.
    return step->buildStepResult(IPtr<IPostMessageUserData>(nullptr));
  };
  // Only logs. The values for the caller are already in the record, so nothing in the test depends
  // on this handler.
  statemTest->vsi_OnFinalization = [this](TObject*) {
    addToMemoLog(memoStateMachineLog, ">>> FINALIZE called.", kTestLogLines);
  };
}

void TfrmCURQS::btnTestStateMachineClick(TObject*) {
  startTestCaller(
      procSimCallStateMachine, "procSimCallStateMachine", memoStateMachineLog,
      [this](TProceduralCallSimulator* self) {
        // Builds the call directly, without a wrapper method. The test reports "pass_back" alone,
        // because neither step stores a return value.
        const IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
        parms->setNVP2Input(PARM_PASS_ME, Variant(std::string("ProcSim calling state machine.")));
        statemTest->callFromForeignThread(self, parms, CURQS_STATE_MACHINE_TEST_TIMEOUT_SECONDS);
        return std::vector<std::string>{"strPassBack = " + curqsPassBack(parms)};
      });
}

void TfrmCURQS::WMTestTabLogLine(TMessage& message) {
  const IPtr<IPostMessageUserData> line =
      takePostedObject(message, WM_CURQS_SKYPE_TEST_LOG_LINE,
                       "(TfrmCURQS.WMTestTabLogLine) The posted log line object is unassigned.");
  // Each line knows its memo, so one message serves several tabs. An object of another class has
  // no memo to offer and is logged on the Skype tab.
  auto* tabLine = dynamic_cast<TCURQSTestTabLogLine*>(line.get());
  addToMemoLog(tabLine ? tabLine->memo() : memoSkypeTestLog, line->getName(), kTestLogLines);
}
