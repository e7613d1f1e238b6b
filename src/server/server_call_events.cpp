// The server core's Skype call events: a call of a telepresence user is answered, the call
// manager shown while the call is in progress, the app-to-app stream noted, and at the call's
// end the robot disconnected. GUI thread only: the Skype component runs every handler there.
#include <string>

#include "foundation/records/identity_records.h"
#include "requests/request_step_component.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "server/hubrion_server_core.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_events.h"

namespace {
constexpr const char* kCallFinished = "(TfrmMainHubrion.SkypeComponent1vsi_OnCallIsFinished) ";
}  // namespace

void THubrionServerCore::answerIncomingCall(const IPtr<ISkypeIncomingCallIsReady>& intf) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!intf)
    throw Exception(
        "(TfrmMainHubrion.SkypeComponent1vsi_OnIncomingCallIsReadyg) The incoming call detail "
        "object is unassigned.");
  const TSkypeCall call = intf->getSkypeCall();
  // Anyone else's call keeps ringing: the server never answers it.
  if (!ports_.isTelepresenceUser(call.partnerHandle)) return;
  ports_.skypeCommManager.get()->cmdAnswerCall(call.callID, face_.componentName());
  face_.logMessage(
      Format("Picking up call ID(%d) for a remote session with the remote caller named: %s",
             {call.callID, call.partnerHandle}));
}

void THubrionServerCore::callInProgress() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const TSkypeCall call = ports_.skypeCommManager.get()->getCurrentCall();
  face_.logMessage("Call from (" + call.partnerHandle +
                   ") in progress.  Call ID: " + IntToStr(call.callID));
  if (!face_.showCallManager())
    face_.logMessage("The Skype call manager form has not been made: nothing shown.");
}

void THubrionServerCore::ap2apStreamIsReady() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  face_.logMessage("Skype AP2AP connection made.");
  state_.FAP2APStreamReady = true;
}

void THubrionServerCore::callIsFinished() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string s = kCallFinished;
  if (!state_.FRecordingInProgress) {
    face_.logMessage(s + "No recording is running: none stopped.");
  } else if (!state_.FStopRecordingRequested) {
    // Once per recording: a stop command after this one does nothing.
    state_.FStopRecordingRequested = true;
    dodoStopRecordingReelwright();
  }
  if (m_.RQS_DisconnectRovio_) {
    // This program's own resource ID with no end point: the step engine refuses an empty one.
    TExtendedResourceID local;
    getLocalExtendedResourceID(local);
    m_.RQS_DisconnectRovio_->executeRegular(face_.requestStepManager(), local, false, false);
  } else
    face_.logMessage(s + "The Rovio disconnect machine has not been made: nothing disconnected.");
  state_.FAP2APStreamReady = false;
}

void THubrionServerCore::sendPlainTextErrorToCaller(const std::string&) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  throw Exception("(TfrmMainHubrion.sendPlainTextErrorToCaller) Not implemented yet.");
}

void THubrionServerCore::sendRichErrorDocumentToCaller(const std::string&, const std::string&) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  throw Exception("(TfrmMainHubrion.sendRichErrorDocumentToCaller) Not implemented yet.");
}
