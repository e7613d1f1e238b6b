#pragma once
// TfrmRequestResultManager_main ("Main Request/Result Manager"): a form that only holds a
// request result manager frame, on the panel embeddingRRM through which the client's main form
// may show it on a tab of its own.
//
// GUI thread only.
#include "requests/request_result_manager.h"
#include "shellkit/shell_form.h"
#include "vcl/extctrls.h"

class TfrmRequestResultManager_main : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmRequestResultManager_main, TShellForm)
  explicit TfrmRequestResultManager_main(TComponent* AOwner);

  TPanel* embeddingRRM = nullptr;
  TframeRequestResultManager* frameRequestResultManager1 = nullptr;
};
