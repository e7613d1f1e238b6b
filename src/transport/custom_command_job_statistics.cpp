/*
 * Turns the record of one job's run into a nested text and back, and derives completion and
 * duration from its two times. getDurationSeconds asks getIsCompleted first and getReport calls
 * both, so a start later than a set end raises from all three. The writing and the reading side
 * share the names and the field count declared below, so a change to the text form has to be made
 * on both sides.
 */
#include "transport/custom_command_job_statistics.h"

#include <vector>

#include "foundation/records/pipes_primitives.h"
#include "foundation/records/variant_conversion.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kClassName = "TCustomCommandJobStatistics";
constexpr const char* kThreadField = "FIDOfThreadThatRanTheJob";
constexpr const char* kStartField = "FStartTime";
constexpr const char* kEndField = "FEndTime";
constexpr const char* kMasterField = "FMasterJobThatSpawnedUsID";
// Must equal the number of elements joined in getObjectAsString. A new field needs this count, an
// element there and a branch in setObjectFromString, or texts are refused on reading.
constexpr int kFieldCount = 4;

// The date form of the Variant text, which keeps four-digit years and milliseconds.
std::string timeText(TDateTime value) { return FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", value); }

}  // namespace

bool TCustomCommandJobStatistics::getIsCompleted() const {
  if (startTime_ == 0 || endTime_ == 0) return false;
  // Reached only with both times set, so a running job that has a start but no end is reported as
  // not completed instead of raising.
  if (startTime_ > endTime_)
    throw Exception(
        "(TCustomCommandJobStatistics.getIsCompleted) The start time is greater than the end "
        "time.");
  return true;
}

double TCustomCommandJobStatistics::getDurationSeconds() const {
  // -1 cannot be mistaken for a measured duration, because getIsCompleted has already refused a
  // start after the end.
  if (!getIsCompleted()) return -1;
  // Dividing by a floating-point 1000 keeps the fraction: 1500 ms gives 1.5.
  return double(diffMilliseconds(startTime_, endTime_)) / 1000.0;
}

std::string TCustomCommandJobStatistics::getObjectAsString() const {
  const std::string value = encodeElement(kThreadField, idOfThreadThatRanTheJob_) + "," +
                            encodeElement(kStartField, timeText(startTime_)) + "," +
                            encodeElement(kEndField, timeText(endTime_)) + "," +
                            encodeElement(kMasterField, masterJobThatSpawnedUsID_);
  // The four joined elements become the value of one outer element, which setObjectFromString
  // unwraps before it splits them.
  return encodeElement(kClassName, value);
}

void TCustomCommandJobStatistics::setObjectFromString(const std::string& text) {
  std::string name, value;
  decodeElement(text, name, value);
  // Both this check and the count check come before the first assignment, so a text of another
  // class or with a wrong number of fields leaves the object as it was.
  if (name != kClassName)
    throw Exception(
        "(TCustomCommandJobStatistics.setObjectFromString) The class name of the encoded object(" +
        name + ") does not match our class name: " + kClassName);
  const std::vector<std::string> items = splitPackage(value);
  if (items.size() != size_t(kFieldCount))
    throw Exception("(TCustomCommandJobStatistics.setObjectFromString) Found " +
                    IntToStr(int64_t(items.size())) + " fields, expected " + IntToStr(kFieldCount) +
                    ".");
  // Fields are matched by name, so their order in the text does not matter.
  for (const std::string& item : items) {
    std::string fieldName, fieldValue;
    decodeElement(item, fieldName, fieldValue);
    if (fieldName == kThreadField)
      idOfThreadThatRanTheJob_ = fieldValue;
    else if (fieldName == kStartField)
      startTime_ = xmlDateToDateTime(fieldValue);
    else if (fieldName == kEndField)
      endTime_ = xmlDateToDateTime(fieldValue);
    else if (fieldName == kMasterField)
      masterJobThatSpawnedUsID_ = fieldValue;
    else
      throw Exception(
          "(TCustomCommandJobStatistics.setObjectFromString:: assignField) Unknown field name: " +
          fieldName);
  }
}

// A job that is not completed shows its duration as -1.00000 seconds.
std::string TCustomCommandJobStatistics::getReport() const {
  return std::string("Job Statistics: ") + CRLF +
         "    ID of Python Run Command Thread that ran or is running this job: " +
         idOfThreadThatRanTheJob_ + CRLF + "    Started: " + booleanToString(isStarted()) + CRLF +
         "    Completed: " + booleanToString(getIsCompleted()) + CRLF +
         "    Duration: " + Format("%6.5f seconds", {getDurationSeconds()}) + CRLF;
}
