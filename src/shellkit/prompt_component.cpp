/*
 * Repeats one prompt on the shared form until the validator or, without one, the rule against
 * blank entries lets the trimmed answer through, or the user cancels.
 */
#include "shellkit/prompt_component.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/prompt_for_input.h"
#include "vcl/dialogs.h"

void TVSI_PromptComponent::getInputString(std::string& result) {
  TfrmPromptForInput* f = frmPromptForInput;
  if (!f)
    throw Exception(
        "(TVSI_PromptComponent.getInputString) The prompt form TfrmPromptForInput has not been "
        "created yet.");
  result.clear();
  for (;;) {
    // Refilled in each round, so after a refusal the edit shows the default value again, not the
    // refused entry.
    f->lblPrompt->SetCaption(vsi_Prompt);
    f->edtInput->SetText(vsi_DefaultValue);
    f->memInstructions->SetText(vsi_HelpText);
    if (!vsi_PromptFormTitle.empty()) f->SetCaption(vsi_PromptFormTitle);
    if (!f->showPrompt()) {
      result.clear();
      return;
    }
    result = Trim(f->edtInput->Text());
    if (vsi_OnValidate) {
      bool bCancel = false;
      std::string errMsgIfAny;
      const bool accepted = vsi_OnValidate(this, result, bCancel, errMsgIfAny);
      // Tested before accepted: a validator that sets bCancel and returns true still yields an
      // empty result.
      if (bCancel) {
        result.clear();
        return;
      }
      if (accepted) return;
      if (!errMsgIfAny.empty()) MessageBox(0, errMsgIfAny, "", MB_OK | MB_ICONWARNING);
    } else {
      if (!result.empty()) return;
      MessageBox(0, "Blank entries are not allowed.", "Blank Entry Warning",
                 MB_OK | MB_ICONWARNING);
    }
  }
}
