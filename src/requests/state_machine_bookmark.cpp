/*
 * Records where a state machine stood: the active request, the machine's name, and the active
 * step's name and description. The four texts live as named variables in the associative array
 * base, written by the constructors and setters and read back through text. The creation time is a
 * separate member, so changing the variables leaves it alone.
 */
#include "requests/state_machine_bookmark.h"

#include "foundation/text/vocabulary.h"
#include "requests/vsi_state_machine.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace {

// Constructors, getters and setters share these keys; a value stored under one name must be read
// under the same one.
constexpr const char* kRequestID = "ACTIVE_REQUEST_ID";
constexpr const char* kMachineName = "STATE_MACHINE_NAME";
constexpr const char* kStepName = "ACTIVE_STEP_NAME";
constexpr const char* kStepDescription = "ACTIVE_STEP_DESCRIPTION";

}  // namespace

TStateMachineBookmark::TStateMachineBookmark(const std::string& requestID,
                                             const std::string& machineName,
                                             const std::string& stepName,
                                             const std::string& stepDescription)
    : TAssociativeArray("TStateMachineBookmark"), created_(Now()) {
  // Adding the four variables here means their names exist before a getter or setter refers to
  // them.
  addOrReplaceVariable(kRequestID, Variant(requestID));
  addOrReplaceVariable(kMachineName, Variant(machineName));
  addOrReplaceVariable(kStepName, Variant(stepName));
  addOrReplaceVariable(kStepDescription, Variant(stepDescription));
}

namespace {

// The order matters: the nil test must come first because the other two call into the machine. The
// active step is required because the constructor reads its name and description.
void checkMachine(TVSI_StateMachine* machine) {
  if (!machine)
    throw Exception("(TStateMachineBookmark.Create)  The state machine name is unassigned.");
  if (!machine->getIntfRequestStep())
    throw Exception(
        "(TStateMachineBookmark.Create) There is no request step currently managing the state "
        "machine unassigned.");
  if (!machine->activeStep())
    throw Exception(
        "(TStateMachineBookmark.Create) The state machine currently does not have an active "
        "step..");
}

}  // namespace

TStateMachineBookmark::TStateMachineBookmark(TVSI_StateMachine* machine)
    : TAssociativeArray("TStateMachineBookmark"), created_(Now()) {
  // Checked before the first read from the machine. What follows is a snapshot: the pointer is not
  // kept, so the bookmark does not follow the machine to its next step.
  checkMachine(machine);
  addOrReplaceVariable(kRequestID, Variant(machine->getCurrentRequestID()));
  addOrReplaceVariable(kMachineName, Variant(machine->Name()));
  addOrReplaceVariable(kStepName, Variant(machine->activeStep()->Name()));
  addOrReplaceVariable(kStepDescription, Variant(machine->activeStep()->description));
}

// Shared by the four getters: fetches the variable as a Variant and converts it to a string.
std::string TStateMachineBookmark::text(const char* name) {
  Variant value;
  getVariable(name, value);
  return VarToStr(value);
}

std::string TStateMachineBookmark::getActiveRequestID() { return text(kRequestID); }
// Like the other setters, this replaces one variable and leaves the rest as they were, so the
// caller keeps the four values consistent.
void TStateMachineBookmark::setActiveRequestID(const std::string& requestID) {
  setVariable(kRequestID, Variant(requestID));
}
std::string TStateMachineBookmark::getStateMachineName() { return text(kMachineName); }
void TStateMachineBookmark::setStateMachineName(const std::string& name) {
  setVariable(kMachineName, Variant(name));
}
std::string TStateMachineBookmark::getActiveStepName() { return text(kStepName); }
void TStateMachineBookmark::setActiveStepName(const std::string& name) {
  setVariable(kStepName, Variant(name));
}
std::string TStateMachineBookmark::getActiveStepDescription() { return text(kStepDescription); }
void TStateMachineBookmark::setActiveStepDescription(const std::string& description) {
  setVariable(kStepDescription, Variant(description));
}

// Produces five lines separated by CRLF, with none after the last. The values come through the
// getters, so later changes by setters show up here, next to the unchanged creation time.
std::string TStateMachineBookmark::toString() {
  return "State Machine Bookmark details: Created: " + DateTimeToStr(created_) + CRLF +
         "Request ID active when this bookmark was created: " + getActiveRequestID() + CRLF +
         "State Machine Name: " + getStateMachineName() + CRLF +
         "Active Step Name: " + getActiveStepName() + CRLF +
         "Active Step Description: " + getActiveStepDescription();
}

// Equality means same machine name, request ID and step name, compared exactly. Description and
// creation time are ignored: bookmarks made at 10:00 and 10:05 for the same request and step
// match. A nil other gives false.
bool TStateMachineBookmark::sameAs(const IPtr<IStateMachineBookmark>& other) {
  return other && other->getStateMachineName() == getStateMachineName() &&
         other->getActiveRequestID() == getActiveRequestID() &&
         other->getActiveStepName() == getActiveStepName();
}
