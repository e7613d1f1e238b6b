/*
 * Compares two e-mail server settings records through fixedText, so bytes behind an array's first
 * zero do not count, and puts a device configuration back to its member defaults.
 */
#include "foundation/csv/shared_records.h"

#include "rtl/sysutils.h"

bool isSameEmailServerSettings(const TEmailServerSettingsRecord& a,
                               const TEmailServerSettingsRecord& b, bool compareTested,
                               bool compareModifiedTime) {
  bool same = AnsiSameText(fixedText(a.applicationName), fixedText(b.applicationName)) &&
              AnsiSameText(fixedText(a.host), fixedText(b.host)) &&
              AnsiSameText(fixedText(a.userName), fixedText(b.userName)) &&
              fixedText(a.password) == fixedText(b.password) && a.port == b.port &&
              a.loginType == b.loginType && a.priority == b.priority;
  if (same && compareTested)
    same = a.tested == b.tested &&
           AnsiSameText(fixedText(a.testEmailAddress), fixedText(b.testEmailAddress));
  // Exact comparison of the stored doubles: the same settings stored a second apart count as
  // different here.
  if (same && compareModifiedTime) same = a.storedAt == b.storedAt;
  return same;
}

void initDeviceConfiguration_remote(TDeviceConfiguration_remote& record) {
  // Assigning a fresh value also brings the RTSP port back to 554, not 0.
  record = TDeviceConfiguration_remote{};
}
