/*
 * Reads the server names and has a state machine ask Skype for the online status of one name per
 * run, with a controller working through them as a batch. refreshServerList disables the call
 * controls and queues the batch; the step handlers send the query, wait for the matching property
 * and store it. The finished, failed and timed-out handlers all meet in batchEnded, so the names
 * are listed whether or not their statuses came.
 */
#include "client/mini_nav_server_list.h"

#include "foundation/messaging/posted_objects.h"
#include "requests/machine_building.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_parser_interfaces.h"
#include "skype/skype_vocabulary.h"

namespace {

const char* kStepGetOnlineStatus = "(TfrmMiniNav.stepGetOnlineStatus_svrstatus_Execute) ";

}  // namespace

TMiniNavServerList::TMiniNavServerList(TComponent* owner, TWinControl* parent,
                                       TMiniNavServerListFace& face, const TMiniNavPorts& ports)
    : face_(face), ports_(ports) {
  statemServerStatus_ =
      newMachine(owner, parent, "statemServerStatus_",
                 "Gets the online status for a desired server (Remote Skype user)",
                 MINI_NAV_SERVER_STATUS_SECONDS, false);
  // The step members are filled through the addresses given here, so bindHandlers, which uses
  // them, must run later.
  newSteps(owner, statemServerStatus_,
           {{&stepGetOnlineStatus_svrstatus_, "stepGetOnlineStatus_svrstatus_", 0,
             "Asks Skype for the server's online status"},
            {&stepSuccess_svrstatus_, "stepSuccess_svrstatus_", 0, "Status received"}});

  smcServerStatuses_ = new TVSI_StateMachineController(owner);
  smcServerStatuses_->SetName("smcServerStatuses_");
  smcServerStatuses_->SetParent(parent);
  smcServerStatuses_->vsi_StateMachine = statemServerStatus_;
  smcServerStatuses_->vsi_TimeOutSecsForBatchJobs = MINI_NAV_SERVER_BATCH_SECONDS;
  bindHandlers();
}

void TMiniNavServerList::bindHandlers() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TVSI_StateMachine* m = statemServerStatus_;
  stepGetOnlineStatus_svrstatus_->OnExecute = [this, m](TObject*) {
    IPtr<IPostMessageUserData> todo = m->getInputVarFromStateMachController();
    if (!todo)
      throw Exception(std::string(kStepGetOnlineStatus) +
                      "The state machine controller did not provide us with a todo item.");
    const std::string name = Trim(todo->getName());
    if (name.empty())
      throw Exception(std::string(kStepGetOnlineStatus) +
                      "The state machine controller provided us with an empty Skype user handle.");
    std::string sent;
    requireSkypeCommManager(ports_, "stepGetOnlineStatus_svrstatus_Execute")
        ->getUserPropertyValue(name, SKYPE_USER_PROPERTY_ONLINESTATUS, m->getCurrentRequestID(),
                               sent);
    // Only the query has gone out so far. The step stays active until OnProcessSkypeResults calls
    // nextStep.
    return IPtr<IStateMachineStepResult>();
  };
  stepGetOnlineStatus_svrstatus_->OnProcessSkypeResults =
      [this, m](TObject*, const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&,
                IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        IPtr<ISKD_SkypeUserPropertyValue> value;
        // Other events, and other properties of a user, are passed over without ending the step,
        // so it goes on waiting for the online status.
        if (!event || !Supports(event->getSkypeData(), value)) return;
        if (!SameText(value->getPropertyName(), SKYPE_USER_PROPERTY_ONLINESTATUS)) return;
        if (serverInfo.setOnlineStatus)
          serverInfo.setOnlineStatus(value->getUserName(), VarToStr(value->getPropertyValue()));
        m->nextStep();
      };
  stepSuccess_svrstatus_->OnExecute = [m](TObject*) {
    m->triggerSuccess(nullptr);
    return IPtr<IStateMachineStepResult>();
  };

  smcServerStatuses_->vsi_OnBatchJobFinished = [this](TVSI_StateMachineController*,
                                                      TVSI_StateMachine*) { batchEnded(); };
  // A status query that failed or a batch past its time still gives the controls back.
  smcServerStatuses_->vsi_OnStateMachFailure = [this](TVSI_StateMachineController* controller,
                                                      const IPtr<IErrorObject>&, bool& raise) {
    raise = false;
    // One failed query ends the batch for all servers: the names still queued are dropped, while
    // statuses already stored stay.
    controller->flushTodoList();
    batchEnded();
  };
  smcServerStatuses_->vsi_OnBatchJobTimeOut = [this](TVSI_StateMachineController* controller,
                                                     uint32_t) {
    controller->flushTodoList();
    batchEnded();
  };
}

void TMiniNavServerList::batchEnded() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  face_.setCallControlsEnabled(true);
  face_.fillServerList(serverNames_);
}

void TMiniNavServerList::refreshServerList() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (serverInfo.clear) serverInfo.clear();
  serverNames_ = readServerNames ? readServerNames() : std::vector<std::string>{};
  // Returns before the controls are disabled, because without a batch no handler would come to
  // enable them again.
  if (serverNames_.empty()) return;
  try {
    face_.setCallControlsEnabled(false);
    TDynamicPostMessageUserDataIntfArray todos;
    for (const std::string& name : serverNames_) {
      // Each name is in the collection before the batch starts, and so before its status can
      // arrive.
      if (serverInfo.add) serverInfo.add(name);
      todos.push_back(IPtr<IPostMessageUserData>(new TPostMessageUserData(name)));
    }
    smcServerStatuses_->addTodoSkype_batch(
        requireSkypeRequestResultManager(ports_, "refreshServerList"), todos, 0);
  } catch (...) {
    // If the batch could not be started, for example because there is no request result manager,
    // none of its handlers can be counted on to call batchEnded, so the controls are given back
    // here.
    face_.setCallControlsEnabled(true);
    throw;
  }
}
