#pragma once
// TfrmConfirmChoice ("Confirm Choice"): a yes/no question with a message memo and a help box;
// "&YES" answers modal result 6, "&NO" 7. Showing it modally through ShowModal is refused (the
// form is meant to be asked through its own choice call); start-up and close follow the form
// pattern. Nothing in the client shows it.
//
// GUI thread only. It never shows itself.
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/memo.h"

inline constexpr const char* CONFIRM_CHOICE_CAPTION = "Confirm Choice";
inline constexpr const char* CONFIRM_CHOICE_SHOW_MODAL_REFUSED =
    "(TfrmConfirmChoice.ShowModal) Do not use ShowModal directly.  Use ShowChoice() instead.";

class TfrmConfirmChoice : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmConfirmChoice, TShellForm)
  explicit TfrmConfirmChoice(TComponent* AOwner);

  TMemo* memoMessage = nullptr;
  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TButton* btnYes = nullptr;
  TButton* btnNo = nullptr;

  // Raises CONFIRM_CHOICE_SHOW_MODAL_REFUSED.
  int ShowModal() override;
};
