/*
 * Builds the script job, reports on it and carries its fields through the job text. The same text
 * serves both directions: it takes the script out to be run and brings the outcome back, so each
 * name written by serializeFields has a matching branch in unserializeField.
 */
#include "robot/ccj_pyscript.h"

#include "foundation/text/vocabulary.h"
#include "rtl/sysutils.h"

// Sets only the module name and script; the response fields keep the defaults of their
// declarations until an outcome is stored.
TCustomCommandJob_pyscript::TCustomCommandJob_pyscript(bool isMasterScriptJob,
                                                       bool callsOtherKinetroveCommands,
                                                       const std::string& moduleName,
                                                       const std::string& pythonScript)
    : TCustomCommandJob(isMasterScriptJob, callsOtherKinetroveCommands),
      FModuleName(moduleName),
      FPythonScript(pythonScript) {}

// Leaves out the script's source, which may be long, and points to the module instead; the
// statistics kept by the base close the report.
std::string TCustomCommandJob_pyscript::getKindReport() {
  return std::string(" ---------------------------------Python Script = ") + CRLF +
         "Module Name = " + FModuleName + CRLF + "Python Script = (See Module Code)" + CRLF +
         FCustomCommandJobStatistics.getReport();
}

// The base writes its shared fields first, then this job adds its own. The packaged script file is
// not written, so a job restored from text does not hold one.
void TCustomCommandJob_pyscript::serializeFields(bool withSecrets) {
  TCustomCommandJob::serializeFields(withSecrets);
  putField("FModuleName", FModuleName);
  putField("FPythonScript", FPythonScript);
  putField("FNotificationWindowHandle", windowHandleToJobText(FNotificationWindowHandle));
  putField("FCustomMemoForPythonOutput", IntToStr(FCustomMemoForPythonOutput));
  putField("FResponseExceptionClassName", FResponseExceptionClassName);
  putField("FResponseExceptionVariableName", FResponseExceptionVariableName);
  putField("FResponseExceptionType", FResponseExceptionType);
  // Written as a text rather than a number; stringToPyErrorCategory turns it back when the field
  // is read.
  putField("FResponseExceptionTypeExtended",
           pyErrorCategoryToString(FResponseExceptionTypeExtended));
  putField("FResponsePythonExceptionString", FResponsePythonExceptionString);
  putField("FResponsePythonExceptionLineNumber", IntToStr(FResponsePythonExceptionLineNumber));
}

// Takes one field per call and finds it by name, so the order of fields in the text does not
// matter here. A name that is not this job's goes to the base, which owns the shared fields.
void TCustomCommandJob_pyscript::unserializeField(const std::string& name,
                                                  const std::string& value) {
  if (name == "FModuleName")
    FModuleName = value;
  else if (name == "FPythonScript")
    FPythonScript = value;
  else if (name == "FNotificationWindowHandle")
    FNotificationWindowHandle = jobTextToWindowHandle(value);
  else if (name == "FCustomMemoForPythonOutput")
    FCustomMemoForPythonOutput = jobTextToInteger(value);
  else if (name == "FResponseExceptionClassName")
    FResponseExceptionClassName = value;
  else if (name == "FResponseExceptionVariableName")
    FResponseExceptionVariableName = value;
  else if (name == "FResponseExceptionType")
    FResponseExceptionType = value;
  else if (name == "FResponseExceptionTypeExtended")
    FResponseExceptionTypeExtended = stringToPyErrorCategory(value);
  else if (name == "FResponsePythonExceptionString")
    FResponsePythonExceptionString = value;
  else if (name == "FResponsePythonExceptionLineNumber")
    FResponsePythonExceptionLineNumber = jobTextToInteger(value);
  else
    TCustomCommandJob::unserializeField(name, value);
}
