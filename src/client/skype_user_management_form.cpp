/*
 * Builds the user management form and drives two exchanges with Skype: the contacts request that
 * fills the user list, and the two-step machine that withdraws the selected user. Each command
 * goes out with a fresh GUID kept in a field, and the results handlers compare incoming events
 * with it, so nothing blocks while Skype works. The machine's steps share the user name through a
 * machine variable and the refusals through skypeErrors_; its completion handler logs the outcome
 * and asks for the contacts again.
 */
#include "client/skype_user_management_form.h"

#include "client/dataset_manager_remlink.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/system/controls_windows.h"
#include "requests/procedural_call_parms.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_machine_building.h"
#include "skype/skype_parser_interfaces.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kHint =
    "Reverses a Skype contact name's authorization status and removes them from the Contact List";

IPtr<IErrorObject> generalError(const std::string& text) {
  return IPtr<IErrorObject>(new TErrorObject(text, GENERAL_ERROR, false, false, "", nullptr));
}

// The event's data when it answers the command with that ID; nil otherwise.
IPtr<ISkypeData> answerTo(const IPtr<ISkypeEvent>& event, const std::string& commandID) {
  IPtr<ISkypeData> data = event ? event->getSkypeData() : IPtr<ISkypeData>();
  // The empty test matters because the handlers clear an ID once it is answered: without it, data
  // that carries no command ID would match a step that is waiting for nothing.
  if (!data || commandID.empty() || data->getCommandID() != commandID) return nullptr;
  return data;
}

// Skype's refusal text when the answer is one.
bool isRefusal(const IPtr<ISkypeData>& data, std::string& text) {
  IPtr<ISKD_SkypeError> error;
  // Text is written only when the data is an error, so callers may read it only after a true
  // result.
  if (!Supports<ISKD_SkypeError>(data.get(), error)) return false;
  text = error->getErrorText();
  return true;
}

}  // namespace

TfrmSkypeUserManagement1::TfrmSkypeUserManagement1(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmSkypeUserManagement1");
  SetCaption("Skype User Management");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 760, 520);
  restorePositionAtStartUp_ = true;
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(96);

  pnlBottom = addControl<TPanel>(this, "pnlBottom");
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetHeight(41);
  pnlBottom->SetCaption("");
  const auto button = [this](const std::string& name, const std::string& caption, int left,
                             int width) {
    TButton* b = addControl<TButton>(pnlBottom, name);
    b->SetCaption(caption);
    b->SetHint(kHint);
    b->SetBounds(left, 8, width, 25);
    return b;
  };
  cmdUnauthorizeAndRemoveUser =
      button("cmdUnauthorizeAndRemoveUser", "Unauthorize and remove user", 8, 200);
  // Nothing is selected yet; updateUnauthorizeButton enables it once a click selects a name.
  cmdUnauthorizeAndRemoveUser->SetEnabled(false);
  cmdUnauthorizeAndRemoveUser->OnClick = [this](TObject* s) { cmdUnauthorizeAndRemoveUserClick(s); };
  cmdAddUserNameManually = button("cmdAddUserNameManually", "Add User Name Manually", 216, 180);
  cmdAddUserNameManually->OnClick = [this](TObject* s) { cmdAddUserNameManuallyClick(s); };
  cmdExit = button("cmdExit", "Exit", 404, 90);
  cmdExit->OnClick = [this](TObject*) { Close(); };

  grpLog = addControl<TGroupBox>(this, "grpLog");
  grpLog->SetCaption("Log");
  grpLog->SetAlign(alRight);
  grpLog->SetWidth(380);
  frameRequestResultManager1 = new TframeRequestResultManager(this, "frameRequestResultManager1");
  frameRequestResultManager1->SetParent(grpLog);
  frameRequestResultManager1->SetAlign(alClient);

  pagUsers = addControl<TPageControl>(this, "pagUsers");
  pagUsers->SetAlign(alClient);
  tabUserList = newTabSheet(this, pagUsers, "tabUserList", "User List");
  tabPendingAuthReqs =
      newTabSheet(this, pagUsers, "tabPendingAuthReqs", "Pending Authorization Requests");
  const auto refresh = [this](TTabSheet* tab, const std::string& name) {
    TPanel* panel = addControl<TPanel>(tab, "pnl" + name);
    panel->SetAlign(alBottom);
    panel->SetHeight(41);
    panel->SetCaption("");
    TButton* b = addControl<TButton>(panel, name);
    b->SetCaption("Refresh");
    b->SetBounds(8, 8, 90, 25);
    return b;
  };
  cmdRefreshUsers = refresh(tabUserList, "cmdRefreshUsers");
  cmdRefreshUsers->OnClick = [this](TObject*) { refreshUserList(); };
  lstUsers = addControl<TListBox>(tabUserList, "lstUsers");
  lstUsers->SetAlign(alClient);
  lstUsers->SetSorted(true);
  lstUsers->OnClick = [this](TObject*) { updateUnauthorizeButton(); };
  cmdRefreshPendingAuthReqs = refresh(tabPendingAuthReqs, "cmdRefreshPendingAuthReqs");
  cmdRefreshPendingAuthReqs->OnClick = [this](TObject*) { refreshPendingAuthReqs(); };
  lstPendingAuthReqs = addControl<TListBox>(tabPendingAuthReqs, "lstPendingAuthReqs");
  lstPendingAuthReqs->SetAlign(alClient);

  // Must follow the creation of the log frame and the lists: makeMachine hands the frame's memoLog
  // to the machine, and the handlers work on those controls.
  makeMachine();
  bindHandlers();
}

void TfrmSkypeUserManagement1::makeMachine() {
  statemUnauthorizeAndRemoveUser =
      newMachine(this, this, "statemUnauthorizeAndRemoveUser", "Unauthorize and remove user",
                 USER_MANAGEMENT_MACHINE_SECONDS);
  statemUnauthorizeAndRemoveUser->SetVisible(false);
  newSteps(this, statemUnauthorizeAndRemoveUser,
           {{&stepUnauthorizeUser, "stepUnauthorizeUser", USER_MANAGEMENT_UNAUTHORIZE_SECONDS,
             "Change a Skype contact's authorization status to unauthorized"},
            {&stepRemoveUser, "stepRemoveUser", 0, "Removes a user from the Contact List"}});
  statemUnauthorizeAndRemoveUser->setMemoLog(frameRequestResultManager1->memoLog);
  rqsGetSkypeContactsList = newNamedChild<TRequestStepComponent>(this, this, "rqsGetSkypeContactsList");
  rqsGetSkypeContactsList->vsi_Description =
      "Get the currently logged in users authorized contacts list";
}

void TfrmSkypeUserManagement1::bindHandlers() {
  TVSI_StateMachine* m = statemUnauthorizeAndRemoveUser;
  stepUnauthorizeUser->OnExecute = [this, m](TObject*) -> IPtr<IStateMachineStepResult> {
    // The selection is checked again here although the button's click handler did so, since the
    // step reads the list itself when it executes. A missing or blank name ends the step with an
    // error result, before any command is sent.
    if (lstUsers->ItemIndex() < 0)
      return stepUnauthorizeUser->buildStepResult(generalError("A user name is not selected."));
    const std::string name = lstUsers->Items()->Strings(lstUsers->ItemIndex());
    if (Trim(name).empty())
      return stepUnauthorizeUser->buildStepResult(generalError("The user name is empty."));
    // The name is kept with the run, so the removal step acts on the same user even if the
    // selection changes or the list is refreshed while Skype is answering.
    m->setInitializeVariable(PARM_SKYPE_USER_NAME, Variant(name));
    // Refusals add up over both steps, so they are emptied only here, at the start of a run.
    skypeErrors_.clear();
    // The ID is set before the command is sent, so that the answer can be matched whenever it
    // comes. The removal ID is emptied so that one left by an unfinished run matches nothing.
    unauthorizeCommandID_ = createGUID();
    removeCommandID_.clear();
    std::string sent;
    getGlobalSkypeCommManager()->unauthorizeSkypeUser(name, unauthorizeCommandID_, sent);
    // Nil means no result yet: the step is finished by the results handler below.
    return nullptr;
  };
  onSkypeResults(stepUnauthorizeUser, [this, m](const IPtr<ISkypeEvent>& event,
                                                TStateMachineStepStatus&, IPtr<IErrorObject>&) {
    const IPtr<ISkypeData> answer = answerTo(event, unauthorizeCommandID_);
    if (!answer) return;
    std::string refusal;
    // A refusal is only noted here; the run still goes on and is judged after the removal's
    // answer.
    if (isRefusal(answer, refusal)) skypeErrors_ += refusal + "\r\n";
    // Emptied before moving on, so that further data with the same command ID cannot advance the
    // machine a second time.
    unauthorizeCommandID_.clear();
    m->nextStep();
  });
  onExecute(stepRemoveUser, [this, m] {
    const std::string name = VarToStr(m->getVariable(PARM_SKYPE_USER_NAME));
    removeCommandID_ = createGUID();
    std::string sent;
    getGlobalSkypeCommManager()->removeSkypeUserFromContactList(name, removeCommandID_, sent);
  });
  onSkypeResults(stepRemoveUser, [this, m](const IPtr<ISkypeEvent>& event,
                                           TStateMachineStepStatus& status,
                                           IPtr<IErrorObject>& errorObject) {
    const IPtr<ISkypeData> answer = answerTo(event, removeCommandID_);
    if (!answer) return;
    std::string refusal;
    if (isRefusal(answer, refusal)) skypeErrors_ += refusal + "\r\n";
    removeCommandID_.clear();
    // Tests the refusals of both steps, not just this answer. If Skype refused the first command
    // with "X" and accepted the second, skypeErrors_ holds "X" and a line break, so the run fails
    // and the message ends in "X" once Trim has removed the break.
    if (skypeErrors_.empty()) {
      m->triggerSuccess(nullptr);
      return;
    }
    status = STEP_STATUS_FAILED;
    errorObject = generalError(
        "(TfrmSkypeUserManagement1.stepRemoveUser) Skype refused to withdraw the user: " +
        Trim(skypeErrors_));
  });
  m->vsi_OnCompleted = [this](TObject*, bool errorOccurred, TStateMachineStepStatus,
                              const IPtr<IPostMessageUserData>&,
                              const IPtr<IErrorObject>& errorObject) {
    if (errorOccurred) {
      std::string text = "(unknown error)";
      if (errorObject) errorObject->getErrorMessage(text);
      logLine("Unauthorize and remove user failed: " + text);
    } else {
      logLine("Unauthorize and remove user succeeded.");
    }
    // Needed after a failure too: one of the two commands may have been accepted, so only a new
    // list from Skype shows where the contact stands.
    refreshUserList();
  };

  rqsGetSkypeContactsList->vsi_OnExecuteStep = [this](const IPtr<IPostMessageUserData>&) {
    lstUsers->Clear();
    // Emptying the list drops the selection without a click, so the button has to be updated by
    // hand.
    updateUnauthorizeButton();
    contactsCommandID_ = createGUID();
    std::string sent;
    getGlobalSkypeCommManager()->getAuthorizedContactsProfiles(contactsCommandID_, sent);
  };
  rqsGetSkypeContactsList->vsi_OnProcessSkypeResults = [this](const IPtr<ISkypeEvent>& event,
                                                               bool& finished) {
    // Stays false for unrelated events, which leaves the request waiting for its list.
    finished = false;
    IPtr<ISkypeData> data = event ? event->getSkypeData() : IPtr<ISkypeData>();
    if (!data) return;
    std::string refusal;
    // An error counts only when it carries this request's ID, since errors for the machine's
    // commands can arrive meanwhile. The list itself is recognised by its type below.
    if (answerTo(event, contactsCommandID_) && isRefusal(data, refusal)) {
      logLine("The contacts list request failed: " + refusal);
      finished = true;
      return;
    }
    IPtr<ISKD_SkypeContactsList> contacts;
    if (!Supports<ISKD_SkypeContactsList>(data.get(), contacts)) return;
    TStrings* items = lstUsers->Items();
    items->BeginUpdate();
    for (int32_t i = 0; i < contacts->getContactCount(); ++i)
      items->Add(contacts->getSkypeContactByNdx(i)->getSkypeName());
    // With 0 contacts the loop adds nothing and the list shows the single line "(none)", which
    // tells an empty answer from a request still waiting.
    if (contacts->getContactCount() == 0) items->Add(USER_MANAGEMENT_NO_CONTACTS);
    items->EndUpdate();
    finished = true;
  };
  rqsGetSkypeContactsList->vsi_OnProcessFailure = [this](const IPtr<IErrorObject>& errorObject) {
    std::string text;
    if (errorObject) errorObject->getErrorMessage(text);
    logLine("The contacts list request failed: " + text);
  };
}

void TfrmSkypeUserManagement1::logLine(const std::string& text) {
  frameRequestResultManager1->addMainLogLine(text);
}

void TfrmSkypeUserManagement1::startUpForm() {
  lstUsers->SetSorted(true);
  // A request that cannot be sent is logged rather than passed on, so the form still starts and
  // the pending requests below are still listed.
  try {
    refreshUserList();
  } catch (const Exception& E) {
    logLine("The contacts list request failed: " + E.Message);
  }
  refreshPendingAuthReqs();
}

void TfrmSkypeUserManagement1::refreshUserList() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  TExtendedResourceID resourceID;
  newLocalExtendedResourceID(resourceID);
  rqsGetSkypeContactsList->executeSkype(resourceID, true);
}

void TfrmSkypeUserManagement1::refreshPendingAuthReqs() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  lstPendingAuthReqs->Clear();
  // The list was emptied first, so without a ready dataset manager it shows nothing rather than
  // names from an earlier refresh.
  if (!frmD_remlink || !frmD_remlink->isInitialized()) return;
  TStrings* items = lstPendingAuthReqs->Items();
  items->BeginUpdate();
  for (const std::string& name : frmD_remlink->getPendingAuthReqServerNames()) items->Add(name);
  items->EndUpdate();
}

void TfrmSkypeUserManagement1::updateUnauthorizeButton() {
  cmdUnauthorizeAndRemoveUser->SetEnabled(lstUsers->ItemIndex() >= 0);
}

bool TfrmSkypeUserManagement1::isAcceptableSkypeName(const std::string& name) {
  // The characters must be read as unsigned: a letter such as 0xE9 is 233 and passes, while as a
  // signed char it would be -23, fall below the blank and be refused.
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7F) return false;
  return !name.empty();
}

void TfrmSkypeUserManagement1::cmdUnauthorizeAndRemoveUserClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // Tells the user in a dialog before the machine starts; the step's own check would only show up
  // as a failed run in the log.
  if (lstUsers->ItemIndex() < 0) {
    MessageDlg(USER_MANAGEMENT_SELECT_FIRST, mtWarning, mbOK, 0);
    return;
  }
  TExtendedResourceID resourceID;
  newLocalExtendedResourceID(resourceID);
  statemUnauthorizeAndRemoveUser->executeSkype(resourceID, false, 0);
}

void TfrmSkypeUserManagement1::cmdAddUserNameManuallyClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // Cancel returns the empty default, so it ends quietly just like a blank entry. Trim removes
  // outer blanks only: " bob " becomes "bob" and is accepted, while "bob smith" keeps its inner
  // blank and is refused below.
  const std::string name = Trim(InputBox(USER_MANAGEMENT_INPUT_CAPTION, "User name", ""));
  if (name.empty()) return;
  if (!isAcceptableSkypeName(name)) {
    MessageDlg(USER_MANAGEMENT_NAME_REFUSED, mtWarning, mbOK, 0);
    return;
  }
  // Only the list box holds the name and nothing is sent yet; the next contacts request clears it
  // along with the rest.
  lstUsers->Items()->Add(name);
}
