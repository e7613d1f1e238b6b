/*
 * Builds the program job, reports on it and moves its fields into and out of the job text. The
 * file name travels out with the job, and the two captured outputs and the exit code come back by
 * the same field names.
 */
#include "robot/ccj_runpgm.h"

#include "foundation/text/vocabulary.h"
#include "rtl/sysutils.h"

TCustomCommandJob_runpgm::TCustomCommandJob_runpgm(bool isMasterScriptJob,
                                                   bool callsOtherKinetroveCommands,
                                                   const std::string& applicationFileName)
    : TCustomCommandJob(isMasterScriptJob, callsOtherKinetroveCommands),
      FApplicationFileName(applicationFileName) {}

// Shows both captured outputs in full, so the report grows with what the program printed.
std::string TCustomCommandJob_runpgm::getKindReport() {
  return std::string(" ---------------------------------Run Program = ") + CRLF +
         "ApplicationFileName = " + FApplicationFileName + CRLF +
         "ResponseOutputCaptured = " + FResponseOutputCaptured + CRLF +
         "ResponseErrorOutputCaptured = " + FResponseErrorOutputCaptured + CRLF +
         "ResponseExitCode = " + IntToStr(FResponseExitCode) + CRLF;
}

// The shared fields go first, through the base. The exit code is written in decimal, so 3 becomes
// "3".
void TCustomCommandJob_runpgm::serializeFields(bool withSecrets) {
  TCustomCommandJob::serializeFields(withSecrets);
  putField("FApplicationFileName", FApplicationFileName);
  putField("FResponseOutputCaptured", FResponseOutputCaptured);
  putField("FResponseErrorOutputCaptured", FResponseErrorOutputCaptured);
  putField("FResponseExitCode", IntToStr(FResponseExitCode));
}

// Handles one field per call; a name not listed here is left to the base, without which the shared
// fields would not be restored.
void TCustomCommandJob_runpgm::unserializeField(const std::string& name, const std::string& value) {
  if (name == "FApplicationFileName")
    FApplicationFileName = value;
  else if (name == "FResponseOutputCaptured")
    FResponseOutputCaptured = value;
  else if (name == "FResponseErrorOutputCaptured")
    FResponseErrorOutputCaptured = value;
  else if (name == "FResponseExitCode")
    FResponseExitCode = jobTextToInteger(value);
  else
    TCustomCommandJob::unserializeField(name, value);
}
