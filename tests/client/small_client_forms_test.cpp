// The remote client's small windows: the alerts window (60 alerts leave the 50 lines before the
// newest alert and its three lines, an alert of two texts is one entry, the file in the settings
// folder survives a restart, "Clear Alerts" asks, a rich error document takes the memo, closing
// only hides), the log monitor (a tab per configured log, a missing log created when the table
// says so and refused when not, a log appended to by another process shown within a second of
// the program's clock while its tab shows, and not while the monitor is hidden), the new server
// access list, the about box and the remote server names of a data module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "client/about_form.h"
#include "client/alerts_form.h"
#include "client/dataset_manager_remlink.h"
#include "client/log_frame.h"
#include "client/logs_remlink_form.h"
#include "client/new_server_access_privileges_form.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "plat/files.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "shellkit/new_alerts.h"
#include "skype/remote_server_names.h"
#include "skype/skype_link_ports.h"
#include "vcl/application.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using Lines = std::vector<std::string>;

Lines memoLines(TCustomMemo* memo) {
  Lines out;
  for (int i = 0; i < memo->Lines()->Count(); ++i) out.push_back(memo->Lines()->Strings(i));
  return out;
}

class SmallClientForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ForceDirectories(getSettingsFolder())); }
  void TearDown() override { vcl::resetApplication(); }

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 7, 4, 9, 5, 3, 0)};
};

TEST_F(SmallClientForms, SixtyAlertsKeepTheFiftyLinesBeforeTheNewestAndSurviveARestart) {
  auto* alerts = new TfrmAlerts(Application);
  EXPECT_EQ(alerts->Caption(), "Alerts");
  // Any thread posts: the first ten from a worker, the rest from here. (The window is made on
  // the GUI thread, as the program makes its forms' windows.)
  alerts->Handle();
  std::thread worker([&] {
    for (int i = 1; i <= 10; ++i) showNewAlerts(alerts, "alert " + std::to_string(i));
  });
  worker.join();
  for (int i = 11; i <= 60; ++i) showNewAlerts(alerts, "alert " + std::to_string(i));
  hubtest::pumpUntilIdle();
  const Lines lines = memoLines(alerts->memoAlerts);
  ASSERT_EQ(lines.size(), 53u);
  // The newest alert's three lines after the 50 lines the window had before it (which ended
  // with alert 59's own three).
  EXPECT_EQ(lines[47], ALERTS_SEPARATOR);
  EXPECT_EQ(lines[49], "alert 59");
  EXPECT_EQ(lines[50], ALERTS_SEPARATOR);
  EXPECT_EQ(lines[51], "RECEIVED: 07/04/26 09:05:03");
  EXPECT_EQ(lines[52], "alert 60");
  EXPECT_TRUE(alerts->Visible());
  EXPECT_EQ(TfrmAlerts::alertsFileName(), getSettingsFolder() + "remlinkalerts.txt");
  std::string file;
  ASSERT_TRUE(plat::readWholeFile(TfrmAlerts::alertsFileName(), file));
  EXPECT_EQ(file, alerts->memoAlerts->Lines()->Text());

  // Closing only hides; a restart of the program shows what the file kept, and the next alert
  // follows it (an alert of two texts is one entry).
  alerts->Close();
  EXPECT_FALSE(alerts->Visible());
  EXPECT_EQ(alerts->memoAlerts->Lines()->Count(), 53);
  vcl::resetApplication();
  alerts = new TfrmAlerts(Application);
  showNewAlerts(alerts, TDynamicStringArray{"first text", "second text"});
  hubtest::pumpUntilIdle();
  const Lines again = memoLines(alerts->memoAlerts);
  ASSERT_EQ(again.size(), 54u);
  EXPECT_EQ(Lines(again.begin(), again.begin() + 50), Lines(lines.begin() + 3, lines.end()));
  EXPECT_EQ(Lines(again.end() - 4, again.end()),
            (Lines{ALERTS_SEPARATOR, "RECEIVED: 07/04/26 09:05:03", "first text", "second text"}));

  // Clear Alerts asks; No keeps them, Yes empties the window and the file.
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Confirm").withText(ALERTS_CLEAR_QUESTION).answer(mrNo);
  alerts->cmdClearAlerts->Click();
  EXPECT_EQ(alerts->memoAlerts->Lines()->Count(), 54);
  dialogs.expect("Confirm").withText(ALERTS_CLEAR_QUESTION).answer(mrYes);
  alerts->cmdClearAlerts->Click();
  EXPECT_EQ(alerts->memoAlerts->Lines()->Count(), 0);
  ASSERT_TRUE(plat::readWholeFile(TfrmAlerts::alertsFileName(), file));
  EXPECT_EQ(file, "");
  EXPECT_EQ(raisedMessage([&] { showNewAlerts(alerts, "  "); }),
            "(TfrmAlerts.showNewAlerts) The alerts parameter is empty.");
}

TEST_F(SmallClientForms, ARichErrorDocumentTakesTheMemo) {
  auto* alerts = new TfrmAlerts(Application);
  IPtr<IErrorObject> error(new TErrorObject("went wrong"));
  EXPECT_EQ(raisedMessage([&] { alerts->doShowNewRichErrorDocument(error); }),
            "(TfrmAlerts.doShowNewRichErrorDocument) The error object does not contain a rich "
            "text format error document..");
  EXPECT_EQ(raisedMessage([&] { alerts->doShowNewRichErrorDocument(nullptr); }),
            "(TfrmAlerts.doShowNewRichErrorDocument) The error object is unassigned.");
  error->setRichErrorDocument("line one\r\nline two", RTF_ERROR_DOCUMENT);
  PostMessageWithUserDataIntf(alerts->Handle(), WM_NEW_ALERTS, 3, error);
  hubtest::pumpUntilIdle();
  EXPECT_EQ(memoLines(alerts->memoAlerts), (Lines{"line one", "line two"}));
  EXPECT_FALSE(alerts->Visible());  // neither shown nor saved by this road
  EXPECT_FALSE(FileExists(TfrmAlerts::alertsFileName()));
}

class LogMonitor : public SmallClientForms {
 protected:
  static std::string logPath(const std::string& name) { return getFullLogFilePath() + name; }
  static void writeConfig(const std::string& rows) {
    const std::string folder = dataPath_common() + "csv/";
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_TRUE(plat::writeWholeFile(
        folder + LOG_FORM_CONFIG_FILE_NAME,
        "LOG_FILE_NAME,CREATE_IF_NOT_FOUND,AUTO_SCROLL_TO_BOTTOM,LOG_ID,TAB_CAPTION\r\n" + rows));
  }
};

TEST_F(LogMonitor, EachConfiguredLogHasATabThatFollowsItsFileWhileItShows) {
  ASSERT_TRUE(plat::writeWholeFile(logPath("present.log"), "line one\r\n"));
  // Dated well before now, so that the next write changes the date whatever the disk's clock.
  ASSERT_TRUE(plat::setFileModified(logPath("present.log"), EncodeDateTime(2020, 1, 1, 0, 0, 0, 0)));
  writeConfig("present.log,0,1,Present,Present Log\r\ncreated.log,1,0,Created,Created Log\r\n");
  auto* monitor = new TfrmLogs_remlink(Application);
  EXPECT_EQ(monitor->Name(), "frmLogs_remlink");
  monitor->Show();
  hubtest::pumpUntilIdle();
  ASSERT_EQ(monitor->logFrames().size(), 2u);
  TframeLog* present = monitor->logFrames()[0];
  TframeLog* created = monitor->logFrames()[1];
  EXPECT_EQ(present->Name(), "frameLog_Present");
  EXPECT_EQ(monitor->pagMain->Pages(0)->Name(), "tabPresent");
  EXPECT_EQ(monitor->pagMain->Pages(1)->Caption(), "Created Log");
  EXPECT_EQ(memoLines(present->memoLog), (Lines{"line one"}));
  EXPECT_TRUE(FileExists(logPath("created.log")));  // made, and shown empty
  EXPECT_EQ(created->memoLog->Lines()->Count(), 0);
  EXPECT_TRUE(present->timUpdateLogFile->Enabled());

  // Another process appends a line: shown within a second of the program's clock.
  ASSERT_EQ(std::system(("printf 'line two\\r\\n' >> '" + logPath("present.log") + "'").c_str()),
            0);
  clock_->advance(LOG_FRAME_CHECK_MS);
  EXPECT_EQ(memoLines(present->memoLog), (Lines{"line one", "line two"}));

  // While the monitor is hidden the file is not read again; shown, it is.
  monitor->Hide();
  ASSERT_TRUE(plat::writeWholeFile(logPath("present.log"), "rewritten\r\n"));
  ASSERT_TRUE(plat::setFileModified(logPath("present.log"), EncodeDateTime(2021, 1, 1, 0, 0, 0, 0)));
  clock_->advance(3 * LOG_FRAME_CHECK_MS);
  EXPECT_EQ(memoLines(present->memoLog), (Lines{"line one", "line two"}));
  monitor->Show();
  clock_->advance(LOG_FRAME_CHECK_MS);
  EXPECT_EQ(memoLines(present->memoLog), (Lines{"rewritten"}));
}

TEST_F(LogMonitor, AMissingLogIsRefusedUnlessItMayBeCreatedAndAFirstStartWritesTheTable) {
  auto* frame = new TframeLog(Application);
  EXPECT_EQ(frame->getLogFilePath(), "");
  EXPECT_EQ(raisedMessage([&] { frame->loadLogFile(); }),
            "(TframeLog.loadLogFile) The log file name is unassigned.");
  EXPECT_EQ(raisedMessage([&] { frame->setLogFileName("missing.log"); }),
            "(TframeLog.loadLogFile) Log file does not exist: \r\n" + logPath("missing.log"));
  EXPECT_FALSE(FileExists(logPath("missing.log")));

  auto* monitor = new TfrmLogs_remlink(Application);
  monitor->Show();
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(FileExists(dataPath_common() + "csv/" + LOG_FORM_CONFIG_FILE_NAME));
  ASSERT_EQ(monitor->logFrames().size(), 2u);
  EXPECT_EQ(monitor->logFrames()[0]->logFileName(), PENDING_AUTH_REQS_LOG_FILE_NAME);
  EXPECT_TRUE(FileExists(logPath(PENDING_AUTH_REQS_LOG_FILE_NAME)));
}

TEST_F(SmallClientForms, NewServerAccessAboutBoxAndRemoteServerNames) {
  auto* access = new TfrmNewServerAccessPrivileges(Application);
  EXPECT_EQ(access->Caption(), "New Server Access Privileges");
  access->setNewServers({"robot one", "robot two"});
  access->Show();
  access->btnOK->Click();
  EXPECT_FALSE(access->Visible());
  EXPECT_EQ(access->lstNewServers->Count(), 2);  // kept until the next list
  access->setNewServers({"robot three"});
  EXPECT_EQ(access->lstNewServers->Items()->Strings(0), "robot three");

  auto* about = new TfrmAbout(Application);
  EXPECT_EQ(about->Caption(), "About The Software");
  EXPECT_EQ(about->BorderIcons(), 0u);
  about->Show();
  hubtest::pumpUntilIdle();
  EXPECT_EQ(about->pagMain->PageCount(), 3);
  EXPECT_EQ(about->tabJEDI->Caption(), "JEDI");
  EXPECT_EQ(memoLines(about->memoMain).back(), ABOUT_FORUM_LINE);

  setSkypeLinkServices(newSkypeLinkServices());
  auto* data = new TfrmD_remlink(Application);
  data->initializeDatasets();
  TDynamicStringArray names{"stale"};
  getRemoteServerNameList(*data, names);
  EXPECT_TRUE(names.empty());
  data->AddRemoteServer("Robot Two", false);
  data->AddRemoteServer("robot one", false);
  getRemoteServerNameList(*data, names);
  EXPECT_EQ(names, data->getRemoteServerNames());
  EXPECT_EQ(names.size(), 2u);
  vcl::resetApplication();
  setSkypeLinkServices(nullptr);
}

}  // namespace
