#include "skype/call_skype_user_frame.h"

#include "foundation/logs/component_log.h"
#include "foundation/records/exception_classes.h"
#include "foundation/records/identity_records.h"
#include "plat/debug_output.h"
#include "requests/machine_building.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_vocabulary.h"
#include "vcl/named_child.h"

namespace {

std::string where(const std::string& method) { return "(TframeCallSkypeUser." + method + ") "; }

struct TCallStatusLED {
  const char* status;
  bool blinking;
  int32_t color;
  int32_t speed;
};

// The LED of each status the frame shows; any other status changes the text only.
const TCallStatusLED kCallStatusLEDs[] = {
    {"FAILED", true, 1, 0},    {"REFUSED", true, 1, 0},    {"BUSY", true, 1, 0},
    {"CANCELLED", true, 1, 0}, {"FINISHED", false, 3, 2},  {"ROUTING", true, 4, 2},
    {"RINGING", true, 2, 1},   {"INPROGRESS", true, 0, 2},
};

}  // namespace

TframeCallSkypeUser::TframeCallSkypeUser(TComponent* AOwner) : TFrame(AOwner) {
  makeComponents();
  bindHandlers();
  SetMessageHandler(WM_FRAMESTARTUP, &TframeCallSkypeUser::WMInitialize);
}

TframeCallSkypeUser::~TframeCallSkypeUser() = default;

void TframeCallSkypeUser::DestroyContents() {
  *alive_ = false;
  // The monitor's keep-alive step leaves the request table with the frame.
  const std::string monitorID = rqsSkypeCallMsgMonitor->getRequestID();
  if (const IPtr<IManageRequestSteps> manager =
          rqsSkypeCallMsgMonitor->getSkypeRequestStepManager();
      manager && !monitorID.empty())
    manager->failureNotificationByRequestID(
        true, monitorID,
        IPtr<IErrorObject>(
            new TErrorObject(where("DestroyContents") + "The call monitor ends with its frame.")));
  statemCallSkypeUser->Free();  // and its steps
  statemCallSkypeUser = nullptr;
  stepWaitForCallStatus = stepInitializeCallMsgMonitor = stepConnectAP2AP = nullptr;
  rqsSkypeCallMsgMonitor->Free();
  rqsSkypeCallMsgMonitor = nullptr;
  TFrame::DestroyContents();
}

void TframeCallSkypeUser::makeComponents() {
  frameLEDWithStatus1 = newNamedChild<TframeLEDWithStatus>(this, this, "frameLEDWithStatus1");

  rqsSkypeCallMsgMonitor =
      newNamedChild<TRequestStepComponent>(this, this, "rqsSkypeCallMsgMonitor");
  rqsSkypeCallMsgMonitor->vsi_Description =
      "Looks for Skype call status messages for the call id we are monitoring";
  rqsSkypeCallMsgMonitor->vsi_TimeOutSecs = 0;

  statemCallSkypeUser = newMachine(this, this, "statemCallSkypeUser",
                                   "Makes an outgoing Skype call", CALL_SKYPE_USER_RUN_SECONDS);
  newSteps(this, statemCallSkypeUser,
           {{&stepWaitForCallStatus, "stepWaitForCallStatus", CALL_SKYPE_USER_CALL_STATUS_SECONDS,
             "Wait for incoming Call Status events"},
            {&stepInitializeCallMsgMonitor, "stepInitializeCallMsgMonitor",
             CALL_SKYPE_USER_PARTNER_HANDLE_SECONDS,
             "Initialize rqsSkypeCallMsgMonitor with the call ID it should monitor"},
            {&stepConnectAP2AP, "stepConnectAP2AP", CALL_SKYPE_USER_CONNECT_SECONDS,
             "Connects to the server's VOXHUB application"}});

  cmdClear = newNamedChild<TButton>(this, this, "cmdClear");
  cmdClear->SetCaption("Clear");
  cmdClear->SetHint("Press the button to clear the current status and LED");
}

void TframeCallSkypeUser::bindHandlers() {
  rqsSkypeCallMsgMonitor->vsi_OnExecuteStep = [](const IPtr<IPostMessageUserData>&) {};
  // The monitor's step lives in the request table and may outlive the frame by a posted message:
  // it reaches the frame only while the frame lives.
  rqsSkypeCallMsgMonitor->vsi_OnProcessSkypeResults =
      [this, alive = alive_](const IPtr<ISkypeEvent>& event, bool& finished) {
        if (*alive) rqsSkypeCallMsgMonitorProcessSkypeResults(event, finished);
      };
  statemCallSkypeUser->vsi_OnBgException = [this](TObject* s, const Exception& E, bool& raise) {
    statemCallSkypeUserBgException(s, E, raise);
  };
  statemCallSkypeUser->vsi_OnPreProcessResults = [this](TObject* s,
                                                        const IPtr<IPostMessageUserData>& r) {
    return statemCallSkypeUserPreProcessResults(s, r);
  };
  stepWaitForCallStatus->OnExecute = [this](TObject* s) { return stepWaitForCallStatusExecute(s); };
  stepWaitForCallStatus->OnProcessSkypeResults =
      [this](TObject* s, const IPtr<ISkypeEvent>& e, TStateMachineStepStatus& status,
             IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& error) {
        stepWaitForCallStatusProcessSkypeResults(s, e, status, extra, error);
      };
  stepInitializeCallMsgMonitor->OnExecute = [this](TObject* s) {
    return stepInitializeCallMsgMonitorExecute(s);
  };
  stepInitializeCallMsgMonitor->OnProcessSkypeResults =
      [this](TObject* s, const IPtr<ISkypeEvent>& e, TStateMachineStepStatus& status,
             IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& error) {
        stepInitializeCallMsgMonitorProcessSkypeResults(s, e, status, extra, error);
      };
  stepConnectAP2AP->OnExecute = [this](TObject* s) { return stepConnectAP2APExecute(s); };
  stepConnectAP2AP->OnProcessSkypeResults =
      [this](TObject* s, const IPtr<ISkypeEvent>& e, TStateMachineStepStatus& status,
             IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& error) {
        stepConnectAP2APProcessSkypeResults(s, e, status, extra, error);
      };
  cmdClear->OnClick = [this](TObject*) { resetStatusLED(); };
}

void TframeCallSkypeUser::WMInitialize(TMessage&) { started_ = true; }

// --- operations ---

void TframeCallSkypeUser::callSkypeUser(const std::string& handle) {
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  if (!monitorStarted_) {
    rqsSkypeCallMsgMonitor->executeSkype(local, false);
    monitorStarted_ = true;
  }
  resetStatusLED();
  handle_ = handle;
  // The monitor follows the new attempt's call once its partner handle is known, not the call of
  // an attempt before.
  callID_ = -1;
  statemCallSkypeUser->executeSkype(local, true, 0);
}

void TframeCallSkypeUser::resetStatusLED() {
  frameLEDWithStatus1->setBlinking(false);
  frameLEDWithStatus1->setLEDColor(3);
  frameLEDWithStatus1->setStatusText("");
}

void TframeCallSkypeUser::setCallID(int32_t callID) {
  if (callID <= 0) throw Exception(where("setCallID") + "Invalid call ID: " + IntToStr(callID));
  callID_ = callID;
}

void TframeCallSkypeUser::showCallStatus(const std::string& status) {
  frameLEDWithStatus1->setStatusText(status);
  for (const TCallStatusLED& led : kCallStatusLEDs) {
    if (status != led.status) continue;
    frameLEDWithStatus1->setLEDColor(led.color);
    frameLEDWithStatus1->setBlinkSpeed(led.speed);
    frameLEDWithStatus1->setBlinking(led.blinking);
    return;
  }
}

void TframeCallSkypeUser::showCallStatusUnlessEnded(const std::string& status) {
  // A call that ended stays ended: a status of it handled late (the monitor's results and the
  // attempt's come by different roads) does not show over its end.
  if (isSkypeCallStatusEnded(frameLEDWithStatus1->getStatusText())) return;
  showCallStatus(status);
}

// --- the monitor ---

void TframeCallSkypeUser::rqsSkypeCallMsgMonitorProcessSkypeResults(const IPtr<ISkypeEvent>& event,
                                                                    bool&) {
  int32_t callID = 0;
  std::string status;
  if (callID_ > 0 && isSkypeCallStatusChange(event, callID, status) && callID == callID_)
    showCallStatusUnlessEnded(status);
}

// --- the machine ---

int32_t TframeCallSkypeUser::attemptCallID() {
  if (!statemCallSkypeUser->variableExists(PARM_SKYPE_CALL_CALL_ID)) return -1;
  const Variant value = statemCallSkypeUser->getVariable(PARM_SKYPE_CALL_CALL_ID);
  return VarIsNull(value) ? -1 : value.AsInteger();
}

void TframeCallSkypeUser::connectToVoxhub(const std::string& partnerHandle) {
  std::string sentText;
  getGlobalSkypeCommManager()->connectToRemoteApplication(
      SKYPE_APPLICATION_NAME, partnerHandle, statemCallSkypeUser->getCurrentRequestID(), sentText);
}

void TframeCallSkypeUser::statemCallSkypeUserBgException(TObject*, const Exception& E,
                                                         bool& bRaiseException) {
  // A step that raised or ran out of time ends the attempt as failed, with the reason logged:
  // nothing is left running and nothing is raised into the message loop.
  bRaiseException = false;
  postComponentErrorMessage(E.Message, Name());
  const bool isTimeOut = dynamic_cast<const ETimeOut*>(&E) != nullptr;
  statemCallSkypeUser->triggerFailureNotification(IPtr<IErrorObject>(
      new TErrorObject(E.Message, STATEM_ERROR, isTimeOut, true, E.ClassName(), nullptr)));
}

IPtr<IStateMachineStepResult> TframeCallSkypeUser::statemCallSkypeUserPreProcessResults(
    TObject*, const IPtr<IPostMessageUserData>& intf) {
  IPtr<ISkypeEvent> event;
  const int32_t ourCall = attemptCallID();
  if (ourCall <= 0 || !Supports(intf, event)) return nullptr;
  int32_t callID = 0;
  std::string status;
  if (!isSkypeCallStatusChange(event, callID, status) || callID != ourCall) return nullptr;
  // The newest status of our call is kept: a step that shows it later (the monitor's start, when
  // the partner's name comes) must not show an older one over it.
  statemCallSkypeUser->setInitializeVariable(PARM_SKYPE_CALL_STATUS, Variant(status));
  // The run is ended here and the result consumed: between two steps the machine ignores the
  // results it receives, and the end of the call must not be lost there.
  if (isSkypeCallStatusFailure(status)) {
    const std::string text =
        "Outgoing call attempt to " + handle_ + " failed with status: " + status;
    postComponentErrorMessage(text, Name());
    showCallStatus(status);
    statemCallSkypeUser->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject(text)));
    return statemCallSkypeUser->buildPreProcessResults_stepresult(STEP_STATUS_DISCARD_RESULT);
  }
  if (status == "FINISHED") {
    statemCallSkypeUser->triggerSuccess(nullptr);
    return statemCallSkypeUser->buildPreProcessResults_stepresult(STEP_STATUS_DISCARD_RESULT);
  }
  return nullptr;
}

IPtr<IStateMachineStepResult> TframeCallSkypeUser::stepWaitForCallStatusExecute(TObject*) {
  // A new attempt knows no call yet.
  statemCallSkypeUser->setInitializeVariable(PARM_SKYPE_CALL_CALL_ID, Variant(int32_t(-1)));
  statemCallSkypeUser->setInitializeVariable(PARM_SKYPE_CALL_STATUS, Variant(std::string()));
  if (Trim(handle_).empty())
    throw Exception(where("stepWaitForCallStatus") + "The remote server call name is empty.");
  getGlobalSkypeCommManager()->cmdCallSkypeUser(handle_,
                                                statemCallSkypeUser->getCurrentRequestID());
  return nullptr;
}

void TframeCallSkypeUser::stepWaitForCallStatusProcessSkypeResults(TObject*,
                                                                   const IPtr<ISkypeEvent>& event,
                                                                   TStateMachineStepStatus&,
                                                                   IPtr<IPostMessageUserData>&,
                                                                   IPtr<IErrorObject>&) {
  // Only the status that answers this run's CALL names its call: a status of another call that
  // comes first is not ours.
  IPtr<ISKD_CallStatus> callStatus;
  if (!querySkypeEventData(event, callStatus)) return;
  if (callStatus->getCommandID() != statemCallSkypeUser->getCurrentRequestID()) return;
  const TSKDRec_CallStatus rec = callStatus->getCallStatus();
  statemCallSkypeUser->setInitializeVariable(PARM_SKYPE_CALL_STATUS, Variant(rec.status));
  statemCallSkypeUser->setInitializeVariable(PARM_SKYPE_CALL_CALL_ID, Variant(rec.callID));
  statemCallSkypeUser->nextStep();
}

IPtr<IStateMachineStepResult> TframeCallSkypeUser::stepInitializeCallMsgMonitorExecute(TObject*) {
  std::string sentText;
  getGlobalSkypeCommManager()->cmdGetCallPartnerHandle(
      attemptCallID(), statemCallSkypeUser->getCurrentRequestID(), sentText);
  return nullptr;
}

void TframeCallSkypeUser::stepInitializeCallMsgMonitorProcessSkypeResults(
    TObject*, const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
    IPtr<IErrorObject>&) {
  std::string partner;
  if (!isSkypeCallPartnerHandle(event, statemCallSkypeUser->getCurrentRequestID(), partner)) return;
  if (partner != handle_) return;
  setCallID(attemptCallID());
  const std::string status = statemCallSkypeUser->getVariable(PARM_SKYPE_CALL_STATUS).AsString();
  showCallStatusUnlessEnded(status);
  // A call that failed before its partner's name came is ending the run: nothing is connected.
  if (isSkypeCallStatusFailure(status)) return;
  OutputDebugString("CONNECTING TO VOXHUB APPLICATION STREAM *******************");
  connectToVoxhub(partner);
  statemCallSkypeUser->nextStep();
}

IPtr<IStateMachineStepResult> TframeCallSkypeUser::stepConnectAP2APExecute(TObject*) {
  // The CONNECT went out with the partner handle. A second CONNECT while the first is still
  // being made can open a second stream to the same partner, so this step asks for the streams
  // list instead: its answer, or the list that the stream's opening brings, ends the run, also
  // when the opening's list came while the machine was changing steps.
  std::string sentText;
  getGlobalSkypeCommManager()->getStreamsList(SKYPE_APPLICATION_NAME,
                                              statemCallSkypeUser->getCurrentRequestID(), sentText);
  return nullptr;
}

void TframeCallSkypeUser::stepConnectAP2APProcessSkypeResults(TObject*,
                                                              const IPtr<ISkypeEvent>& event,
                                                              TStateMachineStepStatus& status,
                                                              IPtr<IPostMessageUserData>&,
                                                              IPtr<IErrorObject>&) {
  IPtr<ISKD_StreamsListUpdate> streams;
  if (!isSkypeStreamsListUpdate(event, streams)) return;
  if (streams->getApplicationName() != SKYPE_APPLICATION_NAME) return;
  // The list that holds the stream to the called server; a list without it (another stream
  // closed) is not the answer.
  for (const TSkypeApplicationStreamIDRec& stream : streams->getStreams()) {
    if (stream.partnerHandle != handle_) continue;
    status = STEP_STATUS_SUCCEEDED;
    return;
  }
}
