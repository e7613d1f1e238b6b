/*
 * Gives worker threads two request steps that change telepresence users through the dataset
 * manager. The constructor builds both components with newStep and binds each to its handler. A
 * handler reads the named inputs from the step's parameter object and takes either one user name
 * or a list passed by pointer, then makes the matching call on datasets_. Both handlers do their
 * work inside runThreadSafeStep, and bad input is raised as an exception there.
 */
#include "crossthread/telepresence_thread_safe_steps.h"

#include "crossthread/thread_safe_step_handling.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/error_objects.h"
#include "foundation/telepresence/telepresence_records.h"
#include "foundation/telepresence/telepresence_services.h"
#include "requests/procedural_call_parms.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

IPtr<ISimulateAProceduralCallParms> parmsOf(const IPtr<IRQS2_ThreadSafeRequestStep>& step) {
  return threadSafeStepParms(step, "TTelepresenceThreadSafeSteps.parmsOf");
}

Variant inputOf(const IPtr<ISimulateAProceduralCallParms>& parms, const char* name) {
  return threadSafeStepInput(parms, name);
}

// The trimmed "REMOTE_USER_NAME"; blank raises "(<caller>) The remote telepresence user name
// can not be blank.".
std::string remoteUserNameOf(const IPtr<ISimulateAProceduralCallParms>& parms, const char* caller) {
  // Trimmed before the test, so "  bob " gives "bob" while a text of blanks alone is refused.
  const std::string name = Trim(VarToStr(inputOf(parms, REMOTE_USER_NAME)));
  if (name.empty())
    throw Exception(std::string("(") + caller +
                    ") The remote telepresence user name can not be blank.");
  return name;
}

// The list the worker passed by pointer under the name; a missing one (or nil) raises
// missingText, an empty one "(<caller>) The remote telepresence user name list is empty.".
template <typename List>
const List& listOf(const IPtr<ISimulateAProceduralCallParms>& parms, const char* name,
                   const char* caller, const std::string& missingText) {
  // Presence is tested before the pointer is read, so a missing input and a nil pointer both end
  // in missingText. The cast can't check the type: the worker must have stored the address of
  // exactly this List under the name. The result refers to the worker's own list, not a copy, so
  // that list must stay alive and unchanged while the handler uses it.
  const List* list = parms->isNVP2InputPresent(name)
                         ? static_cast<const List*>(parms->getNVP2InputAsPointer(name))
                         : nullptr;
  if (!list) throw Exception(std::string("(") + caller + ") " + missingText);
  if (list->empty())
    throw Exception(std::string("(") + caller +
                    ") The remote telepresence user name list is empty.");
  return *list;
}

}  // namespace

TTelepresenceThreadSafeSteps::TTelepresenceThreadSafeSteps(TComponent* owner, TfrmD& datasets)
    : TComponent(owner), datasets_(datasets) {
  // The handlers capture this. That holds because newStep makes this object the owner of the
  // components, so they don't outlive it.
  thdsafeAddTelepresenceUser =
      newStep("thdsafeAddTelepresenceUser",
              "Assists a procedural call simulator in adding a new user to the approved remote "
              "telepresence user list",
              [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                     const IPtr<IPostMessageUserData>& intf) {
                thdsafeAddTelepresenceUservsi_OnExecuteStep_threadsafe(step, intf);
              });
  thdsafeProcessAuthorizationRequest =
      newStep("thdsafeProcessAuthorizationRequest", "Processes an authorization request",
              [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                     const IPtr<IPostMessageUserData>& intf) {
                thdsafeProcessAuthorizationRequestvsi_OnExecuteStep_threadsafe(step, intf);
              });
}

TThreadSafeRequestStepComponent* TTelepresenceThreadSafeSteps::newStep(
    const char* name, const char* description, TRequestStepExecuteProc_threadsafe execute) {
  auto* component = new TThreadSafeRequestStepComponent(this);
  component->SetName(name);
  component->vsi_Description = description;
  // Zero leaves the component without a default: executeWithParms raises unless the caller gives
  // an override above zero. An override of 20, for example, makes the call's time-out 20 seconds.
  component->vsi_TimeOutSeconds = 0;
  // Without keep-alive the step can be deleted once it ends. doExecute needs that before the same
  // simulator can call this component again.
  component->vsi_KeepAliveForExecuteRegular = false;
  component->vsi_OnExecuteStep_threadsafe = std::move(execute);
  return component;
}

void TTelepresenceThreadSafeSteps::thdsafeAddTelepresenceUservsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  runThreadSafeStep(step, [&] {
    const char* const caller = "TfrmD.thdsafeAddTelepresenceUservsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step);
    const bool alertUser = inputOf(parms, ALERT_USER).AsBoolean();
    // The presence of the single name selects the form of the call. It wins over a list that is
    // also present, and a name that is present but blank raises instead of falling back to the
    // list.
    if (parms->isNVP2InputPresent(REMOTE_USER_NAME)) {
      const std::string name = remoteUserNameOf(parms, caller);
      datasets_.addRemoteTelepresenceUser(name, inputOf(parms, IS_ADMIN_USER).AsBoolean(),
                                          alertUser);
    } else {
      datasets_.addRemoteTelepresenceUser(
          listOf<TDynamicUserAccessPrivilegesArray_simple>(
              parms, USER_ACCESS_PRIVILEGE_LIST, caller,
              "You must provide one or more remote telepresence user "
              "names."),
          true);
    }
  });
}

void TTelepresenceThreadSafeSteps::thdsafeProcessAuthorizationRequestvsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  runThreadSafeStep(step, [&] {
    const char* const caller =
        "TfrmD.thdsafeProcessAuthorizationRequestvsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = parmsOf(step);
    const bool alertUser = inputOf(parms, ALERT_USER).AsBoolean();
    // Filled by whichever of the two calls below runs, and used only for the alert at the end.
    std::string text;
    // Same choice as in the handler for adding users: a present name means one request, otherwise
    // the list must be there and hold at least one entry.
    if (parms->isNVP2InputPresent(REMOTE_USER_NAME)) {
      const std::string name = remoteUserNameOf(parms, caller);
      datasets_.processAuthorizationRequest(
          name, Trim(VarToStr(inputOf(parms, PARM_DATABASE_AUTH_KEY))), text);
    } else {
      datasets_.processAuthorizationRequests(listOf<TDynamicUsersAwaitingAuthorizationArray>(
                                                 parms, USER_AUTH_REQ_LIST, caller,
                                                 "You must provide one or more remote telepresence "
                                                 "\"user names/authorization key\" pairs."),
                                             text);
    }
    // Comes after the requests were processed, so an exception from either call means no alert is
    // shown.
    if (alertUser) showTelepresenceAlerts(text);
  });
}
