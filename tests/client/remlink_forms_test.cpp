// The client's main window, driving screen and logic form as the program block makes them,
// beside the Skype request result manager's form and the data module, on a desktop of the test's
// own: the start-up steps of the forms in their order with the driving screen docked into
// "Mini-Navigator", the barrier's completion running the start chain, a barrier that times out
// naming the participants that did not report in and the chain running all the same, a second
// show that starts nothing again, the shut-down that runs once, the menus, the welcome page
// (only when the maker's site is set, every value encoded) and its navigation guard, error texts
// posted to the main window reaching the Errors tabs, and servers' answers to access requests
// arriving as chat messages at the Skype client stand-in (its own process) and read in the order
// they arrived; the dormant components built and never started (the old pending-request machine,
// started by hand, stopping at a chat body with its designed text) and the "Other" tab's test
// controls. Time-outs run on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/confirm_choice_form.h"
#include "client/curqs_form.h"
#include "client/dataset_manager_remlink.h"
#include "client/launch_skype_form.h"
#include "client/logs_remlink_form.h"
#include "client/mini_nav_form.h"
#include "client/remlink_logic_form.h"
#include "client/remlink_true_main_form.h"
#include "client/skype_authorization_response.h"
#include "client/support/global_curqs_form.h"
#include "client/support/mini_nav_ports.h"
#include "common/program_skype_link.h"
#include "common/raised.h"
#include "common/recording_shell_launcher.h"
#include "common/trace_lines.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/global_initialization_poll.h"
#include "foundation/telepresence/authorization_answers.h"
#include "foundation/telepresence/telepresence_services.h"
#include "foundation/web/welcome_page.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "plat/files.h"
#include "requests/request_step_subscribers.h"
#include "rtl/sysutils.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_link_ports.h"
#include "skype/support/memo_lines.h"
#include "skype/support/standin_link_fixture.h"
#include "transport/pipes.h"
#include "vcl/application.h"
#include "vcl/dialog_script.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kMainStartUp = "(TfrmRemlinkTrueMain.WMAppStartup) ";
const std::string kLogicStartUp = "(TfrmMain.WMAppStartup) ";
const std::string kChain = "(TfrmMain.WMGlobalInitComplete) ";
const std::string kMenus = "(TfrmRemlinkTrueMain.menu) ";

// A participant of the start-up barrier that never reports in.
class TStuckParticipant : public TCustomControl, public virtual INeedsGlobalInitialization {
 public:
  explicit TStuckParticipant(TComponent* owner) : TCustomControl(owner) {}
  RTL_CLASS_NAME(TStuckParticipant, TCustomControl)
  bool isInitialized() override { return false; }
};

class RemlinkForms : public skypetest::StandinLinkTest {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    dialogs_ = std::make_shared<vcl::DialogScript>();
    previousDialogs_ = vcl::setDialogService(dialogs_);
  }
  void TearDown() override {
    // A barrier still waiting is let finish: its request step goes with it.
    if (logic_ && !steps(logic_->trace(), kLogicStartUp + "5.").empty()) {
      EXPECT_TRUE(runChain());
    }
    for (int i = 0; i < 8; ++i) (*time_)->advance(0);
    setTelepresenceAlertsFunction(nullptr);
    // As in the program, the logic form shuts down while the forms it uses still live; docked
    // forms go before the window they are docked in.
    if (logic_) logic_->shutDownForm();
    // The main window's shut-down lets every registered step go of its result manager, as when
    // the program's window closes.
    if (main_) main_->shutDownForm();
    FreeAndNil(rrm_);
    FreeAndNil(logic_);
    FreeAndNil(miniNav_);
    FreeAndNil(main_);
    FreeAndNil(datam_);
    // The headset objects the driving screen's start-up made.
    finalizeGlobalEmotivObjects();
    finalizeGlobalInitializationObject();
    vcl::resetApplication();
    applicationClosing = false;
    StandinLinkTest::TearDown();
    vcl::setDialogService(previousDialogs_);
  }

  // The forms in the program block's order (those that exist), then the main window shown.
  void startProgram() {
    // As the program block: the Skype link's services, then the client's exception handler.
    setSkypeLinkServices(newSkypeLinkServices());
    installRemlinkExceptionHandler();
    main_ = Construct<TfrmRemlinkTrueMain>(nullptr);
    // Made by the application, as the program makes it: the main window's shut-down reaches the
    // steps it runs.
    Application->CreateForm(miniNav_);
    miniNav_->setPorts(mininavtest::miniNavTestPorts());
    main_->setMiniNavForm(miniNav_);
    logic_ = Construct<TfrmMain>(nullptr);
    main_->setLogicForm(logic_);
    logic_->setMiniNavForm(miniNav_);
    rrm_ = hubtest::makeSkypeRequestResultManagerForm();
    logic_->setSkypeRequestResultManagerForm(rrm_);
    miniNav_->vsi_HandOffRRMEvents = [this](TRRMEvents* events) { rrm_->setRRMEvents(events); };
    frmD_remlink = Construct<TfrmD_remlink>(nullptr);
    curqs_ = clienttest::makeGlobalCURQSForm();
    datam_ = Construct<TdatamGlobal>(nullptr);
    main_->Show();
    for (int i = 0; i < 4; ++i) (*time_)->advance(0);
  }
  // Real-time waits (at most ms) with the virtual clock running meanwhile, until the condition
  // holds: the stand-in answers in real time, the worker sleeps on the virtual clock.
  bool runUntil(const std::function<bool()>& condition, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (condition()) return true;
      (*time_)->advance(50);
      waitFor(condition, 20);
    }
    return condition();
  }
  // The program started, its chain run, and its comm manager attached to the client and
  // online.
  bool startProgramAttachedTo(hubtest::SkypeStandinProcess& client) {
    startProgram();
    if (!runChain()) return false;
    auto* manager = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
    return manager && runUntil([&] {
             return manager->getSkypeAPIWindow() == client.apiWindow() &&
                    manager->getUserStatus() == "ONLINE";
           });
  }
  // Runs the virtual clock a second at a time until the chain's last step ran.
  bool runChain(int seconds = 10) {
    for (int i = 0; i < seconds && steps(logic_->trace(), kChain + "7.").empty(); ++i)
      for (int j = 0; j < 10; ++j) (*time_)->advance(100);
    return !steps(logic_->trace(), kChain + "7.").empty();
  }

  static Lines steps(const Lines& trace, const std::string& prefix) {
    return hubtest::linesAfter(trace, prefix);
  }
  static Lines numbers(const Lines& lines) { return hubtest::stepNumbers(lines); }
  static Lines oneTo(int n) {
    Lines out;
    for (int i = 1; i <= n; ++i) out.push_back(std::to_string(i));
    return out;
  }

  std::shared_ptr<vcl::DialogScript> dialogs_;
  std::shared_ptr<vcl::DialogService> previousDialogs_;
  TfrmRemlinkTrueMain* main_ = nullptr;
  TfrmMiniNav* miniNav_ = nullptr;
  TfrmMain* logic_ = nullptr;
  TfrmRequestResultManagerForSkype* rrm_ = nullptr;
  TdatamGlobal* datam_ = nullptr;
  TfrmCURQS* curqs_ = nullptr;
};

// What the chat worker hands the live-response monitor: a server's answer, published to every
// subscribed step.
void publishAnswer(const std::string& chatMessageID, const std::string& server,
                   const std::string& value) {
  IPtr<ISKD_ChatMsgIDReceivedNotify> report(new TSKD_ChatMsgIDReceivedNotify());
  report->setChatMessageID(chatMessageID);
  TExtendedResourceID resource;
  getLocalExtendedResourceID(resource);
  getGlobalRequestStepSubscribers()->notifySubscribers(
      resource, IPtr<IPostMessageUserData>(new TSkypeAuthorizationResponse(
                    chatMessageID, server, report, "authresponse{" + value + "}", value)));
}

TEST_F(RemlinkForms, StartUpInOrderThenTheChainAfterTheBarrier) {
  startProgram();
  EXPECT_EQ(numbers(steps(main_->trace(), kMainStartUp)), oneTo(8));
  EXPECT_EQ(main_->Caption().rfind(REMLINK_CAPTION_PREFIX, 0), 0u) << main_->Caption();
  EXPECT_TRUE(main_->mnuEmotivConfigBasic->Visible());
  EXPECT_TRUE(main_->mnuEmotivConfigAdvanced->Visible());
  EXPECT_FALSE(gUserSignature.empty());
  EXPECT_EQ(logic_->Parent(), main_->tabDebug);
  EXPECT_EQ(rrm_->Parent(), logic_->tabSkype);
  // The driving screen is docked into its tab and started there, its debug tabs hidden.
  EXPECT_EQ(miniNav_->Parent(), main_->tabMiniNavigator);
  EXPECT_EQ(steps(main_->trace(), kMainStartUp + "6.").at(0),
            " Logic form docked into Debug; the Vova Zurizovez docked into Mini-Navigator.");
  EXPECT_TRUE(miniNav_->started());
  EXPECT_EQ(miniNav_->Caption(), MINI_NAV_CAPTION);
  EXPECT_EQ(miniNav_->pagMain->ActivePage(), miniNav_->tabConnect);
  EXPECT_FALSE(miniNav_->tabComponents->TabVisible());
  // The logic form started itself from its own show, after the main window's steps.
  EXPECT_EQ(numbers(steps(logic_->trace(), kLogicStartUp)), oneTo(6));
  EXPECT_TRUE(steps(logic_->trace(), kChain).empty());

  ASSERT_TRUE(runChain());
  EXPECT_EQ(numbers(steps(logic_->trace(), kChain)), oneTo(7));
  EXPECT_EQ(logic_->barrierFailure(), "");
  // Nothing leaves the machine unasked: no site set, no page asked for.
  EXPECT_EQ(main_->pagHolder->ActivePage(), main_->tabWelcome);
  EXPECT_EQ(main_->welcomePageAddress(), "");
  EXPECT_TRUE(dialogs_->shown().empty());

  // Switching to "Mini-Navigator" has the driving screen show its pages.
  miniNav_->pagMain->SetVisible(false);
  main_->showMiniNavigatorTab();
  EXPECT_EQ(main_->pagHolder->ActivePage(), main_->tabMiniNavigator);
  for (int i = 0; i < 4; ++i) (*time_)->advance(0);
  EXPECT_TRUE(miniNav_->pagMain->Visible());
}

TEST_F(RemlinkForms, FailedBarrierNamesTheMissingAndTheChainStillRuns) {
  // A participant on a showing form that never reports in.
  TForm* host = nullptr;
  Application->CreateForm(host);
  host->SetName("frmHost");
  auto* stuck = new TStuckParticipant(host);
  stuck->SetName("wizardStuck");
  stuck->SetParent(host);
  host->Show();
  dialogs_->expect(vcl::applicationTitle())
      .withText(
          "(TGlobalInitializationObject.waitForGlobalInitializationRR) Global initialization "
          "failed.  The following objects have not reported in yet: wizardStuck");
  dialogs_->expect(vcl::applicationTitle())
      .withText(
          "(TfrmMain.WMGlobalInitComplete) Global initialization failed.  The following "
          "objects have not reported in yet: wizardStuck");
  startProgram();

  ASSERT_TRUE(runChain(REMLINK_BARRIER_TIME_OUT_SECONDS + 3));
  EXPECT_EQ(logic_->barrierFailure(), "wizardStuck");
  // The failure first, then every step of the chain.
  Lines expected = oneTo(7);
  expected.insert(expected.begin(), "Global initialization failed");
  EXPECT_EQ(numbers(steps(logic_->trace(), kChain)), expected);
  // Attaching to Skype ran: the comm manager broadcast its discovery.
  EXPECT_EQ(steps(logic_->trace(), kChain + "1.").at(0),
            " Attaching to Skype (discovery broadcast).");
  // The driving screen's own barrier, started first, names it too.
  ASSERT_EQ(dialogs_->shown().size(), 2u);
  EXPECT_TRUE(dialogs_->shown()[0].expected);
  EXPECT_TRUE(dialogs_->shown()[1].expected);
  // The time-out of the driving screen's barrier reaches the client's handler, not a dialog;
  // the logic form's failure is on the Errors tabs.
  const std::string errors = logic_->memoErrors->Lines()->Text();
  EXPECT_NE(errors.find("(GlobalInitialization) (TfrmMain.WMGlobalInitComplete) Global "
                        "initialization failed.  The following objects have not reported in "
                        "yet: wizardStuck"),
            std::string::npos)
      << errors;
  EXPECT_NE(miniNav_->memoErrors->Lines()->Text().find("wizardStuck"), std::string::npos);
}

// The live-response monitor reads an answer before it records a server: a granting answer adds
// the server once (its name in any case) with the access-granted alert, a refusal adds nothing
// and is shown, and a result that is no answer is passed over.
TEST_F(RemlinkForms, AuthorizationAnswersAreReadNotJustReceived) {
  Lines alerts;
  setTelepresenceAlertsFunction([&](const std::string& text) { alerts.push_back(text); });
  startProgram();
  ASSERT_TRUE(runChain());
  EXPECT_EQ(steps(logic_->trace(), kLogicStartUp + "3."), (Lines{" Client datasets opened."}));

  const std::string grant = AUTH_ANSWER_NEW_ADMINISTRATOR;
  publishAnswer("12", "Bob", grant);
  publishAnswer("9", "carol", "No access for you \x93sorry\x94");
  publishAnswer("13", "bob", AUTH_ANSWER_ALREADY_ADMINISTRATOR);
  publishAnswer("14", "dave", "");
  TExtendedResourceID resource;
  getLocalExtendedResourceID(resource);
  getGlobalRequestStepSubscribers()->notifySubscribers(
      resource, IPtr<IPostMessageUserData>(new TPostMessageUserData("not an answer")));
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);

  EXPECT_EQ(frmD_remlink->getRemoteServerNames(), (Lines{"Bob"}));
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0], TfrmD_remlink::buildAccessGrantedText("Bob"));
  EXPECT_EQ(alerts[1],
            "The remote server named carol refused the access request: No access for you "
            "\x93sorry\x94");
  EXPECT_EQ(alerts[2], "The remote server named dave refused the access request: ");
  const std::string errors = logic_->memoErrors->Lines()->Text();
  EXPECT_NE(errors.find("(AuthorizationResponse) The remote server named carol refused"),
            std::string::npos)
      << errors;
  const std::string log = logic_->memoLog->Lines()->Text();
  EXPECT_NE(log.find("Access granted: Bob"), std::string::npos) << log;
  EXPECT_NE(log.find("Already listed: bob"), std::string::npos) << log;
  // The monitor is still there for the next answer.
  publishAnswer("15", "erin", AUTH_ANSWER_UPGRADED_TO_ADMINISTRATOR);
  for (int i = 0; i < 4; ++i) (*time_)->advance(0);
  EXPECT_TRUE(frmD_remlink->isRemoteServer("Erin"));
}

// The whole road of a server's answer: chat messages arrive at the user's Skype client (the
// stand-in, its own process), the chat-message monitor queues their reports, the worker asks
// Skype for each one's author and, for a server with a pending request, its body, and the
// live-response monitor reads the "authresponse" field. The worker is held on a first report
// (its author query's reply held back) until four more are queued: they are then read in the
// order they arrived, 9 before 12, not in the order of their IDs as text. The worker's passes
// wait on the virtual clock, which runs while the answers are awaited.
TEST_F(RemlinkForms, AnswersArriveAsChatMessagesAndAreReadInArrivalOrder) {
  Lines alerts;
  setTelepresenceAlertsFunction([&](const std::string& text) { alerts.push_back(text); });
  hubtest::SkypeStandinProcess& alice = startStandin("alice", {"--first-id=8"});
  ASSERT_TRUE(startProgramAttachedTo(alice));
  frmD_remlink->addPendingAuthReq("srvgrant");
  frmD_remlink->addPendingAuthReq("SrvRefuse");
  auto* queue = dynamic_cast<TSkypeChatMsgReceivedNotifyCollection*>(
      getGlobalChatMsgReceivedNotifyCollection().get());
  ASSERT_NE(queue, nullptr);

  // A first message, from a stranger, holds the worker at its author query. The comm manager's
  // own chat-message reader asks the same question of the same message, and which of the two
  // asks first is up to the threads: both are held, so the worker is held whichever is first.
  alice.fault("hold-reply match=GET%20CHATMESSAGE%208%20FROM_HANDLE count=2");
  EXPECT_EQ(alice.command("PEER-CHAT from=mallory text=hello"), "OK");  // 8
  ASSERT_TRUE(waitFor([&] {
    int held = 0;
    for (const std::string& line : alice.journal())
      if (line.find("hold-reply#1 held") != std::string::npos) ++held;
    return held == 2;
  })) << logic_->memoErrors->Lines()->Text();
  const std::string grant = AUTH_ANSWER_NEW_ADMINISTRATOR;
  const std::string refusal = "No access for you \x93sorry\x94";
  const struct {
    const char* from;
    std::string text;
  } chats[] = {
      {"srvgrant", "Remlink access: authresponse{" + grant + "}"},  // 9
      {"mallory", "authresponse{" + grant + "}"},                   // 10: nothing pending
      {"srvrefuse", "AuthResponse{" + grant + "}"},                 // 11: not the field's case
      {"srvrefuse", "authresponse{" + refusal + "} bye"},           // 12
  };
  for (const auto& chat : chats)
    EXPECT_EQ(alice.command(std::string("PEER-CHAT from=") + chat.from +
                            " text=" + hubtest::controlValue(chat.text)),
              "OK");
  ASSERT_TRUE(waitFor([&] { return queue->count() == 4; })) << queue->count();
  EXPECT_TRUE(queue->contains("9"));
  EXPECT_TRUE(queue->contains("12"));

  alice.release();
  const auto answered = [&] {
    const std::string log = logic_->memoLog->Lines()->Text();
    return log.find("Access granted: srvgrant") != std::string::npos &&
           log.find("refused") != std::string::npos && queue->count() == 0;
  };
  ASSERT_TRUE(runUntil(answered)) << logic_->memoLog->Lines()->Text();
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);

  // One row, for the grant; the refusal is shown and alerted, after the grant.
  EXPECT_EQ(frmD_remlink->getRemoteServerNames(), (Lines{"srvgrant"}));
  const Lines log = skypetest::memoLines(logic_->memoLog);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "(TfrmMain.rqsProcessLiveAuthResponses) Access granted: srvgrant");
  EXPECT_EQ(log[1],
            "(TfrmMain.rqsProcessLiveAuthResponses) The remote server named srvrefuse refused the "
            "access request: " +
                refusal);
  EXPECT_EQ(alerts,
            (Lines{TfrmD_remlink::buildAccessGrantedText("srvgrant"),
                   "The remote server named srvrefuse refused the access request: " + refusal}));
  const std::string errors = miniNav_->memoErrors->Lines()->Text();
  EXPECT_NE(errors.find("The remote server named srvrefuse refused the access request: " + refusal),
            std::string::npos)
      << errors;

  // A report the client cannot read (Skype knows no such message) is shown, and the worker goes
  // on with the next one.
  frmD_remlink->addPendingAuthReq("srvlate");
  EXPECT_EQ(alice.command("NOTIFY text=" + hubtest::controlValue("CHATMESSAGE 77 STATUS RECEIVED")),
            "OK");
  EXPECT_EQ(
      alice.command("PEER-CHAT from=srvlate text=" +
                    hubtest::controlValue("authresponse{" +
                                          std::string(AUTH_ANSWER_ALREADY_ADMINISTRATOR) + "}")),
      "OK");
  ASSERT_TRUE(runUntil([&] { return frmD_remlink->isRemoteServer("srvlate"); }))
      << logic_->memoErrors->Lines()->Text();
  const std::string later = logic_->memoErrors->Lines()->Text();
  EXPECT_NE(later.find("(TfrmMain.procsimProcessChatMsgNotificationsThreadExecute) Chat message "
                       "77: "),
            std::string::npos)
      << later;
  EXPECT_NE(later.find("Invalid message ID"), std::string::npos) << later;
}

TEST_F(RemlinkForms, ShownAgainStartsNothingAgain) {
  startProgram();
  ASSERT_TRUE(runChain());
  main_->Hide();
  logic_->Hide();
  main_->Show();
  logic_->Show();
  for (int i = 0; i < 4; ++i) (*time_)->advance(1000);
  EXPECT_EQ(steps(main_->trace(), kMainStartUp).size(), 8u);
  EXPECT_EQ(steps(logic_->trace(), kLogicStartUp).size(), 6u);
  EXPECT_EQ(steps(logic_->trace(), kChain).size(), 7u);
}

TEST_F(RemlinkForms, CloseThenDestroyShutsDownOnce) {
  quickSaveIniVar_boolean(INI_SECTION_MISCELLANEOUS_VARIABLES, INI_KEY_FIRST_RUN, true);
  startProgram();
  ASSERT_TRUE(runChain());
  main_->Close();
  EXPECT_TRUE(isApplicationClosing());
  EXPECT_FALSE(
      quickLoadIniVar_boolean(INI_SECTION_MISCELLANEOUS_VARIABLES, INI_KEY_FIRST_RUN, true));
  logic_->Close();
  const Lines logicTrace = logic_->trace();
  FreeAndNil(rrm_);
  FreeAndNil(logic_);
  EXPECT_EQ(steps(logicTrace, "(TfrmMain.shutDownForm) ").size(), 1u);
  // Once the program shuts down, closing the driving screen closes it instead of hiding it.
  miniNav_->Close();
  EXPECT_TRUE(miniNav_->isShutDown());
  FreeAndNil(miniNav_);
  const Lines trace = main_->trace();
  FreeAndNil(main_);
  EXPECT_EQ(numbers(steps(trace, "(TfrmRemlinkTrueMain.shutDownForm) ")),
            (Lines{"a", "b", "c", "d"}));
}

TEST_F(RemlinkForms, MenusInTheirOrderWithTheirActions) {
  startProgram();
  auto captions = [](TMenuItem* menu) {
    Lines out;
    for (int i = 0; i < menu->Count(); ++i) out.push_back(menu->Items(i)->Caption());
    return out;
  };
  EXPECT_EQ(captions(main_->MainMenu1->Items()),
            (Lines{"&Settings", "Debug", "&Help", "Test Evernote Details Entry"}));
  EXPECT_FALSE(main_->mnuTestEvernoteDetails->Visible());
  EXPECT_EQ(captions(main_->mnuSettings), (Lines{"Show &Hints", "Set Height to 600 pixels"}));
  EXPECT_TRUE(main_->mnuShowHints->Checked());
  EXPECT_EQ(captions(main_->mnuDebug),
            (Lines{"DEBUG REPORT TOOL", "--- Debug Screens ---", "Component Logs", "Log Files",
                   "--- Debug Settings ---", "Show Debug Tabs"}));
  EXPECT_EQ(captions(main_->mnuHelp),
            (Lines{"&About", "&Component Log Files", "Emotiv Config Wizard (Basic)",
                   "Emotiv Config Wizard (Advanced)", "&Skype Detection Wizard",
                   "Skype &Manual Authorization Wizard", "&Tech Support Forum"}));

  main_->mnuSetHeight600->Click();
  EXPECT_EQ(main_->Height(), REMLINK_SET_HEIGHT_PIXELS);
  // "Show Debug Tabs" shows and hides the driving screen's debug tabs.
  main_->mnuShowDebugTabs->Click();
  EXPECT_TRUE(main_->mnuShowDebugTabs->Checked());
  for (TTabSheet* sheet : {miniNav_->tabComponents, miniNav_->tabRobotCommands,
                           miniNav_->tabRRMForLocalMode, miniNav_->tabStateMachineStatuses})
    EXPECT_TRUE(sheet->TabVisible()) << sheet->Name();
  EXPECT_TRUE(miniNav_->chkSuppressRobotCmds->Visible());
  main_->mnuShowDebugTabs->Click();
  EXPECT_FALSE(main_->mnuShowDebugTabs->Checked());
  EXPECT_FALSE(miniNav_->tabComponents->TabVisible());
  EXPECT_FALSE(miniNav_->chkSuppressRobotCmds->Visible());

  // Items whose targets are not built or not made say so, one line each.
  struct Case {
    TMenuItem* item;
    std::string line;
  };
  const Case cases[] = {
      {main_->mnuDebugReportTool, "The problem-report tool is not built yet."},
      {main_->mnuLogFiles, "No log file monitor: nothing shown."},
      {main_->mnuAbout, "No about form: nothing shown."},
      {main_->mnuSkypeDetectionWizard, "The Skype detection wizard is not built yet."},
      // The forum is there, but its host is not set.
      {main_->mnuTechSupportForum, "The support forum is not configured."},
  };
  for (const Case& c : cases) {
    const size_t before = steps(main_->trace(), kMenus).size();
    c.item->Click();
    const Lines lines = steps(main_->trace(), kMenus);
    ASSERT_EQ(lines.size(), before + 1) << c.line;
    EXPECT_EQ(lines.back(), c.line);
  }
  // Made, the log file monitor is shown by its item.
  auto* logs = new TfrmLogs_remlink(Application);
  main_->mnuLogFiles->Click();
  EXPECT_TRUE(logs->Visible());
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  EXPECT_EQ(logs->logFrames().size(), 2u);
  EXPECT_EQ(logs->pagMain->PageCount(), 2);
  logs->Hide();
  // Separator captions do nothing.
  const size_t before = main_->trace().size();
  main_->mnuDebugScreens->Click();
  main_->mnuEmotivConfigAdvanced->Click();
  EXPECT_EQ(main_->trace().size(), before);
}

TEST_F(RemlinkForms, WelcomePageOnlyWhenTheSiteIsSetEveryValueEncoded) {
  quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_USER_SIGNATURE, "4.5 sig\xE9");
  quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_MAKER_WEB_SITE, "https://maker.test");
  startProgram();
  ASSERT_TRUE(runChain());
  const std::string address = main_->welcomePageAddress();
  const std::string head = "https://maker.test/remlink-welcome.php?usersig=4%2E5%20sig%E9&version=";
  ASSERT_EQ(address.rfind(head, 0), 0u) << address;
  const std::string query = address.substr(address.find('?'));
  EXPECT_EQ(query.find('.'), std::string::npos) << address;
  EXPECT_NE(query.find("&pgm="), std::string::npos) << address;
  EXPECT_EQ(main_->pagHolder->ActivePage(), main_->tabWelcome);
}

TEST(RemlinkWelcomePage, TheSharedAddressOnTheClientsPage) {
  EXPECT_EQ(welcomePageUrl("https://maker.test", REMLINK_WELCOME_PAGE_PATH, "a.b", "1.2.3.4",
                           "remlink.x"),
            "https://maker.test/remlink-welcome.php?usersig=a%2Eb&version=1%2E2%2E3%2E4"
            "&pgm=remlink%2Ex");
}

TEST_F(RemlinkForms, NavigationGuardKeepsTheMakersDomainInAnyCase) {
  auto launcher = std::make_shared<hubtest::RecordingShellLauncher>();
  plat::setShellLauncher(launcher);
  quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_OWN_WEB_DOMAIN, "maker.test");
  main_ = Construct<TfrmRemlinkTrueMain>(nullptr);
  struct Case {
    std::string url;
    bool cancelled;
  };
  const Case cases[] = {
      {"https://maker.test/remlink-welcome.php", false},
      {"HTTPS://WWW.MAKER.TEST/Talk/", false},
      {"https://elsewhere.test/?q=maker.test", true},
      {"https://elsewhere.test/p\xE9", true},
  };
  Lines opened;
  for (const Case& c : cases) {
    EXPECT_EQ(main_->Chromium1BeforeBrowse({c.url, true}), c.cancelled) << c.url;
    if (c.cancelled) opened.push_back(c.url);
  }
  EXPECT_EQ(launcher->opened, opened);
  plat::setShellLauncher(nullptr);
}

TEST_F(RemlinkForms, ErrorTextsPostedToTheMainWindowReachTheErrorsTab) {
  startProgram();
  ASSERT_TRUE(runChain());
  PostMessageWithUserDataIntf(main_->Handle(), WM_ERROR_TO_MAIN_FORM, POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TPostMessageUserData("Sock\x93"
                                                                                  "et")));
  (*time_)->advance(0);
  // The text's line break makes it two lines of the memo.
  EXPECT_EQ(logic_->memoErrors->Lines()->Text(), "(WMErrorLog) " + std::string(23, '-') +
                                                     "\r\nSock\x93"
                                                     "et\r\n");
  // The driving screen's Errors tab shows it too, under its class name.
  EXPECT_EQ(miniNav_->memoErrors->Lines()->Text(), std::string(23, '-') +
                                                       "\r\nSock\x93"
                                                       "et\r\nException class name: "
                                                       "(WMErrorLog)\r\n");

  // Once the program closes, they are dropped.
  applicationClosing = true;
  PostMessageWithUserDataIntf(main_->Handle(), WM_ERROR_TO_MAIN_FORM, POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TPostMessageUserData("late")));
  (*time_)->advance(0);
  EXPECT_EQ(logic_->memoErrors->Lines()->Count(), 2);
}

// The components nothing starts are built as designed, and a whole run of the program (the
// start chain, chat reports arriving, a minute on the clock) starts none of them.
TEST_F(RemlinkForms, DormantComponentsAreBuiltAndNeverStarted) {
  hubtest::SkypeStandinProcess& alice = startStandin("alice");
  startProgram();
  ASSERT_TRUE(runChain());
  frmD_remlink->addPendingAuthReq("srvwaiting");
  EXPECT_EQ(alice.command("PEER-CHAT from=srvwaiting text=hello"), "OK");
  ASSERT_TRUE(runUntil([&] {
    return logic_->procsimProcessChatMsgNotifications->getWorkerThread() != nullptr &&
           dynamic_cast<TSkypeChatMsgReceivedNotifyCollection*>(
               getGlobalChatMsgReceivedNotifyCollection().get())
                   ->count() == 0;
  }));
  for (int i = 0; i < 60; ++i) (*time_)->advance(1000);

  TVSI_StateMachine* machine = logic_->atismPendingReqAuths_OLDNEWS;
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->Parent(), logic_->tabRequestStepComponents);
  EXPECT_EQ(machine->vsi_Description,
            "State machine that is launched on startup that processes any pending authorization "
            "requests the Skype client has as chat messages");
  EXPECT_EQ(machine->vsi_TimeOutSeconds, 30);
  const Lines designedSteps = {"stepCheckForPendingAuthReqs", "stepGetChatsFromServer",
                               "stepReadNextChat", "stepReadChatStatus", "stepReadChatBody"};
  ASSERT_EQ(machine->getStepCount(), int(designedSteps.size()));
  for (int i = 0; i < machine->getStepCount(); ++i) {
    EXPECT_EQ(machine->getStep(i)->Name(), designedSteps[size_t(i)]);
    EXPECT_EQ(machine->getStep(i)->timeoutSeconds, 30);
  }
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(machine->getIntfRequestStep(), nullptr);
  EXPECT_EQ(logic_->pendingRequests().snapshot(), nullptr);
  // The chat worker started for the report; the other two simulators never did.
  EXPECT_NE(logic_->procsimProcessChatMsgNotifications->getWorkerThread(), nullptr);
  for (TProceduralCallSimulator* dormant :
       {logic_->procsimProcessPendingAuthReqResponses, logic_->procsimProcessEmotivEvents}) {
    SCOPED_TRACE(dormant->Name());
    EXPECT_EQ(dormant->Parent(), logic_->tabRequestStepComponents);
    EXPECT_EQ(dormant->getWorkerThread(), nullptr);
  }
  // Nothing asked Skype for a server's chats.
  for (const std::string& line : alice.journal())
    EXPECT_EQ(line.find("SEARCH CHATMESSAGES"), std::string::npos) << line;
  // The headset simulator's pass is the designed stub.
  EXPECT_EQ(
      raisedMessage([&] {
        logic_->procsimProcessEmotivEvents->OnThreadExecute(logic_->procsimProcessEmotivEvents);
      }),
      REMLINK_EMOTIV_EVENTS_NOT_IMPLEMENTED);
}

// Started by hand, the old machine walks the pending requests: it asks Skype for the server's
// chat messages, reads each one's status and stops at the first readable one's body with its
// designed "Not implemented yet"; a server without chats is passed over.
TEST_F(RemlinkForms, OldPendingRequestMachineStartedStopsAtTheChatBody) {
  hubtest::SkypeStandinProcess& alice = startStandin("alice", {"--first-id=40"});
  // Written before the program attached: only the machine's own questions ask about it.
  EXPECT_EQ(alice.command("PEER-CHAT from=srvold text=hello"), "OK");  // 40
  ASSERT_TRUE(startProgramAttachedTo(alice));
  frmD_remlink->addPendingAuthReq("srvsilent");
  frmD_remlink->addPendingAuthReq("srvold");

  TVSI_StateMachine* machine = logic_->atismPendingReqAuths_OLDNEWS;
  bool completed = false;
  bool failed = false;
  std::string error;
  const TStateMachineCompletedEvent designed = machine->vsi_OnCompleted;
  machine->vsi_OnCompleted =
      [&](TObject* sender, bool bErrorOccurred, TStateMachineStepStatus status,
          const IPtr<IPostMessageUserData>& intf, const IPtr<IErrorObject>& errorObject) {
        completed = true;
        failed = bErrorOccurred;
        if (errorObject) errorObject->getErrorMessage(error);
        designed(sender, bErrorOccurred, status, intf, errorObject);
      };
  TExtendedResourceID resource;
  newLocalExtendedResourceID(resource);
  machine->executeSkype(resource, false, logic_->Handle());
  // The body's reply raises the designed text, which reaches the client's exception handler and
  // its Errors tab; the run goes no further (the test ends it).
  const std::string unhandled =
      "UNHANDLED EXCEPTION: " + std::string(PENDING_AUTH_REQS_READ_CHAT_BODY_TEXT);
  ASSERT_TRUE(runUntil([&] {
    return logic_->memoErrors->Lines()->Text().find(unhandled) != std::string::npos;
  })) << logic_->memoErrors->Lines()->Text();
  EXPECT_FALSE(completed);
  EXPECT_EQ(machine->activeStep(), logic_->pendingRequests().stepReadChatBody);
  machine->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("Ended by the test.")));
  ASSERT_TRUE(runUntil([&] { return completed; }));
  EXPECT_TRUE(failed);
  EXPECT_EQ(error.rfind("Ended by the test.", 0), 0u) << error;
  // Its snapshot holds both requests; what it asked Skype, in order.
  ASSERT_NE(logic_->pendingRequests().snapshot(), nullptr);
  EXPECT_EQ(logic_->pendingRequests().snapshot()->getRowCount(), 2);
  Lines asked;
  for (const std::string& line : alice.journal())
    for (const char* command : {"SEARCH CHATMESSAGES", "GET CHATMESSAGE 40 "})
      if (line.find(" in ") != std::string::npos && line.find(command) != std::string::npos)
        asked.push_back(line.substr(line.find(command)));
  EXPECT_EQ(asked, (Lines{"SEARCH CHATMESSAGES srvsilent", "SEARCH CHATMESSAGES srvold",
                          "GET CHATMESSAGE 40 STATUS", "GET CHATMESSAGE 40 BODY"}));
  // No server was recorded and the requests stay.
  EXPECT_TRUE(frmD_remlink->getRemoteServerNames().empty());
  EXPECT_EQ(frmD_remlink->getPendingAuthReqServerNames(), (Lines{"srvsilent", "srvold"}));
}

// The old simulator's pass, run once by hand on its worker: a pending server whose readable chat
// holds an "authresponse" field is added with the alert, one without is asked for an update
// under the user's own name.
TEST_F(RemlinkForms, OldPendingRequestPassGrantsAnsweredServersAndAsksTheOthers) {
  Lines alerts;
  setTelepresenceAlertsFunction([&](const std::string& text) { alerts.push_back(text); });
  hubtest::SkypeStandinProcess& alice = startStandin("alice", {"--first-id=50"});
  EXPECT_EQ(alice.command("PEER-CHAT from=srvgrant text=" +
                          hubtest::controlValue("authresponse{" +
                                                std::string(AUTH_ANSWER_NEW_ADMINISTRATOR) + "}")),
            "OK");  // 50
  ASSERT_TRUE(startProgramAttachedTo(alice));
  frmD_remlink->addPendingAuthReq("srvgrant");
  frmD_remlink->addPendingAuthReq("srvquiet");

  std::atomic<bool> done{false};
  std::mutex lock;
  std::string error = "<none>";
  TProceduralCallSimulator* simulator = logic_->procsimProcessPendingAuthReqResponses;
  simulator->OnThreadExecute = [&](TProceduralCallSimulator* self) {
    if (done) return;
    std::string failure = "<none>";
    try {
      TPendingAuthReqsMachinery::procsimProcessPendingAuthReqResponsesThreadExecute(self, "alice");
    } catch (const Exception& e) {
      failure = e.Message;
    }
    {
      const std::lock_guard<std::mutex> hold(lock);
      error = failure;
    }
    done = true;
  };
  simulator->start();
  const bool passRan = runUntil([&] { return done.load(); });
  // The worker ends before what its pass refers to goes.
  simulator->cleanUp();
  ASSERT_TRUE(passRan);
  {
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(error, "<none>");
  }
  EXPECT_EQ(frmD_remlink->getRemoteServerNames(), (Lines{"srvgrant"}));
  EXPECT_EQ(alerts, (Lines{TfrmD_remlink::buildAccessGrantedText("srvgrant")}));
  Lines asked;
  for (const std::string& line : alice.journal())
    if (line.find(" in ") != std::string::npos &&
        line.find("Authorization status update request from remote user: ") != std::string::npos)
      asked.push_back(line);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("srvquiet"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find("Authorization status update request from remote user: alice"),
            std::string::npos)
      << asked[0];
}

// The "Other" tab's controls: the typed Skype command goes to the client under the typed ID,
// "Test" encodes its pipe message with the pipe cipher and raises its designed text, the user
// management button shows its form, "Listen" starts the help frame it is given, "STOP" and the
// timers do nothing, and the owner-drawn list's items are 20 high.
// The logic form's tabs in their designed order, and its menus for the form used on its own:
// New, Load, Save and Save As do nothing, Exit closes the form, Window > Mini-Navigator shows the
// driving screen.
TEST_F(RemlinkForms, TabsAndMenusAsDesigned) {
  startProgram();
  ASSERT_TRUE(runChain());
  const auto captions = [](const std::vector<std::string>& expected, int count,
                           const std::function<std::string(int)>& caption) {
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) seen.push_back(caption(i));
    EXPECT_EQ(seen, expected);
  };
  captions({"Main", "Errors", "RRM", "Skype", "Request Step Components",
            "Global Request Result Manager", "Other"},
           logic_->PageControl1->PageCount(),
           [&](int i) { return logic_->PageControl1->Pages(i)->Caption(); });
  TMenuItem* root = logic_->MainMenu1->Items();
  captions({"&File", "&Window"}, root->Count(), [&](int i) { return root->Items(i)->Caption(); });
  captions({"&New", "&Load", "&Save", "Save &As", "E&xit"}, logic_->mnuFile->Count(),
           [&](int i) { return logic_->mnuFile->Items(i)->Caption(); });
  captions({"Mini-Navigator"}, logic_->mnuWindow->Count(),
           [&](int i) { return logic_->mnuWindow->Items(i)->Caption(); });
  for (TMenuItem* idle : {logic_->mnuNew, logic_->mnuLoad, logic_->mnuSave, logic_->mnuSaveAs})
    EXPECT_FALSE(idle->OnClick) << idle->Name();

  miniNav_->Hide();
  logic_->mnuMiniNavigator->Click();
  EXPECT_TRUE(miniNav_->Visible());
  logic_->Show();
  logic_->mnuExit->Click();
  EXPECT_FALSE(logic_->Visible());
}

TEST_F(RemlinkForms, TestTabControls) {
  hubtest::SkypeStandinProcess& alice = startStandin("alice");
  ASSERT_TRUE(startProgramAttachedTo(alice));
  TRemlinkLogicTestTab& tab = logic_->testTab();
  EXPECT_EQ(logic_->tabOther->Caption(), "Other");
  EXPECT_EQ(logic_->tabOther->Parent(), logic_->PageControl1);

  struct Caption {
    TButton* button;
    const char* caption;
  };
  for (const Caption& c :
       {Caption{tab.btnTestSkypeCommand, "Test Skype Command"}, Caption{tab.btnTest, "Test"},
        Caption{tab.btnSkypeUserManagement, "Skype User Managerment"},
        Caption{tab.btnListen, "Listen"}, Caption{tab.btnStop, "STOP"}})
    EXPECT_EQ(c.button->Caption(), c.caption);

  // The defaults as designed, then a command of the user's own.
  EXPECT_EQ(tab.edtSkypeCommand->Text(), "GET SKYPEVERSION");
  EXPECT_EQ(tab.edtSkypeCommandID->Text(), "#{1abc}");
  tab.btnTestSkypeCommand->Click();
  EXPECT_EQ(tab.lastSentText(), "##{1abc} GET SKYPEVERSION");
  tab.edtSkypeCommand->SetText("GET USERSTATUS");
  tab.edtSkypeCommandID->SetText("t1");
  tab.btnTestSkypeCommand->Click();
  EXPECT_EQ(tab.lastSentText(), "#t1 GET USERSTATUS");
  const auto received = [&](const std::string& text) {
    for (const std::string& line : alice.journal())
      if (line.find(" in ") != std::string::npos && line.find(text) != std::string::npos)
        return true;
    return false;
  };
  ASSERT_TRUE(runUntil([&] { return received("#t1 GET USERSTATUS"); }));
  EXPECT_TRUE(received("##{1abc} GET SKYPEVERSION"));

  // "Test": the message is built, under the pipe cipher, before the designed raise.
  EXPECT_EQ(raisedMessage([&] { tab.btnTest->Click(); }), "() Not implemented yet.");
  const std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  TPipeMessageRecord record;
  std::string content = tab.lastPipeMessage();
  ASSERT_GT(content.size(), PIPE_MESSAGE_START_TAG.size() + PIPE_MESSAGE_END_TAG.size() + 20);
  content = content.substr(PIPE_MESSAGE_START_TAG.size() + PIPE_MESSAGE_LENGTH_FIELD_WIDTH);
  content.resize(content.size() - PIPE_MESSAGE_END_TAG.size());
  ASSERT_TRUE(splitPipeMessageContent(cipher.get(), content, record.header, record.body));
  EXPECT_EQ(record.header->getPipeMessageID(), "DATA_LINK_UNSOLICITED_TRANSMISSION");
  EXPECT_NE(record.body, REMLINK_TEST_PIPE_MESSAGE_BODY);
  EXPECT_EQ(decipherPipeText(cipher.get(), record.body), REMLINK_TEST_PIPE_MESSAGE_BODY);

  // The user management button shows the form it was given, and nothing without one.
  logic_->setSkypeUserManagementForm(nullptr);
  tab.btnSkypeUserManagement->Click();
  TForm* management = nullptr;
  Application->CreateForm(management);
  logic_->setSkypeUserManagementForm(management);
  EXPECT_FALSE(management->Visible());
  tab.btnSkypeUserManagement->Click();
  EXPECT_TRUE(management->Visible());

  // The form's own help frame started with the form; "Listen" starts a frame that has not.
  EXPECT_TRUE(logic_->frameHelpInstructionsLite1->isInitialized());
  EXPECT_EQ(logic_->frameHelpInstructionsLite1->memoInstructions->Hint(),
            "remlink-welcome-screen.rtf");
  EXPECT_EQ(logic_->pnlPicture->BorderWidth(), 3);
  auto* frame = new TframeHelpInstructionsLite(management);
  frame->SetParent(management);
  tab.setHelpFrame(frame);
  EXPECT_FALSE(frame->isInitialized());
  tab.btnListen->Click();
  EXPECT_FALSE(frame->isInitialized());  // posted, not sent
  (*time_)->advance(0);
  EXPECT_TRUE(frame->isInitialized());
  tab.setHelpFrame(logic_->frameHelpInstructionsLite1);

  // "STOP" and the timers do nothing; the timers are off.
  tab.btnStop->Click();
  const struct {
    TTimer* timer;
    UINT interval;
  } timers[] = {{tab.timLED, 500}, {tab.timNextEvent, 10000}};
  for (const auto& t : timers) {
    EXPECT_FALSE(t.timer->Enabled()) << t.timer->Name();
    EXPECT_EQ(t.timer->Interval(), t.interval) << t.timer->Name();
  }

  tab.lstOwnerDrawn->Items()->Add("one");
  tab.lstOwnerDrawn->Items()->Add("two");
  EXPECT_EQ(tab.lstOwnerDrawn->ItemRect(1).Top - tab.lstOwnerDrawn->ItemRect(0).Top, 20);
  EXPECT_EQ(tab.lstOwnerDrawn->ItemRect(0).Bottom - tab.lstOwnerDrawn->ItemRect(0).Top, 20);
  EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(RemlinkForms, SmallFormsFollowThePatternAndConfirmChoiceRefusesShowModal) {
  auto* launch = Construct<TfrmLaunchSkype>(nullptr);
  EXPECT_EQ(launch->Caption(), "Run Skype");
  EXPECT_FALSE(launch->tabConfirmLaunch->TabVisible());
  EXPECT_FALSE(launch->tabRunSkype->TabVisible());
  EXPECT_EQ(launch->btnCancel->ModalResult(), 2);
  launch->Show();
  (*time_)->advance(0);
  EXPECT_TRUE(launch->started());
  launch->Close();
  EXPECT_FALSE(launch->started());
  launch->Free();

  auto* confirm = Construct<TfrmConfirmChoice>(nullptr);
  EXPECT_EQ(confirm->btnYes->ModalResult(), 6);
  EXPECT_EQ(confirm->btnNo->ModalResult(), 7);
  EXPECT_EQ(raisedMessage([&] { confirm->ShowModal(); }), CONFIRM_CHOICE_SHOW_MODAL_REFUSED);
  confirm->Free();
}

}  // namespace
