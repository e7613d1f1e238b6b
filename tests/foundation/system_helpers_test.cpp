// E-mail settings comparison, the device record, the system information and report header.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/csv/shared_records.h"
#include "foundation/logs/system_report.h"
#include "foundation/settings/app_settings.h"
#include "plat/host_addresses.h"
#include "plat/system_info.h"
#include "rtl/strings.h"

namespace {

// Baseline for the comparison test. Calling it again before a new check drops the differences made
// for the previous one, so a result can be traced to the field just changed.
TEmailServerSettingsRecord settings() {
  TEmailServerSettingsRecord r;
  setFixedText(r.applicationName, "ReelwrightMaker");
  setFixedText(r.host, "smtp.example.com");
  setFixedText(r.userName, "robot");
  setFixedText(r.password, "Secret");
  setFixedText(r.testEmailAddress, "me@example.com");
  r.port = 587;
  r.priority = 1;
  r.tested = true;
  r.storedAt = 45000.5;
  return r;
}

TEST(SharedRecords, EmailSettingsComparison) {
  const TEmailServerSettingsRecord a = settings();
  TEmailServerSettingsRecord b = settings();
  setFixedText(b.host, "SMTP.EXAMPLE.COM");
  setFixedText(b.userName, "ROBOT");
  // Host and user name count as equal when they differ in letter case alone, even with both flags
  // on.
  EXPECT_TRUE(isSameEmailServerSettings(a, b, true, true));
  b.tested = false;
  setFixedText(b.testEmailAddress, "ME@example.com");
  EXPECT_TRUE(isSameEmailServerSettings(a, b, false, true));
  // The third argument decides whether the test outcome counts: the same pair passes with false
  // and differs with true.
  EXPECT_FALSE(isSameEmailServerSettings(a, b, true, false));
  b = settings();
  b.storedAt = 45001;
  EXPECT_TRUE(isSameEmailServerSettings(a, b, true, false));
  // The fourth argument does the same for storedAt: 45000.5 against 45001 is a difference when it
  // is true and ignored when it is false.
  EXPECT_FALSE(isSameEmailServerSettings(a, b, false, true));
  b = settings();
  setFixedText(b.password, "SECRET");  // a password is compared exactly
  EXPECT_FALSE(isSameEmailServerSettings(a, b, false, false));
  b = settings();
  b.port = 25;
  // The port has no flag of its own: 587 against 25 differs even with both flags off.
  EXPECT_FALSE(isSameEmailServerSettings(a, b, false, false));
}

TEST(SharedRecords, FixedTextsFillTheirArraysWithoutAZero) {
  TEmailServerSettingsRecord r;
  setFixedText(r.applicationName, std::string(70, 'x'));
  // The array holds 61 bytes, so 70 characters are cut to 61 with no room for a terminating zero.
  // fixedText has to stop at the end of the array instead of searching for a zero.
  EXPECT_EQ(fixedText(r.applicationName), std::string(61, 'x'));
  EXPECT_EQ(r.host[0], 0);  // the next field is untouched
  // The sizes add up to 451 bytes with no padding, so a widened field or a changed alignment fails
  // here.
  EXPECT_EQ(sizeof(TEmailServerSettingsRecord), 61u + 129 + 4 + 81 + 81 + 1 + 8 + 4 + 1 + 81);
  TDeviceConfiguration_remote d{"cam", 80, "10.0.0.2", "admin", "pw"};
  initDeviceConfiguration_remote(d);
  // The joined text is empty only if all four parts are, so one check covers them.
  EXPECT_EQ(d.deviceAlias + d.ipAddress + d.userName + d.password, "");
  EXPECT_EQ(d.port, 0);
}

TEST(SystemReport, InformationLinesShowTheMachineAndItsOwnAddresses) {
  auto fixed = std::make_shared<plat::FixedSystemInfo>();
  fixed->totalMemory = 8123456789ull;
  fixed->freeMemory = 999999;
  plat::setSystemInfo(fixed);
  TStringList list;
  getSystemInformation(list);
  // Taken out again before the first ASSERT, which would leave the test early and keep the fixed
  // values installed for later tests.
  plat::setSystemInfo(nullptr);
  const std::vector<std::string> addresses = plat::hostIpAddresses();
  std::string shown;
  for (const auto& a : addresses) shown += (shown.empty() ? "" : ", ") + a;
  ASSERT_EQ(list.Count(), 14);
  EXPECT_EQ(list[0], "Operating System Information: \r\n");
  EXPECT_EQ(list[1], "Version: Linux 6.1.0\r\n");
  EXPECT_EQ(list[2], "Service Pack: \r\n");
  // Megabytes here are 1,000,000 bytes: 8123456789 gives 8123, where 1,048,576 would give 7747.
  // The fraction is cut, not rounded, so 999999 bytes below show as 0.
  EXPECT_EQ(list[3], "Total Physical Memory(mb): 8123\r\n");
  EXPECT_EQ(list[4], "Free Physical Memory(mb): 0\r\n");
  EXPECT_EQ(list[5], "\r\n");
  EXPECT_EQ(list[6], "CPU Information: \r\n");
  EXPECT_EQ(list[7], "ID String: GenuineIntel\r\n");
  EXPECT_EQ(list[10], "Chip Speed: 2667\r\n");
  EXPECT_EQ(list[11], "\r\n");
  EXPECT_EQ(list[12], "Misc: \r\n");
  EXPECT_EQ(list[13], "IP Address: " + (shown.empty() ? std::string("127.0.0.1") : shown) + "\r\n");
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses.back().rfind("127.", 0), 0u) << "loopback comes last";
}

TEST(SystemReport, DebugReportHeader) {
  std::string text;
  buildDebugReportHeader("Hubrion", "it froze", text);
  // A result of 0 from rfind with position 0 means "starts with". The expected text stops before
  // the date, which changes from run to run.
  EXPECT_EQ(text.rfind(">>>>>>>>>>>>>>>>>>>>>>>>> DEBUG REPORT TOOL "
                       "<<<<<<<<<<<<<<<<<<<<<<<<<\r\n\r\nDate/time: ",
                       0),
            0u);
  EXPECT_NE(text.find("\r\nApplication Title: Hubrion\r\nEXE file path: " + getExeFolder() +
                      "\r\nEXE file name: " + getApplicationName() + "\r\nEXE file version: "),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\nUSER COMMENTS: it froze\r\n\r\n"));
  discardString("thread name");
}

}  // namespace
