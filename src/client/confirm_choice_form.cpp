/*
 * Builds a yes/no question form whose two buttons carry the answer as their modal results, mrYes
 * or mrNo, while its ShowModal override raises at once, so a caller going that way gets an
 * exception, not an answer.
 */
#include "client/confirm_choice_form.h"

#include "rtl/exception.h"

TfrmConfirmChoice::TfrmConfirmChoice(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmConfirmChoice");
  SetCaption(CONFIRM_CHOICE_CAPTION);
  restorePositionAtStartUp_ = true;
  memoMessage = addControl<TMemo>(this, "memoMessage");
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  btnYes = addControl<TButton>(this, "btnYes");
  btnYes->SetCaption("&YES");
  btnYes->SetModalResult(mrYes);
  btnNo = addControl<TButton>(this, "btnNo");
  btnNo->SetCaption("&NO");
  btnNo->SetModalResult(mrNo);
}

int TfrmConfirmChoice::ShowModal() { throw Exception(CONFIRM_CHOICE_SHOW_MODAL_REFUSED); }
