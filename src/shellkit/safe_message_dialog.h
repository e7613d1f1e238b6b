#pragma once
// TfrmSafeMessageDialog: the safe message box, a modeless, always-on-top message window for
// messages shown while the robot is driven; showing it never blocks the GUI thread. One dialog
// exists per program at a time: frmSafeMessageDialog (made with the program's forms at start-up,
// or by the first showSafeMessageDialog). Each start-up shows the message of the latest show
// request; a request while the dialog is visible changes its caption at once and its message at
// its next start-up. "&OK" closes (hides) it; closeSafeMessageDialog destroys it.
//
// GUI thread only. It never runs a modal loop.
#include <string>

#include "shellkit/shell_form.h"

class TButton;
class TPanel;
class TframeHelpInstructionsLite;

class TfrmSafeMessageDialog : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmSafeMessageDialog, TShellForm)
  explicit TfrmSafeMessageDialog(TComponent* AOwner);
  // Clears the program-wide reference when it names this dialog.
  ~TfrmSafeMessageDialog() override;

  // Sets the caption and the message and shows the dialog without blocking.
  void showMessage(const std::string& caption, const std::string& message);
  const std::string& message() const { return message_; }

  // The lite help frame (dark blue background, silver group box, cream memo) filling the form
  // above pnlButtons; it takes the message as its fixed text at each start-up.
  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;

  TPanel* pnlButtons = nullptr;
  TButton* btnOK = nullptr;

 protected:
  void startUpForm() override;

 private:
  void btnOKClick(TObject* Sender);

  std::string message_;
};

// The program's one safe message box (nullptr: none).
extern TfrmSafeMessageDialog* frmSafeMessageDialog;

// Makes the dialog owned by ownerForm when none exists, then shows caption and message.
void showSafeMessageDialog(TCustomForm* ownerForm, const std::string& caption,
                           const std::string& message);
// Closes and destroys the dialog when there is one and clears the reference.
void closeSafeMessageDialog();
