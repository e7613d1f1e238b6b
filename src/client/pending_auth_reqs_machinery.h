#pragma once
// TPendingAuthReqsMachinery: the logic form's older way of learning which servers granted the
// user access, kept built but dormant: nothing in the client starts it. It makes, on the form's
// "Request Step Components" tab, the state machine atismPendingReqAuths_OLDNEWS and its five
// steps, and the procedural-call simulator procsimProcessPendingAuthReqResponses, and binds
// their handlers:
//   - the machine (30 s a step) takes a snapshot of the pending access requests on initialize,
//     lets an expired request go (removed and logged, as the dataset manager's expiry check
//     does), asks Skype for the chat messages of the next server still pending, reads each
//     message's STATUS and, for a READ or RECEIVED one, its BODY, whose reply raises "Not
//     implemented yet" (the answer handling moved to the live-response monitor); it ends with
//     success when no request is left and then shows the new server access form when more than
//     one server was collected;
//   - the simulator's pass reads, for every server still pending, its chats; a READ or RECEIVED
//     one holding an "authresponse" field grants the server, any other server is sent a status
//     update request; the granted servers are added at once, with an alert.
//
// Threads: made, bound and freed on the GUI thread, where the machine runs. The simulator's
// pass (procsimProcessPendingAuthReqResponsesThreadExecute) runs on its worker thread and reaches
// Skype and the client's tables only through the thread-safe request steps (the commonly used
// request steps and the dataset manager's wrapsim_ wrappers); it never touches a form. Nothing
// here starts the machine or the simulator.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "crossthread/procedural_call_simulator.h"
#include "foundation/csv/csv_dataset_mirror.h"
#include "foundation/text/text_splitting.h"
#include "plat/thread_checker.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "vcl/controls.h"

class TfrmNewServerAccessPrivileges;

// Each step's time-out, and what each of the pass's queries may take.
inline constexpr int32_t PENDING_AUTH_REQS_STEP_SECONDS = 30;
inline constexpr int32_t PENDING_AUTH_REQS_QUERY_SECONDS = 30;
// What the pass's add of the granted servers may take.
inline constexpr int32_t PENDING_AUTH_REQS_ADD_SERVERS_SECONDS = 5;
inline constexpr const char* PENDING_AUTH_REQS_STATUS_UPDATE_TEXT =
    "Authorization status update request from remote user: ";
inline constexpr const char* PENDING_AUTH_REQS_READ_CHAT_BODY_TEXT =
    "(TfrmMain.stepReadChatBodyvsi_OnProcessSkypeResults) Not implemented yet.  Authorization "
    "response handling has substantially changed.";

class TPendingAuthReqsMachinery {
 public:
  // Makes the components, owned by owner and parented to parent, and binds their handlers.
  TPendingAuthReqsMachinery(TComponent* owner, TWinControl* parent);
  ~TPendingAuthReqsMachinery();
  TPendingAuthReqsMachinery(const TPendingAuthReqsMachinery&) = delete;
  TPendingAuthReqsMachinery& operator=(const TPendingAuthReqsMachinery&) = delete;

  TVSI_StateMachine* atismPendingReqAuths_OLDNEWS = nullptr;
  TVSI_StateMachineStep* stepCheckForPendingAuthReqs = nullptr;
  TVSI_StateMachineStep* stepGetChatsFromServer = nullptr;
  TVSI_StateMachineStep* stepReadNextChat = nullptr;
  TVSI_StateMachineStep* stepReadChatStatus = nullptr;
  TVSI_StateMachineStep* stepReadChatBody = nullptr;
  TProceduralCallSimulator* procsimProcessPendingAuthReqResponses = nullptr;

  // The form the machine's completion shows (nil: none is shown).
  void setNewServerAccessForm(TfrmNewServerAccessPrivileges* form);
  // The user's own Skype name, which the pass puts into its status update requests; whoever
  // starts the simulator sets it first (GUI thread).
  void setOwnSkypeName(const std::string& name);
  // The machine's snapshot of the pending requests (nil before a run and after dropSnapshot).
  const TJvCsvDatasetMirror* snapshot() const { return snapshot_.get(); }
  void dropSnapshot();
  // The servers the machine collected in its run.
  const TDynamicStringArray& collectedServers() const { return collected_; }

  // One pass of the simulator (its worker thread only). Raises what a query raised; a blank
  // server name raises "(TfrmMain.procsimProcessPendingAuthReqResponsesThreadExecute) Blank
  // remote server name found.", a blank chat ID "... The chat ID is blank.", an empty status
  // "... The chat message status field is empty for chat ID: <ID>".
  static void procsimProcessPendingAuthReqResponsesThreadExecute(
      TProceduralCallSimulator* simulator, const std::string& ownSkypeName);

 private:
  void makeComponents(TComponent* owner, TWinControl* parent);
  void bindMachine();
  void bindSimulator();
  // The first request of the snapshot after the one last taken that has not expired: its
  // server becomes the current one. False when none is left.
  bool takeNextPendingRequest();
  // Sends the command under a new command ID, which the step's results are matched with.
  void askForChatProperty(const char* propertyName);

  plat::ThreadChecker guiThread_;
  TfrmNewServerAccessPrivileges* newServerAccessForm_ = nullptr;
  std::unique_ptr<TJvCsvDatasetMirror> snapshot_;
  int lastTakenRow_ = -1;
  std::string serverName_;
  TDynamicStringArray chatIDs_;
  int chatIndex_ = -1;
  std::string commandID_;
  TDynamicStringArray collected_;
  std::mutex ownSkypeNameLock_;
  std::string ownSkypeName_;  // under ownSkypeNameLock_
};
