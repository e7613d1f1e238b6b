/*
 * Builds the data module, registers it as the current one and keeps the stream memo paired with
 * its call ID.
 */
#include "skype/datam_global.h"

#include "vcl/dialogs.h"

namespace {
TdatamGlobal* globalDataModule = nullptr;
}  // namespace

TdatamGlobal::TdatamGlobal(TComponent* AOwner) : TDataModule(AOwner) {
  SetName("datamGlobal");
  SkypeComponent1 = new TSkypeComponent(this);
  SkypeComponent1->SetName("SkypeComponent1");
  SkypeComponent1->vsi_OnCallInProgress = [](TSkypeComponent*, const IPtr<ISKD_CallStatus>&) {
    ShowMessage("Incoming!");
    return true;
  };
  globalDataModule = this;
}

TdatamGlobal::~TdatamGlobal() {
  // With A made before B, freeing A leaves B registered; freeing B first leaves none, as A is not
  // put back.
  if (globalDataModule == this) globalDataModule = nullptr;
}

void TdatamGlobal::setMainStreamMemo(const IPtr<ITinySocketMemoInterface>& memo, int32_t callID) {
  mainStreamMemo_ = memo;
  mainStreamCallID_ = callID;
}

void TdatamGlobal::clearMainStreamMemo() {
  // Both fields are reset together, so -1 goes with an empty memo.
  mainStreamMemo_.reset();
  mainStreamCallID_ = -1;
}

TdatamGlobal* getGlobalDataModule() { return globalDataModule; }
