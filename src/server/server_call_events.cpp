// TfrmMainHubrion's Skype call events: a call of a telepresence user is answered, the call
// manager shown while the call is in progress, the app-to-app stream noted, and at the call's
// end the robot disconnected. GUI thread only: SkypeComponent1 runs every handler there.
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/identity_records.h"
#include "requests/request_result_manager.h"
#include "requests/request_step_component.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "server/main_hubrion_form.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_component.h"
#include "skype/skype_events.h"

namespace {
constexpr const char* kCallFinished = "(TfrmMainHubrion.SkypeComponent1vsi_OnCallIsFinished) ";
}  // namespace

void TfrmMainHubrion::bindSkypeCallEvents() {
  // Each event to its handler of this form.
  const auto to = [this](auto handler) {
    return [this, handler](TSkypeComponent* sender, const auto& detail) {
      return (this->*handler)(sender, detail);
    };
  };
  SkypeComponent1->vsi_OnCallIsRinging = to(&TfrmMainHubrion::SkypeComponent1vsi_OnCallIsRinging);
  SkypeComponent1->vsi_OnIncomingCallIsReady =
      to(&TfrmMainHubrion::SkypeComponent1vsi_OnIncomingCallIsReady);
  SkypeComponent1->vsi_OnCallInProgress = to(&TfrmMainHubrion::SkypeComponent1vsi_OnCallInProgress);
  SkypeComponent1->vsi_OnAP2APStreamIsReady =
      to(&TfrmMainHubrion::SkypeComponent1vsi_OnAP2APStreamIsReady);
  SkypeComponent1->vsi_OnCallIsFinished = to(&TfrmMainHubrion::SkypeComponent1vsi_OnCallIsFinished);
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnCallIsRinging(TSkypeComponent*,
                                                         const IPtr<ISKD_CallStatus>&) {
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnIncomingCallIsReady(
    TSkypeComponent*, const IPtr<ISkypeIncomingCallIsReady>& intf) {
  if (!intf)
    throw Exception(
        "(TfrmMainHubrion.SkypeComponent1vsi_OnIncomingCallIsReadyg) The incoming call detail "
        "object is unassigned.");
  const TSkypeCall call = intf->getSkypeCall();
  // Anyone else's call keeps ringing: the server never answers it.
  if (!frmD || !frmD->isTelepresenceUser(call.partnerHandle)) return true;
  getGlobalSkypeCommManager()->cmdAnswerCall(call.callID, Name());
  logMessage(Format("Picking up call ID(%d) for a remote session with the remote caller named: %s",
                    {call.callID, call.partnerHandle}));
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnCallInProgress(TSkypeComponent*,
                                                          const IPtr<ISKD_CallStatus>&) {
  const TSkypeCall call = getGlobalSkypeCommManager()->getCurrentCall();
  logMessage("Call from (" + call.partnerHandle +
             ") in progress.  Call ID: " + IntToStr(call.callID));
  if (TfrmManageSkypeCallToRobot* callManager = callManagerForm())
    callManager->Show();
  else
    logMessage("The Skype call manager form has not been made: nothing shown.");
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnAP2APStreamIsReady(
    TSkypeComponent*, const IPtr<ISkypeCallEnvironmentIsReady>&) {
  logMessage("Skype AP2AP connection made.");
  FAP2APStreamReady = true;
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnCallIsFinished(TSkypeComponent*,
                                                          const IPtr<ISKD_CallStatus>&) {
  const std::string s = kCallFinished;
  if (!FRecordingInProgress) {
    logMessage(s + "No recording is running: none stopped.");
  } else if (!FStopRecordingRequested) {
    // Once per recording: a stop command after this one does nothing.
    FStopRecordingRequested = true;
    dodoStopRecordingReelwright();
  }
  if (RQS_DisconnectRovio_) {
    // This program's own resource ID with no end point: the step engine refuses an empty one.
    TExtendedResourceID local;
    getLocalExtendedResourceID(local);
    RQS_DisconnectRovio_->executeRegular(
        IPtr<IManageRequestSteps>(
            static_cast<IManageRequestSteps*>(frameRequestResultManager_sendrobotcmds)),
        local, false, false);
  } else
    logMessage(s + "The Rovio disconnect machine has not been made: nothing disconnected.");
  FAP2APStreamReady = false;
  return true;
}

void TfrmMainHubrion::sendPlainTextErrorToCaller(const std::string&) {
  throw Exception("(TfrmMainHubrion.sendPlainTextErrorToCaller) Not implemented yet.");
}

void TfrmMainHubrion::sendRichErrorDocumentToCaller(const std::string&, const std::string&) {
  throw Exception("(TfrmMainHubrion.sendRichErrorDocumentToCaller) Not implemented yet.");
}
