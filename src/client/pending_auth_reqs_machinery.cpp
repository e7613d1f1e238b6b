/*
 * Finds out what became of access requests that are still pending, in two separate ways. The first
 * is a state machine on the GUI thread: an outer loop over the rows of a snapshot, an inner loop
 * over the chat messages found for the current server, each step sending a Skype command and
 * moving on when the matching reply comes in. The second is a blocking pass on a simulator's
 * worker thread, which asks the same questions through wrapper calls and keeps its state in local
 * variables. The two share no progress; the one member the worker reads is the user's own Skype
 * name, under a mutex.
 */
#include "client/pending_auth_reqs_machinery.h"

#include "client/curqs_form.h"
#include "client/dataset_manager_remlink.h"
#include "client/new_server_access_privileges_form.h"
#include "crossthread/curqs_form_interface.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/telepresence/authorization_answers.h"
#include "foundation/text/skype_data_fields.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_machine_building.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kPendingPass =
    "(TfrmMain.procsimProcessPendingAuthReqResponsesThreadExecute) ";
constexpr const char* kPendingMachine = "(TfrmMain.atismPendingReqAuths_OLDNEWS) ";

// The global is looked up on every call, so a missing dataset manager surfaces as an exception
// that names the caller through the where prefix, not as a null dereference further on.
TfrmD_remlink* pendingReqsDatasets(const char* where) {
  if (!frmD_remlink)
    throw Exception(std::string(where) + "The client dataset manager is unassigned.");
  return frmD_remlink;
}

// A chat message whose answer may be read: one the user's client holds as read or received.
bool isReadableChatStatus(const std::string& status) {
  return status == "READ" || status == "RECEIVED";
}

// The event answers the command sent under commandID.
bool answersCommand(const IPtr<ISkypeEvent>& event, const std::string& commandID) {
  const IPtr<ISkypeData> data = event ? event->getSkypeData() : IPtr<ISkypeData>();
  return data && !commandID.empty() && data->getCommandID() == commandID;
}

}  // namespace

// The components must exist first: both bind methods dereference the pointers that makeComponents
// fills in.
TPendingAuthReqsMachinery::TPendingAuthReqsMachinery(TComponent* owner, TWinControl* parent) {
  makeComponents(owner, parent);
  bindMachine();
  bindSimulator();
}

TPendingAuthReqsMachinery::~TPendingAuthReqsMachinery() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
}

void TPendingAuthReqsMachinery::makeComponents(TComponent* owner, TWinControl* parent) {
  atismPendingReqAuths_OLDNEWS =
      newMachine(owner, parent, "atismPendingReqAuths_OLDNEWS",
                 "State machine that is launched on startup that processes any pending "
                 "authorization requests the Skype client has as chat messages",
                 PENDING_AUTH_REQS_STEP_SECONDS);
  // The addresses of the step fields are handed over so that the fields are set here; bindMachine
  // later attaches its handlers through them.
  newSteps(owner, atismPendingReqAuths_OLDNEWS,
           {{&stepCheckForPendingAuthReqs, "stepCheckForPendingAuthReqs",
             PENDING_AUTH_REQS_STEP_SECONDS, "Takes the next pending authorization request"},
            {&stepGetChatsFromServer, "stepGetChatsFromServer", PENDING_AUTH_REQS_STEP_SECONDS,
             "Gets the chat messages written by the server"},
            {&stepReadNextChat, "stepReadNextChat", PENDING_AUTH_REQS_STEP_SECONDS,
             "Takes the next chat message of the server"},
            {&stepReadChatStatus, "stepReadChatStatus", PENDING_AUTH_REQS_STEP_SECONDS,
             "Reads the status of the chat message"},
            {&stepReadChatBody, "stepReadChatBody", PENDING_AUTH_REQS_STEP_SECONDS,
             "Reads the body of the chat message"}});
  atismPendingReqAuths_OLDNEWS->SetVisible(false);
  procsimProcessPendingAuthReqResponses = newNamedChild<TProceduralCallSimulator>(
      owner, parent, "procsimProcessPendingAuthReqResponses");
}

void TPendingAuthReqsMachinery::setNewServerAccessForm(TfrmNewServerAccessPrivileges* form) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  newServerAccessForm_ = form;
}

void TPendingAuthReqsMachinery::setOwnSkypeName(const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // The GUI thread writes the name while the simulator's worker may be copying it in the handler
  // set by bindSimulator, hence the lock.
  const std::lock_guard<std::mutex> hold(ownSkypeNameLock_);
  ownSkypeName_ = name;
}

// The row position goes back together with the snapshot, since it only has meaning for the rows it
// was counted on. With no snapshot, takeNextPendingRequest returns false at once.
void TPendingAuthReqsMachinery::dropSnapshot() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  snapshot_.reset();
  lastTakenRow_ = -1;
}

// Resumes one row after lastTakenRow_, so repeated calls walk the snapshot once. With three rows
// of which row 0 has expired, the first call takes row 1, the second row 2, and the third returns
// false and leaves lastTakenRow_ at 3.
bool TPendingAuthReqsMachinery::takeNextPendingRequest() {
  TfrmD_remlink* datasets = pendingReqsDatasets(kPendingMachine);
  for (int row = lastTakenRow_ + 1; snapshot_ && row < snapshot_->getRowCount(); ++row) {
    std::string name;
    // The call both decides whether the request has expired and delivers the server name; the name
    // is used only when the request is still alive.
    if (datasets->expirePendingAuthReq(snapshot_->getRowMirror(row), name)) continue;
    lastTakenRow_ = row;
    serverName_ = name;
    return true;
  }
  // Parks the position past the last row, so that a further call finds nothing and does not check
  // the trailing expired rows again.
  lastTakenRow_ = snapshot_ ? snapshot_->getRowCount() : -1;
  return false;
}

void TPendingAuthReqsMachinery::askForChatProperty(const char* propertyName) {
  // A fresh ID for each question keeps a late reply to an earlier one from being taken as the
  // answer to this one. It is stored before the command goes out, so a quick reply already finds
  // it. chatIndex_ must be a valid index here, or at() throws.
  commandID_ = createGUID();
  std::string sent;
  getGlobalSkypeCommManager()->cmdGetChatMessageProperty(chatIDs_.at(size_t(chatIndex_)), propertyName,
                                                      commandID_, sent);
}

void TPendingAuthReqsMachinery::bindMachine() {
  TVSI_StateMachine* machine = atismPendingReqAuths_OLDNEWS;
  machine->vsi_OnInitialize = [this](TObject*) {
    HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
    snapshot_ = pendingReqsDatasets(kPendingMachine)->getPendingAuthReqsMirror();
    // Minus one makes the first search begin at row 0; a run must not inherit the position of the
    // one before it.
    lastTakenRow_ = -1;
    collected_.clear();
  };
  machine->vsi_OnCompleted = [this](TObject*, bool bErrorOccurred, TStateMachineStepStatus,
                                    const IPtr<IPostMessageUserData>&, const IPtr<IErrorObject>&) {
    if (bErrorOccurred || collected_.size() <= 1 || !newServerAccessForm_) return;
    newServerAccessForm_->setNewServers(collected_);
    newServerAccessForm_->Show();
  };

  onExecute(stepCheckForPendingAuthReqs, [this, machine] {
    if (takeNextPendingRequest()) {
      machine->setActiveStep(stepGetChatsFromServer);
      return;
    }
    // No live request is left, which is how the loop over the servers ends.
    machine->triggerSuccess(nullptr);
  });

  onExecute(stepGetChatsFromServer, [this] {
    commandID_ = createGUID();
    std::string sent;
    getGlobalSkypeCommManager()->cmdSearchChatMessagesByAuthor(serverName_, commandID_, sent);
  });
  onSkypeResults(
      stepGetChatsFromServer, [this, machine](const IPtr<ISkypeEvent>& event,
                                              TStateMachineStepStatus&, IPtr<IErrorObject>&) {
        TDynamicStringArray found;
        // An event that belongs to another command, or holds no search result, leaves the active
        // step unchanged, so the step goes on waiting for its own reply.
        if (!answersCommand(event, commandID_) || !getChatMsgsSearchResults(event, found)) return;
        chatIDs_ = found;
        // stepReadNextChat increments before it looks, so the index starts one below the first
        // message.
        chatIndex_ = -1;
        machine->setActiveStep(stepReadNextChat);
      });

  // With two messages the index goes 0, 1, 2, and at 2 the machine returns to look for the next
  // server. A search that found nothing goes straight back, as index 0 already equals the size.
  // The increment comes before the cast, so the cast never sees -1.
  onExecute(stepReadNextChat, [this, machine] {
    ++chatIndex_;
    machine->setActiveStep(size_t(chatIndex_) < chatIDs_.size() ? stepReadChatStatus
                                                                : stepCheckForPendingAuthReqs);
  });

  onExecute(stepReadChatStatus, [this] { askForChatProperty("STATUS"); });
  onSkypeResults(
      stepReadChatStatus, [this, machine](const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&,
                                          IPtr<IErrorObject>&) {
        std::string status;
        if (!isChatMessagePropertyReply(commandID_, chatIDs_.at(size_t(chatIndex_)), event, status,
                                        "STATUS"))
          return;
        // A message in another state is passed over without its body being asked for.
        machine->setActiveStep(isReadableChatStatus(status) ? stepReadChatBody : stepReadNextChat);
      });

  onExecute(stepReadChatBody, [this] { askForChatProperty("BODY"); });
  onSkypeResults(stepReadChatBody,
                 [](const IPtr<ISkypeEvent>&, TStateMachineStepStatus&, IPtr<IErrorObject>&) {
                   throw Exception(PENDING_AUTH_REQS_READ_CHAT_BODY_TEXT);
                 });
}

void TPendingAuthReqsMachinery::bindSimulator() {
  procsimProcessPendingAuthReqResponses->OnThreadExecute = [this](TProceduralCallSimulator* self) {
    std::string ownName;
    {
      // The name is copied and the lock released before the pass starts. The pass waits on queries
      // of up to 30 seconds each, and holding the lock that long would block setOwnSkypeName on
      // the GUI thread.
      const std::lock_guard<std::mutex> hold(ownSkypeNameLock_);
      ownName = ownSkypeName_;
    }
    procsimProcessPendingAuthReqResponsesThreadExecute(self, ownName);
  };
}

// An exception ends the whole pass. Servers gathered in granted by then are not added, because the
// add comes after the loop, while status update requests already sent stay sent.
void TPendingAuthReqsMachinery::procsimProcessPendingAuthReqResponsesThreadExecute(
    TProceduralCallSimulator* simulator, const std::string& ownSkypeName) {
  // The cast gives null both when no form is registered and when the registered object is of
  // another class, so both cases raise the same exception.
  auto* curqs = dynamic_cast<TfrmCURQS*>(getGlobalCURQSForm());
  if (!curqs)
    throw Exception(kPendingPass +
                    std::string("The commonly used request steps form is unassigned."));
  TfrmD_remlink* datasets = pendingReqsDatasets(kPendingPass);
  const TDynamicStringArray pending =
      datasets->wrapsim_CheckForPendingAuthReqs(simulator, PENDING_AUTH_REQS_QUERY_SECONDS);
  TDynamicStringArray granted;
  for (const std::string& listed : pending) {
    const std::string server = Trim(listed);
    if (server.empty())
      throw Exception(kPendingPass + std::string("Blank remote server name found."));
    bool hasAnswer = false;
    for (const std::string& listedChat :
         curqs->wrapsim_SkypeGetChatsForUser(simulator, server, PENDING_AUTH_REQS_QUERY_SECONDS)) {
      const std::string chatID = Trim(listedChat);
      if (chatID.empty()) throw Exception(kPendingPass + std::string("The chat ID is blank."));
      const std::string status = Trim(
          curqs->wrapsim_getChatMessageStatus(simulator, chatID, PENDING_AUTH_REQS_QUERY_SECONDS));
      if (status.empty())
        throw Exception(kPendingPass +
                        std::string("The chat message status field is empty for chat ID: ") +
                        chatID);
      if (!isReadableChatStatus(status)) continue;
      TDynamicNameValuePairArray fields;
      parseSkypeDataFields(
          curqs->wrapsim_getChatMessageBody(simulator, chatID, PENDING_AUTH_REQS_QUERY_SECONDS),
          fields);
      for (const TNameValuePair& field : fields)
        hasAnswer = hasAnswer || field.name == AUTH_RESPONSE_FIELD_NAME;
      // The remaining messages of this server need no more queries once the field has been found.
      if (hasAnswer) break;
    }
    if (hasAnswer) {
      granted.push_back(server);
    } else {
      // A server without chat messages, or with none that can be read, ends up here as well.
      curqs->wrapsim_SkypeSendChatMessage(simulator, server,
                                          PENDING_AUTH_REQS_STATUS_UPDATE_TEXT + ownSkypeName,
                                          PENDING_AUTH_REQS_QUERY_SECONDS);
    }
  }
  // The servers are added in one call after the loop, and with none found the dataset manager is
  // left alone.
  if (!granted.empty())
    datasets->wrapsim_AddRemoteServerToList(simulator, granted,
                                            PENDING_AUTH_REQS_ADD_SERVERS_SECONDS);
}
