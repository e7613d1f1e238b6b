#pragma once
// TVSI_StateMachineController: a component placed next to one state machine that turns it into
// a job queue. Callers hand it todos (a payload and the way to run the machine); it runs the
// machine once per todo, one after another: standard todos queue behind the others, a priority
// todo clears the queue and goes first (optionally ending the current run), a batch runs a list
// back to back under one batch time-out. The machine's completion (1212) arrives at the
// controller's window and starts the next todo.
//
// GUI thread only. The queue and the batch flag are locked for each operation, but the machine
// is not thread-safe. The controller never runs a todo inside the run of another: a next todo
// starts only from the completion of the one before. It never calls a handler while it holds
// its locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "foundation/system/needs_global_initialization.h"
#include "requests/request_step_interfaces.h"
#include "requests/smc_command_todo_collection.h"
#include "requests/state_machine_completed.h"
#include "requests/state_machine_todo.h"
#include "rtl/interfaces.h"
#include "vcl/controls.h"

class TVSI_StateMachine;
class TVSI_StateMachineController;
class TTimeOutManager;

using TSMC_BeforeTodoEvent =
    std::function<void(TVSI_StateMachineController* Sender, TVSI_StateMachine* stateMachine,
                       const IPtr<IStateMachineTodo>& intfTodo, bool& bDoTodo)>;
// intfStateMachCompleted: the completion record when the machine sent one; intfErrorObject: the
// error of a failure that vsi_OnStateMachFailure rescued, and then bRescuedFromError is True.
using TSMC_AfterTodoEvent =
    std::function<void(TVSI_StateMachineController* Sender, TVSI_StateMachine* stateMachine,
                       const IPtr<IStateMachineTodo>& intfTodo,
                       const IPtr<IStateMachineCompleted>& intfStateMachCompleted,
                       const IPtr<IErrorObject>& intfErrorObject, bool bRescuedFromError)>;
using TSMC_BatchJobFinishedEvent =
    std::function<void(TVSI_StateMachineController* Sender, TVSI_StateMachine* stateMachine)>;
using TSMC_StateMachFailureEvent =
    std::function<void(TVSI_StateMachineController* Sender, const IPtr<IErrorObject>& intfError,
                       bool& bRaiseException)>;
using TSMC_ExpiredTodoEvent = std::function<void(
    TVSI_StateMachineController* Sender, const IPtr<IStateMachineTodo>& intf, bool& bDoTodo)>;
using TSMC_BatchJobTimerEvent = std::function<void(
    TVSI_StateMachineController* Sender, uint32_t numTimeOutSeconds, uint32_t numSecsRemaining)>;
using TSMC_BatchJobTimeOutEvent =
    std::function<void(TVSI_StateMachineController* Sender, uint32_t numTimeOutSeconds)>;

class TVSI_StateMachineController : public TCustomControl,
                                    public virtual INeedsGlobalInitialization,
                                    public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TVSI_StateMachineController, TCustomControl)
  explicit TVSI_StateMachineController(TComponent* AOwner);
  ~TVSI_StateMachineController() override;

  // --- published ---
  // A todo older than this many seconds when it is about to run is expired; 0: no expiry.
  int32_t vsi_ExpiredTodoSeconds = 0;
  // The batch time-out of a batch added without its own; 0: none.
  uint32_t vsi_TimeOutSecsForBatchJobs = 0;
  TSMC_BeforeTodoEvent vsi_OnBeforeTodo;
  TSMC_AfterTodoEvent vsi_OnAfterTodo;
  // The queue has run empty: after a batch, and after a standard todo that emptied it.
  TSMC_BatchJobFinishedEvent vsi_OnBatchJobFinished;
  // A todo's run failed; clearing bRaiseException rescues it.
  TSMC_StateMachFailureEvent vsi_OnStateMachFailure;
  // The controlled machine; required by frame start-up.
  TVSI_StateMachine* vsi_StateMachine = nullptr;
  // An expired todo; without a handler it still runs.
  TSMC_ExpiredTodoEvent vsi_OnExpiredTodo;
  TSMC_BatchJobTimerEvent vsi_OnBatchJobTimer;
  // Without a handler the time-out raises.
  TSMC_BatchJobTimeOutEvent vsi_OnBatchJobTimeOut;

  // --- adding work (each starts with isInitializedCheck) ---
  void addTodoRegular(const IPtr<IManageRequestSteps>& manager,
                      const IPtr<IPostMessageUserData>& payload);
  void addTodoSkype(const IPtr<IManageRequestSteps>& manager,
                    const IPtr<IPostMessageUserData>& payload);
  // A standard todo: runs at once on an idle machine with an empty queue, else queues.
  void doAddTodo(uint8_t executionStyle, const IPtr<IManageRequestSteps>& manager,
                 const IPtr<IPostMessageUserData>& payload);
  void addTodoRegular_priority(const IPtr<IManageRequestSteps>& manager,
                               const IPtr<IPostMessageUserData>& payload);
  // Flushes the queue (ending any batch), then runs the todo at once on an idle machine or as
  // the next one; bInterrupt ends the current run successfully at once.
  void doAddTodo_priority(uint8_t executionStyle, const IPtr<IManageRequestSteps>& manager,
                          bool bInterrupt, const IPtr<IPostMessageUserData>& payload);
  void addTodoSkype_batch(const IPtr<IManageRequestSteps>& manager,
                          const TDynamicPostMessageUserDataIntfArray& payloads,
                          uint32_t batchTimeOutSeconds);
  // Refused while the machine is busy or a batch runs; a refused batch leaves queue, batch flag
  // and batch timer as they were. batchTimeOutSeconds 0: vsi_TimeOutSecsForBatchJobs.
  void doAddTodo_batch(uint8_t executionStyle, const IPtr<IManageRequestSteps>& manager,
                       uint32_t batchTimeOutSeconds,
                       const TDynamicPostMessageUserDataIntfArray& payloads);

  // Ends any batch and empties the queue; the running todo stays. Returns the number removed.
  int32_t flushTodoList();
  // Ends the machine's current run successfully with the result (may be nil), then flushes.
  void succeedAndFlush(const IPtr<IPostMessageUserData>& result);
  bool getIsBatchRunning();
  void setIsBatchRunning(bool value);

  // Runs the machine for one todo, unless it is expired and refused or vsi_OnBeforeTodo
  // refuses it. True when a run started.
  bool executeNewIntfObject(const IPtr<IStateMachineTodo>& todo);

  // Frees the active collection and the batch timer.
  virtual void cleanUp();
  void notifyShutdown() override { cleanUp(); }
  // INeedsGlobalInitialization: frame start-up has reached the controller.
  bool isInitialized() override { return initialized_; }

  // Waiting todos, oldest first.
  int32_t getQueuedTodoCount();
  // nil after cleanUp.
  TSMC_CommandTodoCollection* getActiveTodos() const { return activeTodos_.get(); }
  // The batch time-out manager; nil unless a batch with a time-out runs.
  TTimeOutManager* getBatchTimeOutManager() const { return batchTimeOutManager_.get(); }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Frame start-up (1035): once; claims the machine.
  void WMInitialize(TMessage& message);
  // The machine's completion (1212): the oldest active todo has ended; the next one starts.
  void WMStateMachineCompleted(TMessage& message);
  void isInitializedCheck();

 private:
  IPtr<IStateMachineTodo> newTodo(uint8_t executionStyle, const IPtr<IManageRequestSteps>& manager,
                                  const IPtr<IPostMessageUserData>& payload);
  bool machineIsBusy();
  void appendToQueue(const IPtr<IStateMachineTodo>& todo);
  // Takes the first waiting todo off the queue (nil when empty); an empty queue frees the batch
  // timer.
  IPtr<IStateMachineTodo> takeNextWaitingTodo();
  // Runs the waiting todos in turn until one starts; an empty queue ends the batch and raises
  // vsi_OnBatchJobFinished. A todo that cannot start is reported to the application.
  void runNextWaitingTodo();
  void freeBatchTimeOutManager();
  void OnTimer_internal(TObject* Sender);
  void OnTimeOut_internal(TObject* Sender);
  void log(const std::string& text);

  bool initialized_ = false;
  std::mutex queueLock_;
  std::vector<IPtr<IStateMachineTodo>> queue_;
  std::unique_ptr<TSMC_CommandTodoCollection> activeTodos_;
  std::mutex batchLock_;
  bool isBatchRunning_ = false;
  std::unique_ptr<TTimeOutManager> batchTimeOutManager_;
};
