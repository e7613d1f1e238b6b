// The client's main window, driving screen and logic form as the program block makes them,
// beside the Skype request result manager's form and the data module, on a desktop of the test's
// own: the start-up steps of the forms in their order with the driving screen docked into
// "Mini-Navigator", the barrier's completion running the start chain, a barrier that times out
// naming the participants that did not report in and the chain running all the same, a second
// show that starts nothing again, the shut-down that runs once, the menus, the welcome page
// (only when the maker's site is set, every value encoded) and its navigation guard, error texts
// posted to the main window reaching the Errors tabs, and servers' answers to access requests
// arriving as chat messages at the Skype client stand-in (its own process) and read in the order
// they arrived. Time-outs run on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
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
    main_->setMiniNavForm(miniNav_);
    logic_ = Construct<TfrmMain>(nullptr);
    main_->setLogicForm(logic_);
    logic_->setMiniNavForm(miniNav_);
    rrm_ = Construct<TfrmRequestResultManagerForSkype>(nullptr);
    logic_->setSkypeRequestResultManagerForm(rrm_);
    miniNav_->vsi_HandOffRRMEvents = [this](TRRMEvents* events) { rrm_->setRRMEvents(events); };
    frmD_remlink = Construct<TfrmD_remlink>(nullptr);
    curqs_ = Construct<TfrmCURQS>(nullptr);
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

  EXPECT_EQ(frmD_remlink->getRemoteServerNames(), (Lines{"bob"}));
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
  startProgram();
  ASSERT_TRUE(runChain());
  auto* manager = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(runUntil([&] {
    return manager->getSkypeAPIWindow() == alice.apiWindow() &&
           manager->getUserStatus() == "ONLINE";
  }));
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
