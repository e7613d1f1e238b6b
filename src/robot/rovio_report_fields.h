#pragma once
// Whether a status report holds every field its robot's firmware gives. The first firmware
// reports no ui_status; every later one gives all 33 fields. So a report is complete when each
// field has a value but ui_status, which counts only where the firmware gives it: a report that
// lacks any other field (cut short, or a field dropped) is not complete. Pure; any thread; it
// reads the report and keeps nothing.
#include <string_view>

#include "transport/rovio_records.h"

// The fields some firmware does not give (ui_status).
bool isRovioReportFieldOfSomeFirmwaresOnly(std::string_view name);
// Every field has a value but those some firmware does not give.
bool rovioReportHasItsFirmwaresFields(IRovioReport& report);
