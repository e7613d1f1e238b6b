// The machine's trace file, its component-log lines and its memo log.
#include "foundation/logs/component_log.h"
#include "foundation/logs/data_logger.h"
#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "requests/vsi_state_machine.h"
#include "rtl/sysutils.h"

namespace {

// Used when the form leaves maxMemoLogLines at zero or below.
constexpr int32_t kDefaultMaxMemoLogLines = 1000;
const char* const kBlockSeparator = "------------------------------------------";

// Both a null object and one that gives no instance yield "(unknown)", so callers can trace the
// name without testing first.
std::string classNameOf(IPostMessageUserData* object) {
  TObject* instance = object ? object->getObjectInstance() : nullptr;
  return instance ? instance->ClassName() : std::string("(unknown)");
}

}  // namespace

// Built from the owner, class and machine names, so machines with different names on one form
// write to different files. Without an owner the name starts with a hyphen.
std::string TVSI_StateMachine::traceFileName() const {
  std::string owner = Owner() ? Owner()->Name() : std::string();
  return owner + "-" + ClassName() + "-" + Name() + "-trace.log";
}

void TVSI_StateMachine::openTraceFile() {
  // Calling this again keeps the logger that is already open.
  if (traceLogger_) return;
  traceLogger_ = std::make_unique<TDataLogger>();
  traceLogger_->dataLoggingOn(traceFileName());
}

// The trace lines in this file all end up here, so this one test silences them together. The line
// goes both to the trace file and to the component log.
void TVSI_StateMachine::traceOutput(const std::string& line) {
  // No logger, or tracing switched off (at shut-down, or by the form): nothing.
  if (!traceLogger_ || !vsi_Trace) return;
  std::string text = line;
  // When the pattern finds a step name, its first group is split into words and appended after the
  // line. The pattern object must exist by the time tracing is on, as it is used without a test.
  if (stepNameRegex_->exec(line)) {
    std::string words = "(wrong regexpr match count)";
    if (stepNameRegex_->getSubExprCount() >= 1) {
      std::string group;
      stepNameRegex_->getMatch(1, group);
      words = camelCaseToWords(Trim(group));
    }
    text += " | >>>>> " + words + "<<<<<";
  }
  traceLogger_->addLogData(text + CRLF);
  // The component log gets the text without the line break, and an empty line is replaced by a
  // visible placeholder.
  postComponentDiagnosticMessage(text.empty() ? std::string("(empty trace line)") : text, Name());
}

void TVSI_StateMachine::traceLine(const std::string& text) { traceOutput(text); }

// This does not look at vsi_Trace, so the memo goes on receiving event lines while file tracing is
// off.
void TVSI_StateMachine::addMemoLogLine(const std::string& text) {
  if (!memoLog_) return;
  int32_t limit = maxMemoLogLines > 0 ? maxMemoLogLines : kDefaultMaxMemoLogLines;
  // The oldest lines sit at the top, so trimming deletes from index 0.
  TStrings* lines = memoLog_->Lines();
  while (lines->Count() > limit) lines->Delete(0);
  lines->Add(text);
}

void TVSI_StateMachine::traceEvent(const std::string& text, const std::string& eventName) {
  traceOutput(std::string(43, '-'));
  // The active step is the one at the moment of the call, so a caller that changes steps gets the
  // old or the new name depending on whether it traces before or after the change.
  std::string line =
      Format("***> %s.  Currently active step: %s",
             {text, activeStep_ ? activeStep_->Name() : std::string("(unassigned)")});
  addMemoLogLine(line);
  traceOutput(line);
  if (vsi_TraceStackChangeActiveStep)
    // The platform layer offers no stack walker: no frame is ever available.
    traceOutput(Format("(%s) STACK LIST: <stacklist>*Stack list is not available*</stacklist>.",
                       {eventName}));
}

void TVSI_StateMachine::traceStepEvent(const std::string& eventName, TVSI_StateMachineStep* step,
                                       const std::string& errorDetails) {
  // traceOutput would drop the lines anyway. Testing here avoids building them, and the null test
  // protects the calls on the step below.
  if (!vsi_Trace || !step) return;
  traceOutput(kBlockSeparator);
  traceOutput("TYPE             : EVENT");
  traceOutput("EVENT NAME       : " + eventName);
  traceOutput("    Step Name    : " + step->Name());
  traceOutput("    About        : " + step->about());
  if (!errorDetails.empty()) {
    traceOutput("    Error Details: ");
    traceOutput(" --------------------------- ");
    traceOutput(errorDetails);
  }
}

// Takes any interface and writes nothing unless it proves to be an error object, so callers can
// pass each result without checking its kind.
void TVSI_StateMachine::traceErrorObject(const IPtr<IInterface>& object) {
  IPtr<IErrorObject> errorObject;
  if (!supportsErrorObject(object, errorObject)) return;
  std::string type, className, message;
  errorObject->getErrorType(type);
  errorObject->getExceptionClassName(className);
  errorObject->getErrorMessage(message);
  traceOutput(
      Format("   >>>TErrorObject<<< -> Details) - Type(%s), Exception Class Name(%s), Message: %s",
             {type, className, message}));
}

void TVSI_StateMachine::traceResultReceived(const IPtr<IPostMessageUserData>& result,
                                            TVSI_StateMachineStep* step) {
  if (!vsi_Trace) return;
  traceOutput(kBlockSeparator);
  traceOutput("TYPE         : PROCESS_RESULTS");
  // A null result is a case of its own in the trace, and the step lines further down are still
  // written for it.
  if (!result) {
    traceOutput("    Result Object is UNASSIGNED");
  } else {
    traceOutput("   Result Type (ClassName): " + classNameOf(result.get()));
    IPtr<ISkypeEvent> skypeEvent;
    if (Supports(result, skypeEvent)) {
      IPtr<ISkypeData> data = skypeEvent->getSkypeData();
      // The event may come without data, in which case only the event's own class name is traced.
      if (data) {
        traceOutput("   SKYPE DATA - Result Type (ClassName): " + classNameOf(data.get()));
        traceOutput("   Source String: " + data->getSourceString());
      }
    }
    // Runs for Skype events too, so a result that is also an error object gets its error details
    // as well.
    traceErrorObject(result);
  }
  if (step) {
    traceOutput("    Step Name: " + step->Name());
    traceOutput("    About    : " + step->about());
  }
}

void TVSI_StateMachine::traceStepResult(const IPtr<IStateMachineStepResult>& stepResult) {
  if (!vsi_Trace) return;
  traceOutput(kBlockSeparator);
  traceOutput("TYPE         : RESULT_RETURNED_BY_STEP");
  // Returns here because everything below reads from the result object. The step name and about
  // text come from the result itself, not from the machine's active step.
  if (!stepResult) {
    traceOutput("    Step Result Object is UNASSIGNED");
    return;
  }
  traceOutput("   Status: " + stateMachineStepStatusToString(stepResult->getStatus()));
  traceOutput("    Step Name: " + stepResult->getStepName());
  traceOutput("    About    : " + stepResult->getAbout());
}
