#pragma once
// TfrmEditTelepresenceUsers ("Manage Remote Session User List"): the form that hosts the
// telepresence user editor with a help box and the record buttons (Delete hidden). "Save
// Changes" saves with the editor's confirmation and says so when it saved; the form closes with
// modal result 1 either way. "Cancel Editing" closes with modal result 2, and then unsaved
// changes are only given up after the user agreed. The server's main form shows it modally.
//
// GUI thread only.
#include "shellkit/edit_record_buttons_frame.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "skype/edit_telepresence_users_frame.h"

inline constexpr const char* TELEPRESENCE_USERS_SAVED = "Your changes were saved to the database.";
inline constexpr const char* TELEPRESENCE_USERS_CANCEL_QUESTION =
    "You have unsaved changes, are you sure you want to cancel?";

class TfrmEditTelepresenceUsers : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmEditTelepresenceUsers, TShellForm)
  explicit TfrmEditTelepresenceUsers(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TframeEditTelepresenceUsers* frameEditTelepresenceUsers1 = nullptr;
  TframeEditRecordButtons* frameEditRecordButtons1 = nullptr;

  // With modal result 2 and unsaved changes, only a Yes to the question lets it close.
  bool CloseQuery() override;

  void saveChangesClick();

 protected:
  void startUpForm() override;
};
