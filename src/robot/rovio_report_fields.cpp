/*
 * Checks a report against the field table and stops at the first required field that is absent,
 * null or empty; ui_status is skipped even when present.
 */
#include "robot/rovio_report_fields.h"

#include "rtl/variant.h"

bool isRovioReportFieldOfSomeFirmwaresOnly(std::string_view name) { return name == "ui_status"; }

bool rovioReportHasItsFirmwaresFields(IRovioReport& report) {
  for (const TIntegerStringPair& field : rovioReportFieldTable()) {
    if (isRovioReportFieldOfSomeFirmwaresOnly(field.text)) continue;
    if (!report.variableExists(field.text)) return false;
    Variant value;
    report.getVariable(field.text, value);
    if (VarIsNull(value) || VarIsEmpty(value)) return false;
  }
  return true;
}
