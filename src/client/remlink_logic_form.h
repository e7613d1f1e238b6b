#pragma once
// TfrmMain ("REMLINK"): the client's logic form, docked into the main window's "Debug" tab. Its
// start-up opens the client's datasets and starts the process-wide start-up barrier (5 s);
// the barrier's completion (0x4C0) runs the start chain: attach to Skype, the two-accounts
// notice, the Skype detection wizard and, unless it was cancelled, the headset configuration
// wizard (modally, each in turn), the chat-message monitor, the live-response monitor and the
// welcome page. When the barrier times out, the names of the participants that did not report in
// are shown and the chain runs all the same. The chat-message monitor queues every received chat
// message's report and wakes its worker, which takes the reports in the order they arrived, asks
// Skype (through the commonly used request steps) for each message's author and, when the author is
// a server with a pending access request, for its body; an "authresponse" field in it goes as a
// TSkypeAuthorizationResponse to the subscribed live-response monitor, which adds the server
// only when the answer grants access; a refusal is shown and adds nothing. Error texts posted to
// the main window (0x40E), unhandled exceptions and the worker's failures are shown on the
// Errors tab and on the driving screen's. Some of its components stay dormant, built as designed
// and never started: the headset event simulator procsimProcessEmotivEvents and the older
// pending-request machinery (TPendingAuthReqsMachinery); the "Other" tab holds the developer's
// test controls (TRemlinkLogicTestTab), and a help frame on a picture panel shows
// "remlink-welcome-screen.rtf".
//
// GUI thread only, except the chat worker's pass (procsimProcessChatMsgNotificationsThreadExecute),
// which runs on its simulator's worker thread and touches no form: it reaches Skype and the
// client's tables only through thread-safe request steps and posts its failures to this form.
// Nothing here shows a dialog except the barrier's failure and the start chain's notice and
// wizards; nothing is sent off the machine but
// the Skype commands.
#include <memory>
#include <string>
#include <vector>

#include "client/chat_msg_received_notify_collection.h"
#include "client/emotiv_event_processor.h"
#include "client/pending_auth_reqs_machinery.h"
#include "client/remlink_logic_test_tab.h"
#include "client/skype_authorization_response.h"
#include "crossthread/global_initialization.h"
#include "crossthread/procedural_call_simulator.h"
#include "foundation/system/global_initialization_poll.h"
#include "requests/error_report_component.h"
#include "requests/request_result_manager.h"
#include "requests/request_step_component.h"
#include "shellkit/help_frames.h"
#include "shellkit/see_through_panel.h"
#include "shellkit/shell_form.h"
#include "skype/first_run_wizard_chain.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/tab_controls.h"

class TfrmMiniNav;
class TfrmNewServerAccessPrivileges;
class TfrmRequestResultManagerForSkype;

// How long the start-up barrier waits for its participants.
inline constexpr int32_t REMLINK_BARRIER_TIME_OUT_SECONDS = 5;
// What each of the chat worker's Skype and table queries may take.
inline constexpr int32_t REMLINK_CHAT_QUERY_TIME_OUT_SECONDS = 30;
// How long the chat worker waits for a report when none is queued (a new one ends the wait).
inline constexpr DWORD REMLINK_CHAT_WORKER_IDLE_MS = 1000;
// The client's caller text when it attaches to Skype at start-up.
inline constexpr const char* REMLINK_STARTUP_CALLER_LABEL = "(STARTUP)";
inline constexpr const char* REMLINK_LOGIC_FORM_CAPTION = "REMLINK";
inline constexpr const char* REMLINK_WELCOME_HELP_DOCUMENT = "remlink-welcome-screen.rtf";
inline constexpr const char* REMLINK_EMOTIV_EVENTS_NOT_IMPLEMENTED =
    "(TfrmMain.procsimProcessEmotivEventsThreadExecute) Not implemented yet.";

class TfrmMain : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmMain, TShellForm)
  explicit TfrmMain(TComponent* AOwner);
  ~TfrmMain() override;

  // --- design-time components ---
  TPageControl* PageControl1 = nullptr;
  TTabSheet* tabMain = nullptr;
  TTabSheet* tabErrors = nullptr;
  TTabSheet* tabRRM = nullptr;
  TTabSheet* tabSkype = nullptr;
  TTabSheet* tabRequestStepComponents = nullptr;
  TMemo* memoLog = nullptr;
  TMemo* memoErrors = nullptr;
  TframeRequestResultManager* frameRequestResultManager1 = nullptr;
  TRequestStepComponent* rqsProcessChatMsgReceivedNotify = nullptr;
  TProceduralCallSimulator* procsimProcessChatMsgNotifications = nullptr;
  TRequestStepComponent* rqsProcessLiveAuthResponses = nullptr;
  TErrorReportRecoverComponent* errGlobal_ = nullptr;
  // Never started: its pass raises REMLINK_EMOTIV_EVENTS_NOT_IMPLEMENTED.
  TProceduralCallSimulator* procsimProcessEmotivEvents = nullptr;
  // The dormant pending-request machinery's components (pendingRequests() holds their work).
  TVSI_StateMachine* atismPendingReqAuths_OLDNEWS = nullptr;
  TProceduralCallSimulator* procsimProcessPendingAuthReqResponses = nullptr;
  TSeeThroughPanel* pnlPicture = nullptr;
  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TTabSheet* tabGlobalRequestResultManager = nullptr;
  TTabSheet* tabOther = nullptr;
  // File (New, Load, Save and Save As do nothing; Exit closes the form) and Window >
  // Mini-Navigator (shows the driving screen), for the form used on its own.
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* mnuFile = nullptr;
  TMenuItem* mnuNew = nullptr;
  TMenuItem* mnuLoad = nullptr;
  TMenuItem* mnuSave = nullptr;
  TMenuItem* mnuSaveAs = nullptr;
  TMenuItem* mnuExit = nullptr;
  TMenuItem* mnuWindow = nullptr;
  TMenuItem* mnuMiniNavigator = nullptr;
  TPendingAuthReqsMachinery& pendingRequests() { return *pendingRequests_; }
  TRemlinkLogicTestTab& testTab() { return *testTab_; }
  // The headset event processor: made at start-up, freed at shut-down; nil otherwise.
  TEmotivEventProcessor* emotivEventProcessor() const { return emotivEventProcessor_.get(); }

  // The form the Skype request result manager lives on, docked into the "Skype" tab at
  // start-up (the program block hands it in; nil: nothing docked).
  void setSkypeRequestResultManagerForm(TfrmRequestResultManagerForSkype* form) {
    skypeRequestResultManagerForm_ = form;
  }
  // The driving screen: its Errors tab shows this form's errors, and its command steps run on
  // this form's request result manager (the program block hands it in; nil: none). The form
  // lets go of it when it is freed first.
  void setMiniNavForm(TfrmMiniNav* form);
  // What the chain's last step runs: the main window's welcome page (nil: none).
  void setShowWelcomePage(std::function<void()> showWelcomePage) {
    showWelcomePage_ = std::move(showWelcomePage);
  }

  // The start chain's forms: the two-accounts notice (shown unless its don't-show-again flag says
  // otherwise), then the wizards shown in turn through the wizard set, the Skype detection wizard
  // first; a Cancel ends them (the program block hands them in; none: the steps are skipped).
  void setStartChainForms(TCustomForm* twoAccountsNotice, std::vector<TFirstRunWizard> wizards) {
    twoAccountsNotice_ = twoAccountsNotice;
    startWizards_ = std::move(wizards);
  }

  // The forms the test tab's "Skype User Managerment" and the pending-request machine's
  // completion show (the program block hands them in; nil: none is shown).
  void setSkypeUserManagementForm(TCustomForm* form) { testTab_->setSkypeUserManagementForm(form); }
  void setNewServerAccessForm(TfrmNewServerAccessPrivileges* form) {
    pendingRequests_->setNewServerAccessForm(form);
  }

  // The steps start-up, the start chain and shut-down took, in order.
  const std::vector<std::string>& trace() const { return trace_; }
  // The names the barrier timed out on, joined with ", " (empty when it completed).
  const std::string& barrierFailure() const { return barrierFailure_; }

  // Once for the life of the form (close, then destroy, runs it once).
  void shutDownForm();

  // Shows an error text under its class name on the Errors tab and on the driving screen's.
  void showError(const std::string& text, const std::string& className);
  // The error text of a posted object (0x40E): ignored while the application closes; no object
  // raises "(TfrmMain.errorLog) Received interface pointer was unassigned.".
  void WMErrorLog(TMessage& Message);
  // The application-wide exception handler's work for one exception (GUI thread).
  void handleApplicationException(const Exception& E);

  // The live-response monitor's reading of one answer (GUI thread): a granting answer adds the
  // server (alerting the user); any other is shown as a refusal and adds nothing.
  void acceptAuthorizationResponse(const IPtr<ISkypeAuthorizationResponse>& response);

  // One pass of the chat worker (its simulator's worker thread only): takes the report that
  // arrived first and reads it; with none queued waits up to REMLINK_CHAT_WORKER_IDLE_MS for one.
  // A failure to read one report is posted to errorWindow (0x40E) and the next pass goes on.
  static void procsimProcessChatMsgNotificationsThreadExecute(
      TProceduralCallSimulator* simulator, ISkypeChatMsgReceivedNotifyCollection& queue,
      HWND errorWindow);
  // Reads one report (worker thread): the author, then, for a server with a pending request,
  // the body; an "authresponse" field goes to every subscribed request step. Raises what a
  // query raised; a blank author raises "(TfrmMain.procsimProcessChatMsgNotificationsThreadExecute)
  // The chat author field is empty.".
  static void processChatMsgNotification(TProceduralCallSimulator* simulator,
                                         const IPtr<ISKD_ChatMsgIDReceivedNotify>& report);

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void WMGlobalInitializationComplete(TMessage& Message);
  void runStartChain();
  // The chain's step 2: the two-accounts notice, modally, unless it is not to be shown again.
  void showTwoAccountsNotice();
  void onBarrierTimeOut(const TDynamicWinControlsArray& pending, bool& bDefaultErrorHandling);
  void errGlobal_Report(TObject* Sender, const IPtr<IUnhandledException>& report);
  void traceStep(const std::string& line);
  void bindMonitors();
  void makeWelcomeHelp();
  void makeMenus();

  IPtr<ISkypeChatMsgReceivedNotifyCollection> chatNotifications_;
  std::unique_ptr<TEmotivEventProcessor> emotivEventProcessor_;
  std::unique_ptr<TPendingAuthReqsMachinery> pendingRequests_;
  std::unique_ptr<TRemlinkLogicTestTab> testTab_;
  TfrmRequestResultManagerForSkype* skypeRequestResultManagerForm_ = nullptr;
  TfrmMiniNav* miniNav_ = nullptr;
  std::function<void()> showWelcomePage_;
  TCustomForm* twoAccountsNotice_ = nullptr;
  std::vector<TFirstRunWizard> startWizards_;
  IPtr<IGlobalInitialization> barrier_;
  std::vector<std::string> trace_;
  std::string barrierFailure_;
  bool chainRun_ = false;
  bool shutDown_ = false;
};

// The one logic form (the last one made; nil when none lives).
extern TfrmMain* frmMain;

// Makes the logic form's handler the application's exception handler (the program block, before
// the message loop).
void installRemlinkExceptionHandler();
