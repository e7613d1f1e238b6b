/*
 * Builds the texts of a debug report: a list of machine facts, and a header with the time, the
 * program's details and the user's comments. getSystemInformation appends to the caller's list, so
 * earlier items stay, while buildDebugReportHeader replaces its output string. Neither keeps state
 * between calls; the facts are read afresh each time.
 */
#include "foundation/logs/system_report.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/text_splitting.h"
#include "foundation/text/vocabulary.h"
#include "plat/host_addresses.h"
#include "plat/system_info.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

void line(TStrings& list, const std::string& label, const std::string& value) {
  // The line break is part of the item itself. "Version" and "10" give "Version: 10" and CR LF; an
  // empty value, as the headings pass, leaves "Version: " with its trailing space.
  list.Add(label + ": " + value + CRLF);
}

}  // namespace

void getSystemInformation(TStrings& list) {
  plat::SystemInfoProvider& info = plat::systemInfo();
  line(list, "Operating System Information", "");
  line(list, "Version", info.osVersionText());
  line(list, "Service Pack", info.servicePackText());
  // Integer division by a million, not by 1048576, with the fraction dropped: 8589934592 is shown
  // as 8589.
  line(list, "Total Physical Memory(mb)", UIntToStr(info.totalPhysicalMemory() / 1000000));
  line(list, "Free Physical Memory(mb)", UIntToStr(info.freePhysicalMemory() / 1000000));
  list.Add(CRLF);
  line(list, "CPU Information", "");
  line(list, "ID String", info.cpuVendorId());
  line(list, "Manufacturer", info.cpuManufacturer());
  line(list, "Chip Name", info.cpuName());
  line(list, "Chip Speed", IntToStr(info.cpuSpeedMHz()));
  list.Add(CRLF);
  line(list, "Misc", "");
  const std::vector<std::string> addresses = plat::hostIpAddresses();
  // With no address found the line shows LOOPBACK_ADDRESS instead of staying blank; several are
  // joined with a comma and a space.
  line(list, "IP Address",
       addresses.empty() ? std::string(LOOPBACK_ADDRESS) : joinStringArray(addresses, ", "));
}

void buildDebugReportHeader(const std::string& applicationTitle, const std::string& userComments,
                            std::string& text) {
  // A plain assignment, so whatever the caller had in text is lost. The comments go in unchanged,
  // and the two line breaks after them leave an empty line before anything appended later.
  text = std::string(">>>>>>>>>>>>>>>>>>>>>>>>> DEBUG REPORT TOOL <<<<<<<<<<<<<<<<<<<<<<<<<") +
         CRLF + CRLF + "Date/time: " + formatDateAndTime(Now()) + CRLF +
         "Application Title: " + applicationTitle + CRLF + "EXE file path: " + getExeFolder() +
         CRLF + "EXE file name: " + getApplicationName() + CRLF +
         "EXE file version: " + getFileVersionString(getExeFileName()) + CRLF +
         "USER COMMENTS: " + userComments + CRLF + CRLF;
}

void discardString(const std::string&) {}
