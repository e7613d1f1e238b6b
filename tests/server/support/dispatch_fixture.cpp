#include "server/support/dispatch_fixture.h"

#include "common/program_skype_link.h"
#include "common/real_time.h"
#include "common/rovio_road.h"
#include "foundation/csv/dataset_manager_form.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "requests/vsi_state_machine.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/rovio_send_commands_frame.h"
#include "robot/shipped_robot_data.h"
#include "rtl/sysutils.h"
#include "server/support/server_ports.h"
#include "skype/skype_link_ports.h"
#include "transport/pipe_message_header.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"
#include "transport/simple_results.h"
#include "transport/support/wire.h"
#include "transport/tiny_sockets.h"
#include "vcl/application.h"

namespace servertest {

void DispatchTest::SetUp() {
  StandinLinkTest::SetUp();
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, kTestKey);
  dialogs_ = std::make_shared<vcl::DialogScript>();
  // The former service is kept, because TearDown has to put it back for the tests that follow.
  previousDialogs_ = vcl::setDialogService(dialogs_);
  ASSERT_TRUE(installShippedRobotList());
  loadGlobalRobotList();
  installShippedRobotTables();
  ASSERT_TRUE(rovio.start());
  saveRovioDeviceRow(rovio);

  // As the program block: the Skype link's services go down before the forms are made.
  setSkypeLinkServices(newSkypeLinkServices());
  main_ = Construct<TfrmMainHubrion>(nullptr);
  main_->setPorts(servertest::serverTestPorts());
  datam_ = Construct<TdatamGlobal>(nullptr);
  rrm_ = hubtest::makeSkypeRequestResultManagerForm();
  frmD = Construct<TfrmD>(nullptr);
  main_->Show();
  (*time_)->advance(0);
  ASSERT_TRUE(main_->FStartUpDone);
  // The start-up barrier completes on the virtual clock.
  ASSERT_TRUE(waitFor([&] {
    (*time_)->advance(1000);
    // Each look moves the clock one virtual second and searches the whole trace; the first line
    // from the barrier's completion ends the wait.
    for (const std::string& line : main_->trace())
      if (line.rfind("(TfrmMainHubrion.OnGlobalInitComplete) ", 0) == 0) return true;
    return false;
  }));
  // The fake replaces the streams only now, so the start-up above runs with those the form made
  // itself.
  if (useFakeStreams_) main_->setStreamOperations(&streams);
}

void DispatchTest::TearDown() {
  if (main_) {
    // The result is not checked: teardown goes on even if a machine stays busy, so that the forms
    // are still freed.
    waitFor([&] { return machinesIdle(); }, 5000);
    for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  }
  FreeAndNil(main_);
  FreeAndNil(rrm_);
  FreeAndNil(datam_);
  FreeAndNil(frmD);
  vcl::resetApplication();
  // The services go only after the forms are freed, the reverse of SetUp.
  setSkypeLinkServices(nullptr);
  StandinLinkTest::TearDown();
  vcl::setDialogService(previousDialogs_);
}

void sendAsRemoteUser(TfrmMainHubrion& main, PipeRequester& requester,
                      const IPtr<ICustomCommandPackage>& p) {
  main.processCCJPackage(p, requester.easy(), remoteHeader(requester));
}

bool connectionMachinesIdle(TfrmMainHubrion& main) {
  // The send machine can be between two commands, so its queue has to be empty as well before the
  // frame counts as idle.
  return !main.statemConnectToRovio_->isBusy() && !main.statemDisconnectFromRovio_->isBusy() &&
         !main.statemReconnectAudio_->isBusy() && !main.statemFullRovioReport_->isBusy() &&
         !main.frameRovioSendCommands1->statemRovioSendCmds_->isBusy() &&
         main.frameRovioSendCommands1->smcRovioSendCmds_->getQueuedTodoCount() == 0;
}

void saveRovioDeviceRow(const hubtest::RovioStandinProcess& rovio) {
  // The columns follow the header line's order, and both the user name and the password are stored
  // enciphered.
  saveStringToFile(
      "DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD,RTSP_PORT\nrovio1,127.0.0.1," +
          std::to_string(rovio.httpPort()) + "," +
          TDatasetManagerForm::encipherStoredPassword("admin") + "," +
          TDatasetManagerForm::encipherStoredPassword("admin") + "," +
          std::to_string(rovio.rtspPort()) + "\n",
      robotDataPath("ROVIO_V1") + "csv/device-config.csv");
}

IPtr<ICustomCommandPackage> DispatchTest::package(
    const std::string& command, const std::vector<std::pair<std::string, Variant>>& params) {
  return remotePackage(command, params);
}

void DispatchTest::send(PipeRequester& requester, const IPtr<ICustomCommandPackage>& p) {
  sendAsRemoteUser(*main_, requester, p);
}

bool DispatchTest::machinesIdle() { return connectionMachinesIdle(*main_); }

bool DispatchTest::settled(PipeRequester& requester, size_t n) {
  // Both conditions are tested in the same look, so an answer that comes while a machine still
  // runs does not end the wait.
  return waitFor([&] { return machinesIdle() && requester.replies().size() >= n; }, 20000);
}

bool DispatchTest::connect(PipeRequester& requester) {
  // Counted before sending so that older answers do not satisfy the wait: with 2 replies held, it
  // waits for a third.
  const size_t before = requester.replies().size();
  send(requester, "CONNECT_ROVIO");
  return settled(requester, before + 1);
}

std::vector<std::string> DispatchTest::commands(uint64_t since) {
  std::vector<std::string> out;
  // Entries from other kinds of connection, such as RTSP, are dropped here.
  for (const hubtest::RovioRequest& r : rovio.requests(since))
    if (r.where.rfind("http:", 0) == 0) out.push_back(r.requestLine + " | " + r.body);
  return out;
}

int DispatchTest::openHttpConnections() { return openConnections("http:"); }

int DispatchTest::openConnections(const std::string& kind) {
  return hubtest::openRovioConnections(rovio, kind);
}

uint64_t DispatchTest::journalEnd() { return hubtest::rovioJournalEnd(rovio); }

}  // namespace servertest
