#include "client/remlink_logic_form.h"

#include <memory>

#include "foundation/logs/component_log.h"
#include "foundation/logs/errors_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/system/controls_windows.h"
#include "plat/debug_output.h"
#include "plat/thread.h"
#include "requests/formatted_error_message.h"
#include "requests/rqs_error_details.h"
#include "rtl/exception.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_link_registration.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"

TfrmMain* frmMain = nullptr;

namespace {

constexpr const char* kStartUp = "(TfrmMain.WMAppStartup) ";
constexpr const char* kChain = "(TfrmMain.WMGlobalInitComplete) ";
constexpr const char* kShutDown = "(TfrmMain.shutDownForm) ";
constexpr const char* kBarrierFailure =
    "(TfrmMain.WMGlobalInitComplete) Global initialization failed.  The following objects have "
    "not reported in yet: ";

std::string joinNames(const TDynamicWinControlsArray& controls) {
  std::string names;
  for (const TWinControl* control : controls)
    names += (names.empty() ? "" : ", ") + control->Name();
  return names;
}

}  // namespace

TfrmMain::TfrmMain(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmMain");
  SetCaption(REMLINK_LOGIC_FORM_CAPTION);
  restorePositionAtStartUp_ = true;
  startUpOnActivate_ = true;
  OutputDebugString("Main thread ID is :" + std::to_string(GetCurrentThreadId()) + ".");
  PageControl1 = addControl<TPageControl>(this, "PageControl1");
  tabMain = newTabSheet(this, PageControl1, "tabMain", "Main");
  tabErrors = newTabSheet(this, PageControl1, "tabErrors", "Errors");
  tabRRM = newTabSheet(this, PageControl1, "tabRRM", "RRM");
  tabSkype = newTabSheet(this, PageControl1, "tabSkype", "Skype");
  tabRequestStepComponents =
      newTabSheet(this, PageControl1, "tabRequestStepComponents", "Request Step Components");
  memoLog = addControl<TMemo>(tabMain, "memoLog");
  memoErrors = addControl<TMemo>(tabErrors, "memoErrors");
  // The result manager asks for its Skype connections as it is made: the link's services come
  // first (the comm manager frame registers them again, to the same end).
  registerSkypeLinkServices();
  frameRequestResultManager1 =
      addControl<TframeRequestResultManager>(tabRRM, "frameRequestResultManager1");

  rqsProcessChatMsgReceivedNotify = addControl<TRequestStepComponent>(
      tabRequestStepComponents, "rqsProcessChatMsgReceivedNotify");
  rqsProcessChatMsgReceivedNotify->vsi_Description =
      "Process incoming chat messages that contain responses to authorization requests";
  rqsProcessLiveAuthResponses =
      addControl<TRequestStepComponent>(tabRequestStepComponents, "rqsProcessLiveAuthResponses");
  rqsProcessLiveAuthResponses->vsi_Description = "Process authorization responses";
  errGlobal_ = addControl<TErrorReportRecoverComponent>(tabRequestStepComponents, "errGlobal_");
  errGlobal_->vsi_Report = [this](TObject* Sender, const IPtr<IUnhandledException>& report) {
    errGlobal_Report(Sender, report);
  };
  memoLog->Clear();
  SetMessageHandler(WM_GLOBAL_INITIALIZATION_COMPLETE, &TfrmMain::WMGlobalInitializationComplete);
  SetMessageHandler(WM_ERROR_TO_MAIN_FORM, &TfrmMain::WMErrorLog);
  frmMain = this;
}

TfrmMain::~TfrmMain() {
  shutDownForm();
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::traceStep(const std::string& line) {
  trace_.push_back(line);
  OutputDebugString(line);
}

void TfrmMain::startUpForm() {
  const std::string s = kStartUp;
  shutDown_ = false;
  traceStep(s + "1. Started; window position restored.");

  if (skypeRequestResultManagerForm_) {
    makeFormAChildOf(skypeRequestResultManagerForm_, tabSkype, true);
    traceStep(s + "2. Skype request result manager docked.");
  } else {
    traceStep(s + "2. No Skype request result manager form: nothing docked.");
  }

  traceStep(s + "3. The client dataset manager is not built yet: no datasets opened.");
  traceStep(s + "4. The wizards are not built yet: none given an assistant.");

  createGlobalInitializationObjectObject(
      IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1)),
      Handle(), REMLINK_BARRIER_TIME_OUT_SECONDS, barrier_,
      [this](const std::string& msg) { frameRequestResultManager1->postFocusLogLine(msg); },
      nullptr,
      [this](TObject*, const TDynamicWinControlsArray& pending, bool& bDefaultErrorHandling) {
        onBarrierTimeOut(pending, bDefaultErrorHandling);
      });
  barrier_->waitForGlobalInitialization();
  traceStep(s + "5. Start-up barrier started (" + std::to_string(REMLINK_BARRIER_TIME_OUT_SECONDS) +
            " s).");
  traceStep(s + "6. The chat notification queue is not built yet: none fetched.");
}

void TfrmMain::onBarrierTimeOut(const TDynamicWinControlsArray& pending,
                                bool& bDefaultErrorHandling) {
  // The failure is the form's to show, and the chain runs all the same: without it the client
  // would never attach to Skype.
  bDefaultErrorHandling = false;
  barrierFailure_ = joinNames(pending);
  PostMessage(Handle(), WM_GLOBAL_INITIALIZATION_COMPLETE, 0, 0);
}

void TfrmMain::WMGlobalInitializationComplete(TMessage&) {
  if (chainRun_ || shutDown_ || isApplicationClosing()) return;
  chainRun_ = true;
  if (!barrierFailure_.empty()) {
    const std::string text = kBarrierFailure + barrierFailure_;
    traceStep(text);
    showError(text, "(GlobalInitialization)");
    ShowMessage(text);
  }
  runStartChain();
}

void TfrmMain::runStartChain() {
  const std::string s = kChain;
  try {
    const bool broadcast = getGlobalSkypeCommManager()->initiateSkype(REMLINK_STARTUP_CALLER_LABEL);
    traceStep(s + "1. Attaching to Skype" + (broadcast ? " (discovery broadcast)." : "."));
  } catch (const std::exception& e) {
    traceStep(s + "1. Attaching to Skype failed: " + e.what());
    showError(e.what(), "(initiateSkype)");
  }
  traceStep(s + "2. The two-accounts notice is not built yet: not shown.");
  traceStep(s + "3. The Skype detection wizard is not built yet: not shown.");
  traceStep(s + "4. The headset configuration wizard is not built yet: not shown.");
  traceStep(s + "5. The chat-message monitor is not built yet: not started.");
  traceStep(s + "6. The live-response monitor is not built yet: not started.");
  if (showWelcomePage_) {
    showWelcomePage_();
    traceStep(s + "7. Welcome page shown.");
  } else {
    traceStep(s + "7. No main window: no welcome page.");
  }
}

void TfrmMain::showError(const std::string& text, const std::string& className) {
  memoErrors->Lines()->Add(className + " " + text);
}

void TfrmMain::WMErrorLog(TMessage& Message) {
  if (isApplicationClosing()) {
    // Dropped, its object released with it.
    IPtr<IPostMessageUserData> dropped;
    postedMessageToUserDataIntf(Message, dropped);
    return;
  }
  const IPtr<IPostMessageUserData> obj =
      takePostedObject(Message, WM_ERROR_TO_MAIN_FORM,
                       "(TfrmMain.errorLog) Received interface pointer was unassigned.");
  std::string text;
  TbuildFormattedErrorMessage(obj, text);
  showError(text, "(WMErrorLog)");
}

void TfrmMain::handleApplicationException(const Exception& E) {
  std::unique_ptr<Exception> error = E.Clone();
  processRequestStepErrorDetails(Handle(), *error);
  postUnhandledException(error->Message, errGlobal_, nullptr);
}

void TfrmMain::errGlobal_Report(TObject*, const IPtr<IUnhandledException>& report) {
  std::string text;
  report->getErrorMessage(text);
  ShowErrorMessage(text, false);
  frameRequestResultManager1->postFocusLogLine(text);
  showError("UNHANDLED EXCEPTION: " + text, "(" + report->getObjectInstance()->ClassName() + ")");
}

void TfrmMain::closeForm(bool) { shutDownForm(); }

void TfrmMain::shutDownForm() {
  if (shutDown_) return;
  shutDown_ = true;
  traceStep(std::string(kShutDown) + "Shutting down.");
  // The barrier lets go of this form's result manager, which goes with the form.
  IPtr<IShutdownNotification> barrier;
  if (Supports<IShutdownNotification>(barrier_.get(), barrier)) barrier->notifyShutdown();
  barrier_ = nullptr;
}

void installRemlinkExceptionHandler() {
  Application->OnException = [](TObject*, const Exception& E) {
    // Nothing is reported once the program is on its way out.
    if (isApplicationClosing() || Application->Terminated()) return;
    try {
      if (frmMain) {
        frmMain->handleApplicationException(E);
      } else {
        ShowErrorMessage(E.Message, false);
      }
    } catch (const std::exception& failure) {
      // The handler's own failure must not end in the loop's dialog.
      OutputDebugString(std::string("(installRemlinkExceptionHandler) Reporting an exception "
                                    "failed: ") +
                        failure.what() + " (reporting: " + E.Message + ")");
    }
  };
}
