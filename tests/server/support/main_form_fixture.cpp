/*
 * Prepares the robot tables and scripted dialogs, starts the program's forms when a test asks for
 * it, and reads the main form's trace to see how far start-up came. SetUp makes no form, so a test
 * can write its device rows before startProgram. steps and completeBarrier read the trace through
 * main_ and need startProgram to have run.
 */
#include "server/support/main_form_fixture.h"

#include "common/program_skype_link.h"
#include "foundation/csv/dataset_manager_form.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/files_folders.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/shipped_robot_data.h"
#include "rtl/sysutils.h"
#include "server/support/server_ports.h"
#include "skype/skype_link_ports.h"
#include "vcl/application.h"

namespace servertest {

void MainFormTest::SetUp() {
  StandinLinkTest::SetUp();
  dialogs_ = std::make_shared<vcl::DialogScript>();
  previousDialogs_ = vcl::setDialogService(dialogs_);
  ASSERT_TRUE(installShippedRobotList());
  loadGlobalRobotList();
  installShippedRobotTables();
}

void MainFormTest::TearDown() {
  // A barrier still waiting is let finish: its request step goes with it.
  if (main_ && !steps(kStartUp + "21.").empty()) {
    // An EXPECT rather than an ASSERT, so that a barrier that never completes still lets the forms
    // below be freed.
    EXPECT_TRUE(completeBarrier());
  }
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  freeOtherForms();
  FreeAndNil(main_);
  FreeAndNil(rrm_);
  FreeAndNil(datam_);
  FreeAndNil(frmD);
  vcl::resetApplication();
  setSkypeLinkServices(nullptr);
  StandinLinkTest::TearDown();
  vcl::setDialogService(previousDialogs_);
}

void MainFormTest::deviceRows(const Lines& aliases) {
  // Without aliases the table holds just this header line.
  std::string text = "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD\n";
  for (const std::string& alias : aliases)
    text += alias + ",127.0.0.1,8080," + TDatasetManagerForm::encipherStoredPassword("admin") +
            "," + TDatasetManagerForm::encipherStoredPassword("pw") + "\n";
  saveStringToFile(text, robotDataPath("ROVIO_V1") + "csv/device-config.csv");
}

void MainFormTest::makeFormsAfterTheMainForm() {
  rrm_ = hubtest::makeSkypeRequestResultManagerForm();
}

void MainFormTest::startProgram() {
  // As the program block: the Skype link's services go down before the forms are made.
  setSkypeLinkServices(newSkypeLinkServices());
  main_ = Construct<TfrmMainHubrion>(nullptr);
  main_->setPorts(servertest::serverTestPorts());
  datam_ = Construct<TdatamGlobal>(nullptr);
  // A derived fixture adds its forms at this point, when main_ and datam_ exist but frmD does not.
  makeFormsAfterTheMainForm();
  frmD = Construct<TfrmD>(nullptr);
  makeFormsAfterTheDataModule();
  main_->Show();
  (*time_)->advance(0);
}

bool MainFormTest::completeBarrier() {
  // The completion's last step runs from the message the completion posts the form.
  return waitFor([&] {
    (*time_)->advance(1000);
    const Lines done = steps(kBarrier);
    // The prefix is already off, so the text begins with the step number; the dot keeps a step
    // such as 40 from passing as 4.
    return !done.empty() && done.back().rfind("4.", 0) == 0;
  });
}

Lines MainFormTest::steps(const std::string& prefix) const {
  Lines out;
  // With kStartUp a line keeps its number, as in "21. text"; with kStartUp + "21." the number is
  // cut off too.
  for (const std::string& line : main_->trace())
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

Lines MainFormTest::numbers(const Lines& lines) {
  Lines out;
  // A line without a dot is kept whole, since find then gives npos.
  for (const std::string& line : lines) out.push_back(line.substr(0, line.find('.')));
  return out;
}

}  // namespace servertest
