#include "robot/ccj_runpgm.h"

#include "rtl/sysutils.h"

TCustomCommandJob_runpgm::TCustomCommandJob_runpgm(bool isMasterScriptJob,
                                                   bool callsOtherKinetroveCommands,
                                                   const std::string& applicationFileName)
    : TCustomCommandJob(isMasterScriptJob, callsOtherKinetroveCommands),
      FApplicationFileName(applicationFileName) {}

std::string TCustomCommandJob_runpgm::getKindReport() {
  const std::string crlf = "\r\n";
  return " ---------------------------------Run Program = " + crlf +
         "ApplicationFileName = " + FApplicationFileName + crlf +
         "ResponseOutputCaptured = " + FResponseOutputCaptured + crlf +
         "ResponseErrorOutputCaptured = " + FResponseErrorOutputCaptured + crlf +
         "ResponseExitCode = " + IntToStr(FResponseExitCode) + crlf;
}

void TCustomCommandJob_runpgm::serializeFields(bool withSecrets) {
  TCustomCommandJob::serializeFields(withSecrets);
  putField("FApplicationFileName", FApplicationFileName);
  putField("FResponseOutputCaptured", FResponseOutputCaptured);
  putField("FResponseErrorOutputCaptured", FResponseErrorOutputCaptured);
  putField("FResponseExitCode", IntToStr(FResponseExitCode));
}

void TCustomCommandJob_runpgm::unserializeField(const std::string& name, const std::string& value) {
  if (name == "FApplicationFileName")
    FApplicationFileName = value;
  else if (name == "FResponseOutputCaptured")
    FResponseOutputCaptured = value;
  else if (name == "FResponseErrorOutputCaptured")
    FResponseErrorOutputCaptured = value;
  else if (name == "FResponseExitCode")
    FResponseExitCode = StrToInt(value);
  else
    TCustomCommandJob::unserializeField(name, value);
}
