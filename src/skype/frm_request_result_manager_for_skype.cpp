/*
 * Builds the window around the comm manager frame and ties that frame's life to the form's. The
 * constructor lays out the help, a splitter and the frame from top to bottom, then leaves the rest
 * to the message loop: a posted WM_APP_STARTUP and a timer tick that starts the frame and the
 * socket server. Showing logs, setting events and the report are passed on to the frame or to the
 * result manager inside it. On destruction the timer stops and the global manager is given up
 * while the frame still exists.
 */
#include "skype/frm_request_result_manager_for_skype.h"

#include "foundation/messaging/window_messages.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "requests/global_skype_rrm.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace {
const std::string kResultsRule = "=============================";
}  // namespace

TfrmRequestResultManagerForSkype::TfrmRequestResultManagerForSkype(TComponent* AOwner)
    : TShellForm(AOwner) {
  // A second form is refused before it makes a second frame.
  OutputDebugString("(TfrmRequestResultManagerForSkype.FormCreate) in constructor.");
  // The global is only tested here, not set, so the form's maker must assign it after
  // construction.
  if (getGlobalSkypeRequestStepManager())
    throw Exception(
        "(TfrmRequestResultManagerForSkype.FormCreate) The global Skype RRM  has already been "
        "assigned.");
  restorePositionAtStartUp_ = true;
  SetName("frmRequestResultManagerForSkype");
  SetCaption("Skype - Request Result Manager");
  frameHelpInstructionsLite1 = new TframeHelpInstructionsLite(this);
  frameHelpInstructionsLite1->SetName("frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetParent(this);
  frameHelpInstructionsLite1->SetAlign(alTop);
  // Room for the help above the frame's tabs and logs.
  SetClientWidth(720);
  SetClientHeight(520);
  frameHelpInstructionsLite1->SetHeight(90);
  Splitter1 = addControl<TSplitter>(this, "Splitter1");
  Splitter1->SetAlign(alTop);
  frameSkypeCommManager1 = new TframeSkypeCommManager(this);
  frameSkypeCommManager1->SetName("frameSkypeCommManager1");
  frameSkypeCommManager1->SetParent(this);
  // Takes the space that the two top-aligned controls above it leave.
  frameSkypeCommManager1->SetAlign(alClient);
  // The form's own binding only forwards to the frame's handler.
  frameSkypeCommManager1->SkypeComponent1->vsi_OnCallInProgress =
      [this](TSkypeComponent* s, const IPtr<ISKD_CallStatus>& status) {
        return frameSkypeCommManager1->SkypeComponent1CallInProgress(s, status);
      };
  timInitialize = new TTimer(this);
  timInitialize->SetName("timInitialize");
  timInitialize->OnTimer = [this](TObject* s) { timInitializeTimer(s); };
  timInitialize->SetEnabled(true);
  SetMessageHandler(WM_SHOW_REQUEST_RESULT_MANAGER_LOG,
                    &TfrmRequestResultManagerForSkype::WMShowRequestResultManagerLog);
  FormCreate();
}

TfrmRequestResultManagerForSkype::~TfrmRequestResultManagerForSkype() = default;

void TfrmRequestResultManagerForSkype::FormCreate() {
  // Posted rather than sent, so the start-up is handled from the message loop and not inside the
  // constructor.
  PostMessage(Handle(), WM_APP_STARTUP, 0, 0);
}

void TfrmRequestResultManagerForSkype::DoDestroy() {
  // Stopped first, so that no tick reaches the frame while the form is going down.
  timInitialize->SetEnabled(false);
  // Must come before the inherited DoDestroy, because getRequestResultManager reads through the
  // embedded frame.
  forgetGlobalSkypeRequestStepManager(getRequestResultManager());
  TShellForm::DoDestroy();
}

IPtr<IManageRequestSteps> TfrmRequestResultManagerForSkype::getRequestResultManager() {
  return IPtr<IManageRequestSteps>(
      static_cast<IManageRequestSteps*>(frameSkypeCommManager1->frameRequestResultManager1));
}

void TfrmRequestResultManagerForSkype::setRRMEvents(TRRMEvents* events) {
  frameSkypeCommManager1->setRRMEvents(events);
}

void TfrmRequestResultManagerForSkype::startUpForm() {
  frameSkypeCommManager1->pagMain->SetActivePageIndex(0);
  TframeRequestResultManager* manager = frameSkypeCommManager1->frameRequestResultManager1;
  manager->pagMain->SetActivePageIndex(0);
}

void TfrmRequestResultManagerForSkype::timInitializeTimer(TObject*) {
  // Switching the timer off first makes this a one-time step; another tick would post the start-up
  // and start the socket server again.
  timInitialize->SetEnabled(false);
  postFrameStartUpMessage(this);
  socketServerPort_ = frameSkypeCommManager1->frameRequestResultManager1->startSocketServer(0);
}

void TfrmRequestResultManagerForSkype::showRequestResultManagerLog() {
  // Two page controls are nested: the outer one must show the manager's tab before the inner
  // choice of the focus log can be seen.
  frameSkypeCommManager1->pagMain->SetActivePage(frameSkypeCommManager1->tabRequestResultManager);
  TframeRequestResultManager* manager = frameSkypeCommManager1->frameRequestResultManager1;
  manager->pagMain->SetActivePage(manager->tabFocusLog);
}

void TfrmRequestResultManagerForSkype::WMShowRequestResultManagerLog(TMessage&) {
  showRequestResultManagerLog();
}

void TfrmRequestResultManagerForSkype::getDiagnosticReport(std::string& text) {
  std::string frameReport;
  frameSkypeCommManager1->getDiagnosticReport(frameReport);
  // Replaces whatever text held before; nothing is appended to the caller's string.
  text = "\r\n" + kResultsRule + " ~~~BEGIN: " + ClassName() +
         " ========================\r\n\r\n    Date: " + DateTimeToStr(Now()) + "\r\n\r\n" +
         frameReport + kResultsRule + " ~~~END: " + ClassName() + " ========================";
}
