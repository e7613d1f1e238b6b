/*
 * Turns a command package into a custom command job that is ready to run. buildCCJFromPackage
 * validates the command, collects its input values, lets jobOfDefinition create the job class that
 * fits the command's type, and then stamps the job with its time-out, key fields, repeat count and
 * summary results. Input values come from three sources chosen by each parameter row's USAGE: the
 * row itself, the package's variables or the internal variables dataset. Bad definitions and
 * missing values raise an exception, so a caller does not receive a half-filled job.
 */
#include "robot/ccj_from_package.h"

#include <memory>
#include <utility>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/text/text_splitting.h"
#include "plat/messages.h"
#include "robot/ccj_generic.h"
#include "robot/ccj_http.h"
#include "robot/ccj_runpgm.h"
#include "robot/internal_variables_delegate.h"
#include "robot/python_custom_command_job.h"
#include "robot/robot_list.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// A null field reads as an empty string, so the comparisons below treat a missing value like a
// blank one.
std::string textOf(const TJvCsvDatasetRowMirror& row, const char* field) {
  return VarToStrDef(row.getFieldValue(field), "");
}

// A time-out column in decimal; an empty one is 0.
int32_t secondsOf(const TJvCsvDatasetRowMirror& row) {
  // Trimmed first, so a column holding just blanks also counts as 0 and is not passed to the
  // integer conversion.
  const std::string text = Trim(textOf(row, "TIME_OUT_SECONDS"));
  return text.empty() ? 0 : jobTextToInteger(text);
}

// isTemplate is true for static values and false for dynamic and internal ones, which keeps text
// from the parameter table apart from values supplied at run time.
TNameVariantPair parameter(const std::string& name, const Variant& value, bool isTemplate) {
  TNameVariantPair pair{name, value, ""};
  pair.isTemplate = isTemplate;
  return pair;
}

// The output variables: one unassigned pair per variable row.
TSharedNameVariantPairArray outputVariablesOf(const TCommandDetailsAuxiliary& aux) {
  // The array exists even when the command has no variable rows, so the PYTHON_SCRIPT branch can
  // dereference it without a check.
  auto pairs = std::make_shared<TDynamicNameVariantPairArray>();
  if (aux.variableRows)
    for (int i = 0; i < aux.variableRows->getRowCount(); ++i)
      pairs->push_back({textOf(aux.variableRows->getRowMirror(i), "VARIABLE_NAME"), Variant(), ""});
  return pairs;
}

// The job type is compared exactly, including case, and an unknown one raises. The definition's
// own time-out is applied here; buildCCJFromPackage may override it afterwards.
IPtr<ICustomCommandJob> jobOfDefinition(const std::string& jobType,
                                        const TJvCsvDatasetRowMirror& definition,
                                        const TSharedNameVariantPairArray& inputs,
                                        const TSharedNameVariantPairArray& outputs) {
  IPtr<ICustomCommandJob> job;
  if (jobType == "HTTP") {
    job = new TCustomCommandJob_http(
        true, false, textOf(definition, "URL"),
        stringToMyHttpRequestType(textOf(definition, "HTTP_REQUEST_TYPE")),
        textOf(definition, "LOGIN_USER_NAME"), textOf(definition, "LOGIN_PASSWORD"));
  } else if (jobType == "RUN_PROGRAM") {
    job = new TCustomCommandJob_runpgm(true, false, textOf(definition, "APPLICATION_FILE_NAME"));
  } else if (jobType == "PYTHON_SCRIPT") {
    // Returns early because this factory takes the parameters, variables and time-out as
    // arguments; the setters at the end serve the other job types.
    return createPythonCustomCommandJob(getCurrentRobotName(), true, false, false, *outputs,
                                        *inputs, 0, secondsOf(definition),
                                        textOf(definition, "COMMAND_NAME"));
  } else if (jobType == "GENERIC") {
    // The same text is given to the job as its type and used to pick the delegate that runs it.
    const std::string type = textOf(definition, "TYPE");
    job =
        new TCustomCommandJob_generic(type, genericCommandTypeToRunJobDelegate(type), true, false);
  } else {
    throw Exception("(buildCCJFromPackage) Unknown custom command job type: " + jobType);
  }
  job->setInputParameters(inputs);
  job->setOutputVariables(outputs);
  job->setTimeOutSeconds(secondsOf(definition));
  return job;
}

}  // namespace

// The result is not in row order: internal values are appended after the loop. Rows A (static), B
// (internal), C (dynamic) come back as A, C, B, so look parameters up by name and not by position.
TDynamicNameVariantPairArray getInputParametersForCommand(
    const IPtr<ICustomCommandPackage>& package) {
  if (!package)
    throw Exception(
        "(getInputParametersForCommand) The custom command package interface object is "
        "unassigned.");
  if (frmD == nullptr)
    throw Exception("(getInputParametersForCommand) The global dataset manager does not exist.");
  // The command must be selected before the rows are copied, since nothing else here ties the
  // parameter rows to this command. The selection is made on the global dataset manager and is
  // left in place afterwards.
  frmD->selectCommand(package->getCmdPkgCommandName());
  const std::unique_ptr<TJvCsvDatasetMirror> rows =
      frmD->jvdsetCommandParameters->createMirror(true);
  TDynamicNameVariantPairArray parameters;
  parameters.reserve(size_t(rows->getRowCount()));
  TDynamicStringArray missing, internal;
  for (int i = 0; i < rows->getRowCount(); ++i) {
    const TJvCsvDatasetRowMirror& row = rows->getRowMirror(i);
    const std::string name = textOf(row, "PARAMETER_NAME");
    const std::string usage = textOf(row, "USAGE");
    if (usage == "static") {
      parameters.push_back(parameter(name, Variant(textOf(row, "PARAMETER_VALUE")), true));
    } else if (usage == "dynamic") {
      if (package->variableExists(name)) {
        Variant value;
        package->getVariable(name, value);
        parameters.push_back(parameter(name, value, false));
      } else {
        // Collected instead of raised at once, so that one exception can name every missing
        // parameter; with x and y absent the text ends in "missing: x y".
        missing.push_back(name);
      }
    } else if (usage == "internal") {
      // Put off until the loop is done, so a command with missing dynamic parameters fails before
      // any internal variable is looked up.
      internal.push_back(name);
    }
  }
  if (!missing.empty())
    throw Exception(
        "(getInputParametersForCommand) The following dynamic parameters are missing: " +
        joinStringArray(missing, " "));
  for (const std::string& name : internal) {
    // The lookup must come right before FieldValue, which reads from the record it has found. For
    // a parameter called speed the key is "default,speed"; a key that is not found raises.
    frmD->findByCSVKeyOrDie(frmD->jvdsetInternalVariables, "getInputParametersForCommand", true,
                            "default," + name, "Internal Variable");
    parameters.push_back(
        parameter(name, frmD->jvdsetInternalVariables->FieldValue("VALUE"), false));
  }
  // Catches rows whose USAGE is none of the three known words, because the loop skips them
  // silently. Three rows with one blank USAGE give 2 parameters against 3 expected and raise; a
  // command without rows passes with an empty result.
  if (int(parameters.size()) != rows->getRowCount())
    throw Exception("(getInputParametersForCommand) The number of parameters found(" +
                    IntToStr(int64_t(parameters.size())) +
                    ") does not match the number expected: " + IntToStr(rows->getRowCount()));
  return parameters;
}

IPtr<ICustomCommandJob> buildCCJFromPackage(const IPtr<ICustomCommandPackage>& package,
                                            int32_t timeOutSeconds, int32_t reserved,
                                            const std::string& scriptName,
                                            const std::string& commandBlockName,
                                            const std::string& authorName) {
  // Supplies the global command list and details repository; all checks and the building are done
  // in the overload below.
  return buildCCJFromPackage(*getGlobalRobosapienCommands(), *getAuxCommandDetailsRepository(),
                             package, timeOutSeconds, reserved, scriptName, commandBlockName,
                             authorName);
}

// Passing in other commands or another repository does not detach this from global state: the
// parameter values still come from frmD and the robot name from getCurrentRobotName.
IPtr<ICustomCommandJob> buildCCJFromPackage(IRobosapienCommands& commands,
                                            IAuxCommandDetailsRepository& repository,
                                            const IPtr<ICustomCommandPackage>& package,
                                            int32_t timeOutSeconds, int32_t /*reserved*/,
                                            const std::string& scriptName,
                                            const std::string& commandBlockName,
                                            const std::string& authorName) {
  if (!package)
    throw Exception("(buildCCJFromPackage) The command package interface object is unassigned.");
  const std::string name = package->getCmdPkgCommandName();
  // Checked before the lookup, so that a wrong name is reported with this method's own text.
  if (!commands.isValidCommand(name))
    throw Exception("(buildCCJFromPackage) Invalid command name: " + name);
  const TCommandDetails& details = commands.getCommandByName(name);
  if (details.style != csCCJ)
    throw Exception(
        "(buildCCJFromPackage) The command is not a custom command job.  Command name found: " +
        name);
  const TCommandDetailsAuxiliary* aux = repository.findByName(name);
  // The tests run left to right, so the row count is read only when there are rows. Exactly one
  // row is required because the job is built from row 0 and a second one would be ignored.
  if (aux == nullptr || !aux->definitionRows || aux->definitionRows->getRowCount() != 1)
    throw Exception(
        "(buildCCJFromPackage) The following command should have exactly one command definition "
        "record but does not: " +
        name);
  // The inputs are collected before the job is created, so a missing parameter raises while there
  // is no job yet.
  const TSharedNameVariantPairArray inputs =
      std::make_shared<TDynamicNameVariantPairArray>(getInputParametersForCommand(package));
  IPtr<ICustomCommandJob> job = jobOfDefinition(
      details.ccjType, aux->definitionRows->getRowMirror(0), inputs, outputVariablesOf(*aux));
  // Zero means no override. With 30 in the definition, an argument of 0 keeps 30 and an argument
  // of 10 gives 10.
  if (timeOutSeconds != 0) job->setTimeOutSeconds(timeOutSeconds);
  TCustomCommandJobKeyFields keys;
  // Records the calling thread as the creator, so this method has to run on the thread that is
  // meant to count as such.
  keys.threadIdWhoCreatedMe = GetCurrentThreadId();
  keys.authorDisplayAsName = authorName;
  keys.robotName = getCurrentRobotName();
  keys.scriptName = scriptName;
  keys.commandName = name;
  keys.commandBlockName = commandBlockName;
  job->setCustomCommandJobKeyFields(keys);
  job->setRepeatCount(details.repeatCount);
  job->setSummaryResults(package->getCmdPkgSummaryResults());
  return job;
}
