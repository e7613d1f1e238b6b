#pragma once
// TframeStateMachineStatus: a frame that, once a second, writes the state of every state machine
// on its form (socket machines included) into the messages tab of its log frame: busy or not,
// the overall time-out, and the active step with its description and time-out.
//
// GUI thread only. It starts on the frame start-up message (1035) and stops on the shut-down
// notification or its destruction; a machine freed meanwhile leaves its list. It never changes
// a machine.
#include <vector>

#include "foundation/logs/extended_text_attributes.h"
#include "foundation/logs/frame_message_norm_diag_error.h"
#include "foundation/messaging/window_messages.h"
#include "plat/messages.h"
#include "rtl/strings.h"
#include "vcl/forms.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

class TVSI_StateMachine;

inline constexpr UINT STATE_MACHINE_STATUS_INTERVAL_MS = 1000;

class TframeStateMachineStatus : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeStateMachineStatus, TFrame)
  explicit TframeStateMachineStatus(TComponent* AOwner);

  // Design-time components.
  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TTabSheet* tabDisplay;
  TframeMessageNormDiagError* frameMessageNormDiagError1;
  TJvExtendedTextAttributes* JvExtendedTextAttributes1;
  TTimer* timUpdateOnceASecond;

  // The frame start-up (1035), once: finds the form's machines and starts the timer, or warns
  // by message box when there are none.
  void WMInitialize(TMessage& Message);
  // Rewrites the messages tab with the state of every monitored machine.
  void timUpdateOnceASecondTimer(TObject* Sender);
  // Stops the timer.
  void notifyShutdown() override;

  bool isInitialized() const { return initialized_; }
  const std::vector<TVSI_StateMachine*>& monitoredStateMachines() const { return machines_; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The lines of one machine; a missing machine or log raises.
  static void doOneStateMachine(TVSI_StateMachine* machine, TStrings* log);

  std::vector<TVSI_StateMachine*> machines_;  // not owned
  bool initialized_ = false;
};
