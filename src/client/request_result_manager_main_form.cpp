/*
 * Builds a form whose single panel fills it and carries the request result manager frame, created
 * with the form as owner but parented to the panel, so moving the panel moves the frame.
 */
#include "client/request_result_manager_main_form.h"

TfrmRequestResultManager_main::TfrmRequestResultManager_main(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmRequestResultManager_main");
  SetCaption("Main Request/Result Manager");
  SetBounds(0, 0, 600, 420);
  restorePositionAtStartUp_ = true;
  embeddingRRM = addControl<TPanel>(this, "embeddingRRM");
  embeddingRRM->SetAlign(alClient);
  embeddingRRM->SetCaption("");
  frameRequestResultManager1 =
      new TframeRequestResultManager(this, "frameRequestResultManager1");
  frameRequestResultManager1->SetParent(embeddingRRM);
  frameRequestResultManager1->SetAlign(alClient);
}
