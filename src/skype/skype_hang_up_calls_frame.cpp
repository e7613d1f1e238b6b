#include "skype/skype_hang_up_calls_frame.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "requests/machine_building.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_event_accessors.h"
#include "transport/simple_results.h"
#include "vcl/named_child.h"

namespace {

const char* const kStepHangUp = "(TframeSkypeHangUpCalls.stepHangUp_hangupcall_Execute) ";

std::string where(const std::string& method) { return "(TframeSkypeHangUpCalls." + method + ") "; }

// Puts a separator before an item only once there is text: "57" and "58" give "57, 58", and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

TframeSkypeHangUpCalls::TframeSkypeHangUpCalls(TComponent* AOwner) : TFrame(AOwner) {
  // The components must exist before bindHandlers, which assigns through their pointers.
  makeComponents();
  bindHandlers();
  SetMessageHandler(WM_FRAMESTARTUP, &TframeSkypeHangUpCalls::WMInitialize);
}

TframeSkypeHangUpCalls::~TframeSkypeHangUpCalls() = default;

void TframeSkypeHangUpCalls::DestroyContents() {
  // The controller holds a pointer to the machine, so it is freed first.
  smcHangUpCalls_->Free();
  smcHangUpCalls_ = nullptr;
  statemHangUpCalls_->Free();  // and its steps
  statemHangUpCalls_ = nullptr;
  // The steps went with the machine; their pointers are only cleared here, never freed again.
  stepHangUp_hangupcall_ = stepSuccess_hangupcall_ = nullptr;
  requester_.reset();
  TFrame::DestroyContents();
}

void TframeSkypeHangUpCalls::makeComponents() {
  pagMain = newNamedChild<TPageControl>(this, this, "pagMain");
  pagMain->SetAlign(alClient);
  tabComponents = newTabSheet(this, pagMain, "tabComponents", "Components");

  statemHangUpCalls_ = newMachine(this, tabComponents, "statemHangUpCalls_",
                                  "Hang up one active Skype call", HANG_UP_CALL_SECONDS, false);
  newSteps(this, statemHangUpCalls_,
           {{&stepHangUp_hangupcall_, "stepHangUp_hangupcall_", 0, "Hang up one call"},
            {&stepSuccess_hangupcall_, "stepSuccess_hangupcall_", 0, "Call hung up successfully"}});

  smcHangUpCalls_ =
      newNamedChild<TVSI_StateMachineController>(this, tabComponents, "smcHangUpCalls_");
  smcHangUpCalls_->vsi_ExpiredTodoSeconds = 0;
  smcHangUpCalls_->vsi_TimeOutSecsForBatchJobs = 0;
  smcHangUpCalls_->vsi_StateMachine = statemHangUpCalls_;
}

// Each handler captures this frame, so the components must not call them once the frame is gone;
// DestroyContents frees them while it still exists.
void TframeSkypeHangUpCalls::bindHandlers() {
  stepHangUp_hangupcall_->OnExecute = [this](TObject* s) {
    return stepHangUp_hangupcall_Execute(s);
  };
  stepHangUp_hangupcall_->OnProcessSkypeResults =
      [this](TObject* s, const IPtr<ISkypeEvent>& e, TStateMachineStepStatus& status,
             IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& error) {
        stepHangUp_hangupcall_ProcessSkypeResults(s, e, status, extra, error);
      };
  stepSuccess_hangupcall_->OnExecute = [this](TObject* s) {
    return stepSuccess_hangupcall_Execute(s);
  };
  smcHangUpCalls_->vsi_OnStateMachFailure = [this](TVSI_StateMachineController* s,
                                                   const IPtr<IErrorObject>& error, bool& raise) {
    smcHangUpCalls_StateMachFailure(s, error, raise);
  };
  smcHangUpCalls_->vsi_OnBatchJobFinished = [this](TVSI_StateMachineController* s,
                                                   TVSI_StateMachine* m) {
    smcHangUpCalls_BatchJobFinished(s, m);
  };
}

void TframeSkypeHangUpCalls::WMInitialize(TMessage&) { started_ = true; }

// --- operations ---

void TframeSkypeHangUpCalls::hangUpCalls(const std::vector<int32_t>& callIDs,
                                         const IPtr<ITinySocketEasyInterface>& requester) {
  // Both refusals come before any member changes, so a bad call leaves a running batch untouched.
  if (callIDs.empty()) throw Exception(where("hangUpCalls") + "The call IDs array is empty.");
  if (!requester)
    throw Exception(where("hangUpCalls") + "The tiny easy socket interface object is unassigned.");
  TDynamicPostMessageUserDataIntfArray payloads;
  integersToPostMessageUserDataArray(callIDs, payloads);
  // Fetched before the batch state is replaced: an exception here needs no restoring.
  const IPtr<IManageRequestSteps> manager = getGlobalSkypeCommManager()->getRequestResultManager();
  // The batch's answer goes to its own requester: a refused batch keeps the running one's.
  IPtr<ITinySocketEasyInterface> previous = requester_;
  const size_t previousSize = batchSize_;
  std::vector<std::string> previousFailed = failed_;
  // The new state is in place before the controller gets the batch, so a handler called from
  // inside addTodoSkype_batch would already find it.
  requester_ = requester;
  batchSize_ = callIDs.size();
  failed_.clear();
  try {
    smcHangUpCalls_->addTodoSkype_batch(manager, payloads, 0);
  } catch (...) {
    // Puts back what the running batch had. If 3 calls with "57" failed are under way and a batch
    // of 2 is refused, batchSize_ returns to 3 and failed_ to "57"; the exception then goes on to
    // the caller.
    requester_ = previous;
    batchSize_ = previousSize;
    failed_ = std::move(previousFailed);
    throw;
  }
}

// Without a requester, later failures are still collected but not answered, and the end of the
// batch is only logged.
void TframeSkypeHangUpCalls::clearRequester() { requester_.reset(); }

// --- the machine ---

IPtr<IStateMachineStepResult> TframeSkypeHangUpCalls::stepHangUp_hangupcall_Execute(TObject*) {
  const IPtr<IPostMessageUserData> payload =
      statemHangUpCalls_->getInputVarFromStateMachController();
  // Set before the checks below, so that a run failing on its input is not recorded under the
  // previous run's name. A missing payload gives an empty name.
  currentItem_ = payload ? payload->getName() : std::string();
  if (!payload)
    throw Exception(std::string(kStepHangUp) +
                    "The state machine controller did not provide us with a todo item.");
  const std::string name = Trim(payload->getName());
  if (name.empty())
    throw Exception(std::string(kStepHangUp) +
                    "The state machine controller provided us with an empty input parameter.");
  int32_t callID = 0;
  if (!TryStrToInt(name, callID))
    throw Exception(std::string(kStepHangUp) +
                    "The state machine controller's input parameter is not an integer (call ID).");
  // Stored before the command is sent, because the result handler compares incoming statuses with
  // it.
  callID_ = callID;
  std::string sentText;
  getGlobalSkypeCommManager()->cmdEndCall("TframeSkypeHangUpCalls.stepHangUp_hangupcall_Execute",
                                          callID, statemHangUpCalls_->getCurrentRequestID(),
                                          sentText);
  // There is no result to hand over yet; stepHangUp_hangupcall_ProcessSkypeResults moves the
  // machine on when the status arrives.
  return nullptr;
}

void TframeSkypeHangUpCalls::stepHangUp_hangupcall_ProcessSkypeResults(
    TObject*, const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
    IPtr<IErrorObject>&) {
  int32_t callID = 0;
  std::string status;
  // callID and status count only if the event is a call status change, hence the order of the
  // tests. With callID_ 57, "FINISHED" for call 58 is ignored, and so is any other status of call
  // 57.
  if (isSkypeCallStatusChange(event, callID, status) && callID == callID_ && status == "FINISHED")
    statemHangUpCalls_->nextStep();
}

IPtr<IStateMachineStepResult> TframeSkypeHangUpCalls::stepSuccess_hangupcall_Execute(TObject*) {
  // -1 means that no call is being hung up, which callBeingHungUp reports.
  callID_ = -1;
  return stepSuccess_hangupcall_->buildStepResult(IPtr<IPostMessageUserData>());
}

void TframeSkypeHangUpCalls::smcHangUpCalls_StateMachFailure(TVSI_StateMachineController*,
                                                             const IPtr<IErrorObject>& error,
                                                             bool& bRaiseException) {
  // Recorded even without a requester, since the end of the batch is judged by this list.
  failed_.push_back(currentItem_);
  callID_ = -1;
  if (!requester_) return;
  requester_->sendErrorToRemoteClient(error, false);
  // Changed only after the requester has been sent the error; with no requester the controller's
  // own choice stands.
  bRaiseException = false;
}

void TframeSkypeHangUpCalls::smcHangUpCalls_BatchJobFinished(TVSI_StateMachineController*,
                                                             TVSI_StateMachine*) {
  if (!requester_) {
    postComponentDiagnosticMessage(
        "Attempted to post a completion result to the batch job submitter's tiny easy socket "
        "interface but it was unassigned.",
        Name());
    return;
  }
  // An empty list means that no run of this batch reported a failure. With 3 calls of which "57"
  // failed, the error below reads "1 of 3 calls could not be hung up (call IDs: 57)." The list is
  // not cleared here; the next hangUpCalls does that.
  if (failed_.empty()) {
    requester_->sendSimpleResult(newSimpleResult_basic(HANG_UP_CALLS_SUCCEEDED));
    return;
  }
  requester_->sendErrorToRemoteClient(
      IPtr<IErrorObject>(new TErrorObject(
          where("smcHangUpCallsBatchJobFinished") + IntToStr(int32_t(failed_.size())) + " of " +
          IntToStr(int32_t(batchSize_)) +
          " calls could not be hung up (call IDs: " + joined(failed_) + ").")),
      false);
}
