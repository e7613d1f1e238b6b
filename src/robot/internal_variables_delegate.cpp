/*
 * Runs generic jobs that set or change named variables held in a dataset table. runJob checks the
 * job, reads one command and one value from its inputs, and applies them to each output pair in
 * turn. A change is computed as a sum and then handed to the set operation, so limits and saving
 * are handled in one place. The value stored goes back into the output pair, and the controller is
 * told once all pairs are done.
 */
#include "robot/internal_variables_delegate.h"

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/text/text_filters.h"
#include "robot/ccj_generic.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Kept without parentheses because it is also passed to the key search as a bare name; the other
// constant is a finished message prefix.
constexpr const char* kSelectCaller = "TInternalVariablesDelegate.runJob::selectInternalVariable";
constexpr const char* kAddValuesCaller = "(TInternalVariablesDelegate.runJob::addValues) ";

// The table with the cursor on the variable's row.
TJvCsvDataSetExtended* selectInternalVariable(const std::string& name) {
  if (frmD == nullptr)
    throw Exception(std::string("(") + kSelectCaller +
                    ") The global dataset manager does not exist.");
  TJvCsvDataSetExtended* table = frmD->jvdsetInternalVariables;
  // The key joins a fixed first part and the name: "speed" is looked up as "default,speed". The
  // search moves the cursor of the one shared table, so an earlier selection no longer holds.
  frmD->findByCSVKeyOrDie(table, kSelectCaller, true, "default," + name, "internal variable");
  return table;
}

// A number as the variables hold them: "-1", "0.5", "2.5e-3".
bool isNumberText(const std::string& text, double& number) {
  return isNumericString(text) && TryStrToFloat(Trim(text), number);
}

Variant inputValue(ICustomCommandJob& job, const char* name) {
  Variant value;
  job.getInputParametersAsAssocArray()->getVariable(name, value);
  return value;
}

}  // namespace

void TInternalVariablesDelegate::runJob(const IPtr<ICustomCommandJob>& job,
                                        const IPtr<ICustomCommandJobController>& jobController) {
  if (!job)
    throw Exception("(InternalVariablesDelegate.runJob) The custom command job is not assigned.");
  if (!jobController)
    throw Exception(
        "(InternalVariablesDelegate.runJob) The custom command job controller is not assigned.");
  IPtr<ICustomCommandJob_generic> generic;
  if (!Supports<ICustomCommandJob_generic>(job.get(), generic))
    throw Exception(
        "(InternalVariablesDelegate.doRunJob) Invalid job type. The incoming job is not of type: "
        "ICustomCommandJob_generic.");
  const TSharedNameVariantPairArray outputs = job->getOutputVariables();
  if (!outputs || outputs->empty())
    throw Exception("(InternalVariablesDelegate.doRunJob) No target internal variables specified.");
  // Read once before the loop, so every output variable gets the same command and operand.
  const std::string commandName = VarToStr(inputValue(*job, "commandName"));
  const Variant value = inputValue(*job, "Value");
  // Taken by reference so that results land in the job's own output array. Each variable is saved
  // in its turn: if the second raises, the first stays saved and the completion call is not
  // reached.
  for (TNameVariantPair& output : *outputs) {
    if (commandName == "doChangeVariableBy")
      output.value = doChangeVariableBy(output.name, value);
    else if (commandName == "doSetVariableTo")
      output.value = doSetVariableTo(output.name, value);
    else
      throw Exception("(InternalVariablesDelegate.doRunJob) Invalid command Name: " + commandName);
  }
  jobController->customCommandJobCompleted(job);
}

Variant TInternalVariablesDelegate::doSetVariableTo(const std::string& name, const Variant& value) {
  TJvCsvDataSetExtended* table = selectInternalVariable(name);
  const Variant minimum = table->FieldValue("MIN");
  const Variant maximum = table->FieldValue("MAX");
  Variant written = value;
  // A null or empty limit means no limit on that side. With MIN 0 and MAX 10, 12 is stored as 10
  // and -3 as 0. The minimum is tested first.
  if (!VarIsNull(minimum) && !VarIsEmpty(minimum) && written < minimum)
    written = minimum;
  else if (!VarIsNull(maximum) && !VarIsEmpty(maximum) && written > maximum)
    written = maximum;
  table->beginEdit();
  try {
    table->FieldByName("VALUE")->SetAsString(VarToStr(written));
    table->postAndSave();
  } catch (...) {
    // Cancels only while an edit is still open, so the table is not left in edit state; the error
    // then goes on to the caller.
    if (table->State() == dsEdit || table->State() == dsInsert) table->Cancel();
    throw;
  }
  // Returns the limited value, so the job's output shows what was stored, not what was asked for.
  return written;
}

Variant TInternalVariablesDelegate::doChangeVariableBy(const std::string& name,
                                                       const Variant& delta) {
  std::string deltaText = VarToStr(delta);
  double number = 0;
  // The operand may be a number or the name of another variable: "2.5" is used as it is, while
  // "step" is replaced by the stored value of that variable.
  if (!isNumberText(deltaText, number))
    deltaText = selectInternalVariable(deltaText)->FieldByName("VALUE")->AsString();
  // Selected after the operand is resolved, because that lookup may have moved the same table's
  // cursor to another row.
  TJvCsvDataSetExtended* table = selectInternalVariable(name);
  const Variant sum = addValues(table->FieldByName("TYPE")->AsString(),
                                table->FieldByName("VALUE")->AsString(), deltaText);
  // The sum passes through the limits too: 8 changed by 5 gives 13, stored as 10 when MAX is 10.
  return doSetVariableTo(name, sum);
}

Variant TInternalVariablesDelegate::addValues(const std::string& variableType,
                                              const std::string& value, const std::string& delta) {
  if (variableType != "numeric")
    throw Exception(std::string(kAddValuesCaller) + "Only numeric types are accepted currently.");
  double first = 0, second = 0;
  // Checks the operand again because it may have come from a variable holding plain text, which
  // the name lookup does not rule out.
  if (!isNumberText(value, first) || !isNumberText(delta, second))
    throw Exception(std::string(kAddValuesCaller) + "One of the operands is not a number.");
  return Variant(first + second);
}

IPtr<IRunCustomCommandJobs> getGlobalInternalVariablesDelegate() {
  // Created on the first call and then shared by all callers; the language makes this
  // initialisation happen once even with several threads.
  static const IPtr<IRunCustomCommandJobs> delegate(new TInternalVariablesDelegate());
  return delegate;
}

IPtr<IRunCustomCommandJobs> genericCommandTypeToRunJobDelegate(const std::string&) {
  throw Exception(
      "(genericCommandTypeToRunJobDelegate) Not implemented yet since revamp to HUBRION.");
}
