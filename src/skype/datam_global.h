#pragma once
// TdatamGlobal: the program's global data module. It holds a second Skype component (never
// subscribed to the comm manager, so its handler never runs) and the tiny-socket memo of the
// current call's main application stream, which the Skype comm manager frame writes when a
// call's environment is ready and clears when that call finishes. One per process: the last one
// made is the one getGlobalDataModule answers, until it is freed.
//
// GUI thread only. It never sends anything itself.
#include <cstdint>

#include "skype/skype_component.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/forms.h"

class TdatamGlobal : public TDataModule {
 public:
  RTL_CLASS_NAME(TdatamGlobal, TDataModule)
  explicit TdatamGlobal(TComponent* AOwner);
  ~TdatamGlobal() override;

  TSkypeComponent* SkypeComponent1;

  IPtr<ITinySocketMemoInterface> getMainStreamMemo() const { return mainStreamMemo_; }
  // The call whose stream the memo holds (-1: none).
  int32_t getMainStreamCallID() const { return mainStreamCallID_; }
  void setMainStreamMemo(const IPtr<ITinySocketMemoInterface>& memo, int32_t callID);
  void clearMainStreamMemo();

 private:
  IPtr<ITinySocketMemoInterface> mainStreamMemo_;
  int32_t mainStreamCallID_ = -1;
};

// The data module in being, nullptr when none.
TdatamGlobal* getGlobalDataModule();
