#pragma once
// TframeSkypeHangUpCalls: the frame that hangs up a list of calls, one after the other, and
// answers the requester through its tiny easy socket interface. hangUpCalls hands the call IDs
// to the controller smcHangUpCalls_ as one batch; statemHangUpCalls_ hangs up one call per run
// (END of the call, then its FINISHED status), each run limited to 3 s. A run that fails is
// answered to the requester as an error and the batch goes on with the next call; at the end of
// the batch the requester gets "All active calls hung up successfully." when every call was hung
// up, and otherwise an error that names the calls that were not.
//
// GUI thread only: the controller, the machine and every Skype result run there. It never
// answers the end of a batch as a success after a failed hang-up.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "requests/state_machine_controller.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "transport/skype_interfaces.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/forms.h"
#include "vcl/tab_controls.h"

// The limit of one hang-up run.
inline constexpr int32_t HANG_UP_CALL_SECONDS = 3;
inline constexpr const char* HANG_UP_CALLS_SUCCEEDED = "All active calls hung up successfully.";

class TframeSkypeHangUpCalls : public TFrame {
 public:
  RTL_CLASS_NAME(TframeSkypeHangUpCalls, TFrame)
  explicit TframeSkypeHangUpCalls(TComponent* AOwner);
  ~TframeSkypeHangUpCalls() override;

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TVSI_StateMachine* statemHangUpCalls_;
  TVSI_StateMachineStep* stepHangUp_hangupcall_;
  TVSI_StateMachineStep* stepSuccess_hangupcall_;
  TVSI_StateMachineController* smcHangUpCalls_;

  // Refuses an empty list and an unassigned requester; keeps the requester and hands the IDs to
  // the controller as one Skype batch with the comm manager's request result manager.
  // Exceptions (the controller's refusal of a second batch among them) go to the caller; a
  // refused batch leaves the requester of the running one in place.
  void hangUpCalls(const std::vector<int32_t>& callIDs,
                   const IPtr<ITinySocketEasyInterface>& requester);
  void clearRequester();

  // --- state ---
  bool isStarted() const { return started_; }
  int32_t callBeingHungUp() const { return callID_; }
  IPtr<ITinySocketEasyInterface> requester() const { return requester_; }

 protected:
  // Frees the controller and the machine before the frame's other parts.
  void DestroyContents() override;
  // Frame start-up (0x40B): marks the frame started.
  void WMInitialize(TMessage& message);

  // --- handlers ---
  IPtr<IStateMachineStepResult> stepHangUp_hangupcall_Execute(TObject* Sender);
  void stepHangUp_hangupcall_ProcessSkypeResults(TObject* Sender, const IPtr<ISkypeEvent>& event,
                                                 TStateMachineStepStatus& status,
                                                 IPtr<IPostMessageUserData>& extra,
                                                 IPtr<IErrorObject>& errorObject);
  IPtr<IStateMachineStepResult> stepSuccess_hangupcall_Execute(TObject* Sender);
  void smcHangUpCalls_StateMachFailure(TVSI_StateMachineController* Sender,
                                       const IPtr<IErrorObject>& error, bool& bRaiseException);
  void smcHangUpCalls_BatchJobFinished(TVSI_StateMachineController* Sender,
                                       TVSI_StateMachine* stateMachine);

 private:
  void makeComponents();
  void bindHandlers();

  IPtr<ITinySocketEasyInterface> requester_;
  int32_t callID_ = -1;
  bool started_ = false;
  // The batch being run: how many calls, the todo names of the runs that failed, and the todo
  // name of the run now going.
  size_t batchSize_ = 0;
  std::vector<std::string> failed_;
  std::string currentItem_;
};
