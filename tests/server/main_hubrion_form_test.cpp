// The server's main form as the program block makes it, beside the Skype request result
// manager's form, the data module and the data store, on a desktop of the test's own: the
// start-up steps in their order up to the barrier's completion, the current robot when the ini
// names none, a second device row that ends the start-up with its error box and exit code, a
// second show that posts no second start-up, and the shut-down that runs once. Time-outs run
// on the virtual clock.
#include "server/main_hubrion_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "foundation/csv/dataset_manager_form.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/extra_template_variables.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/shipped_robot_data.h"
#include "rtl/sysutils.h"
#include "server/support/main_form_fixture.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "vcl/application.h"
#include "vcl/dialog_script.h"
#include "vcl/timer.h"

namespace {

using servertest::kBarrier;
using servertest::kStartUp;
using servertest::Lines;
using MainHubrionForm = servertest::MainFormTest;

TEST_F(MainHubrionForm, StepsInOrderToTheBarrier) {
  deviceRows({"r\xF6vio1"});
  startProgram();
  Lines expected;
  for (int i = 1; i <= 22; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(numbers(steps(kStartUp)), expected);
  EXPECT_TRUE(main_->FStartUpDone);
  EXPECT_TRUE(main_->timOnceASecond->Enabled());
  EXPECT_FALSE(main_->timCpuUsage->Enabled());
  // The ini names no robot: the Rovio, its one device row the alias and a template variable.
  EXPECT_EQ(main_->currentRobotName(), "ROVIO_V1");
  EXPECT_EQ(currentDeviceAlias, "r\xF6vio1");
  bool aliasVariable = false;
  for (const auto& pair : globalExtraTemplateVariables())
    aliasVariable |= pair.name == "%CURRENT_ROBOT_ALIAS%" && pair.value == "r\xF6vio1";
  EXPECT_TRUE(aliasVariable);
  EXPECT_EQ(main_->FVideoFormat.width, 320);
  EXPECT_EQ(main_->FVideoFormat.height, 240);
  EXPECT_EQ(main_->FVideoFormat.frameRate, 15);
  EXPECT_TRUE(main_->SkypeComponent1->isSubscribed());
  EXPECT_TRUE(getGlobalSkypeCommManager()->isDefaultCallSetupEnabled());

  ASSERT_TRUE(completeBarrier());
  EXPECT_EQ(numbers(steps(kBarrier)), (Lines{"1", "2", "3", "4"}));
  EXPECT_TRUE(main_->timCpuUsage->Enabled());
  // Nothing leaves the machine unasked: no site set, no welcome page.
  EXPECT_EQ(steps(kBarrier).back(), "4. The maker's web site is not set: no welcome page fetched.");
  EXPECT_TRUE(dialogs_->shown().empty());
}

TEST_F(MainHubrionForm, NamedRobotAndNoDeviceRow) {
  deviceRows({});
  quickSaveIniVar("MAIN_CONFIGURATION", "CURRENT_ROBOT", "rovio_v1");
  startProgram();
  EXPECT_EQ(main_->currentRobotName(), "rovio_v1");
  EXPECT_EQ(numbers(steps(kStartUp)).size(), 22u);
  EXPECT_EQ(currentDeviceAlias, "");
  for (const auto& pair : globalExtraTemplateVariables())
    EXPECT_NE(pair.name, "%CURRENT_ROBOT_ALIAS%");
}

TEST_F(MainHubrionForm, SecondDeviceRowFailsLoudly) {
  deviceRows({"rovio1", "rovio2"});
  startProgram();
  const Lines done = numbers(steps(kStartUp));
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), "Start-up failed: (TfrmMain");
  EXPECT_EQ(done.at(done.size() - 2), "18");
  EXPECT_FALSE(main_->timOnceASecond->Enabled());
  ASSERT_EQ(dialogs_->shown().size(), 1u);
  const std::string text = dialogs_->shown()[0].request.text;
  EXPECT_EQ(text.rfind(MORE_THAN_ONE_DEVICE_MESSAGE, 0), 0u) << text;
  EXPECT_NE(text.find("device-config.csv"), std::string::npos) << text;
  EXPECT_NE(text.find("rovio1, rovio2"), std::string::npos) << text;
  EXPECT_EQ(Application->ExitCode(), 1);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(MainHubrionForm, ShownAgainNoSecondStartUp) {
  deviceRows({"rovio1"});
  startProgram();
  main_->Hide();
  main_->Show();
  (*time_)->advance(0);
  EXPECT_EQ(main_->startUpMessagesPosted(), 1);
  EXPECT_EQ(steps(kStartUp).size(), 22u);
}

TEST_F(MainHubrionForm, CloseThenDestroyShutsDownOnce) {
  deviceRows({"rovio1"});
  startProgram();
  ASSERT_TRUE(completeBarrier());
  hubtest::DebugCapture debug;
  main_->Close();
  EXPECT_TRUE(main_->FShutDownDone);
  EXPECT_FALSE(main_->FStartUpDone);
  EXPECT_FALSE(main_->timOnceASecond->Enabled());
  FreeAndNil(main_);
  int shutDowns = 0;
  for (const std::string& line : debug.lines())
    shutDowns += line == "(TfrmMainHubrion.doFormShutdown) Shutting down.";
  EXPECT_EQ(shutDowns, 1);
}

TEST(WelcomePageUrl, EveryValueIsEncodedDotsIncluded) {
  EXPECT_EQ(welcomePageUrl("https://example.test", "ab.cd", "1.0.0.1", "Hub rion\xE9"),
            "https://example.test/quick-install.php?usersig=ab%2Ecd&version=1%2E0%2E0%2E1"
            "&pgm=Hub%20rion%E9");
}

}  // namespace
