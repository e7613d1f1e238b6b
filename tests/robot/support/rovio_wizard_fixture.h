#pragma once
// The Rovio configuration wizard against the robot stand-in in its own process: the shipped
// ROVIO_V1 tables (the program-wide ones too), the send-commands frame as the main form's road
// (the job of a command built from the tables with the device configuration's variables, as the
// main form builds it), the wizard shown on the virtual clock with its assistant, and the
// stand-in's command requests as it journalled them. Test thread only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/csv/global_dataset_manager.h"
#include "robot/custom_command_job_kinds.h"
#include "robot/device_config_editor_frame.h"
#include "robot/robot_codes_folder.h"
#include "robot/rovio_configuration_wizard.h"
#include "shellkit/wizard_assistant.h"
#include "plat/files.h"
#include "shellkit/wizard_button_icons.h"
#include "frame_road.h"
#include "job_tables_fixture.h"
#include "send_commands_frame_fixture.h"
#include "vcl/edit.h"
#include "vcl/support/scoped_dialog_script.h"

namespace rovtest {

inline const std::string kWizardPassword = "W1z-\xE9pw";

class RovioWizardTest : public jobtables::JobTablesOn<SendCommandsFrameTest> {
 protected:
  RovioWizardTest() : JobTablesOn({"--password=" + kWizardPassword}) {}

  void SetUp() override {
    JobTablesOn::SetUp();
    if (HasFatalFailure()) return;
    registerCustomCommandJobKinds(customCommandJobKinds());
    // The program-wide tables, once a process (each test runs in a process of its own).
    static bool made = false;
    if (!made) {
      initializeAuxCommandDetailsRepository();
      initializeGlobalRobosapienCommands(jobtables::kRovio, robotCodesFilePath(jobtables::kRovio));
    }
    made = true;
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
    postFrameStartUpToControlTree(frame, 0, 0);
    hubtest::pumpUntilIdle();
    ASSERT_TRUE(frame->isInitialized());
    makeWizard();
  }
  // The wizard form, shown on the main form's road; it frees whatever still runs in it.
  void makeWizard() {
    wizard = new TfrmWizardRovioConfiguration(nullptr);
    wizard->setCommandRoad(std::make_shared<TFrameRoad>(frame, repository.get()));
    initializeAllWizards(wizard);
    wizard->Show();
    ASSERT_TRUE(serveUntil([&] { return wiz()->isInitialized(); }));
  }
  void TearDown() override {
    delete wizard;
    wizard = nullptr;
    hubtest::pumpUntilIdle();
    JobTablesOn::TearDown();
  }

  TJvWizardExtended* wiz() const { return wizard->wizRovioConfiguration; }
  TframeDeviceConfigEditor* editor() const { return wizard->frameDeviceConfigEditor1; }

  // The configuration page with the editor filled for the stand-in.
  void openConfigurationPage() {
    wiz()->clickNext();
    wiz()->clickNext();
    ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageEditConfiguration);
  }
  void fillEditor(const std::string& password = kWizardPassword,
                  const std::vector<std::string>& address = {"127", "0", "0", "1"}) {
    editor()->txtDeviceAlias->SetText("myRovio");
    TEdit* parts[] = {editor()->txtIPAddress_1, editor()->txtIPAddress_2,
                      editor()->txtIPAddress_3, editor()->txtIPAddress_4};
    for (int i = 0; i < 4; ++i) parts[i]->SetText(address[size_t(i)]);
    editor()->txtPortNumber->SetText(std::to_string(rovio.httpPort()));
    editor()->txtUserName->SetText("admin");
    editor()->txtPassword->SetText(password);
  }
  // Next on the filled configuration page: the test page runs its test.
  void toTestPage(const std::string& password = kWizardPassword) {
    openConfigurationPage();
    fillEditor(password);
    wiz()->clickNext();
    ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageTestYourSettings.page);
  }
  // The stored record names the stand-in and its login, as the configuration page would have
  // left it; the steps before the page passed.
  void useStandinDevice(TJvWizardCustomPage* page = nullptr) {
    currentDeviceAlias = jobtables::kDeviceAlias;
    TJvCsvDataSetExtended* device = frmD->jvdsetDeviceConfig;
    ASSERT_TRUE(device->FindByCsvKeyValues({jobtables::kDeviceAlias}, false));
    device->beginEdit();
    device->FieldByName("PORT_NUMBER")->SetValue(Variant(int32_t(rovio.httpPort())));
    TDatasetManagerForm::setStoredPasswordField(device, "PASSWORD", kWizardPassword, "test");
    device->Post();
    if (!page) return;
    for (int i = 0; i < wiz()->IndexOfPage(page); ++i)
      if (auto* before = dynamic_cast<TJvWizardInteriorPage*>(wiz()->Pages(i)))
        before->SetCompletionStatus(twiSuccess);
    wiz()->SetActivePage(page);
    ASSERT_EQ(wiz()->ActivePage(), page);
  }
  // Serves until the page's test has ended; for the test page, the 2000 ms before the untest
  // command are let pass once the test command has reached the robot.
  bool tested(TJvWizardInteriorPage* page) {
    return serveUntil([&] { return page->CompletionStatus() != twiTesting; });
  }
  bool passTestPage() {
    TJvWizardInteriorPage* page = wizard->wizPageTestYourSettings.page;
    if (!serveUntil([&] { return hasBody("drive=11") || page->CompletionStatus() != twiTesting; }))
      return false;
    if (!serveUntil([&] { return wizard->statemDoRobotCommand_->activeStep() ==
                                     wizard->stepUntestCommand_dorobotcmd_ ||
                                 page->CompletionStatus() != twiTesting; }))
      return false;
    (*clock_).advance(ROVIO_UNTEST_WAIT_MS);
    return tested(page);
  }
  // Start on a step page, then serve until its test ended.
  bool runStepPage(TWizardStepPage& step) {
    step.subPages->cmdStartTest->Click();
    return tested(step.page);
  }

  // The command requests' bodies, from journal line `since` on.
  std::vector<std::string> bodies(uint64_t since = 1) {
    std::vector<std::string> out;
    for (const hubtest::RovioRequest& r : rovio.requests(since))
      if (r.requestLine.rfind("POST /rev.cgi", 0) == 0) out.push_back(r.body);
    return out;
  }
  bool hasBody(const std::string& part) {
    for (const std::string& b : bodies())
      if (b.find(part) != std::string::npos) return true;
    return false;
  }
  static int count(const std::vector<std::string>& list, const std::string& text) {
    int n = 0;
    for (const std::string& s : list) n += s == text;
    return n;
  }
  std::string shownTab(TWizardStepPage& step) const {
    TTabSheet* tab = step.subPages->pagMain->ActivePage();
    return tab ? tab->Name() : "";
  }
  std::string errorText(TWizardStepPage& step) const {
    return step.subPages->memoErrorDetails->GetText();
  }

  TfrmWizardRovioConfiguration* wizard = nullptr;
};

inline const std::string kReport = "Cmd=nav&action=1";
inline const std::string kCameraUp = "Cmd=nav&action=18&drive=11";
inline const std::string kCameraDown = "Cmd=nav&action=18&drive=12";
inline const std::string kSaveHome = "Cmd=nav&action=14";

}  // namespace rovtest
