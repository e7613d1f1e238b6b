#pragma once
// TframeEditRecordButtons: the Delete / Cancel Editing / Save Changes bar of record editors.
// Each button posts its message to the owner form's window (wParam 6, lParam the frame's
// window); at the frame start-up message (once) a bar without its Delete button closes up.
// GUI thread only; it posts, never sends, so the owner handles the choice after the click.
#include "foundation/messaging/message_numbers.h"
#include "plat/types.h"
#include "rtl/object.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"

inline constexpr WPARAM kEditRecordButtonsWParam = 6;

class TframeEditRecordButtons : public TFrame {
 public:
  explicit TframeEditRecordButtons(TComponent* AOwner);
  RTL_CLASS_NAME(TframeEditRecordButtons, TFrame)

  TButton* btnDelete;
  TButton* btnCancel;
  TButton* btnSave;

 private:
  void notifyOwner(UINT message);
  void WMFrameStartup(TMessage& Message);

  bool startedUp_ = false;
};
