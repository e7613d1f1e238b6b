#pragma once
// The interfaces of the parallel execution machine: the task status and its names, the report a
// task's step sends to the machine's step, the marks of the two request-step kinds and the
// handler types that a form binds to a machine and its tasks (the machine or task and its step
// first). GUI thread only, like the steps; a task result may be made on any thread. A handler
// type never carries ownership: the machine or task it names is a plain pointer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "requests/request_step_interfaces.h"
#include "requests/rqs2_have_procedural_call_parms.h"
#include "rtl/interfaces.h"

class ISimulateAProceduralCallParms;
class TVSI_ParallelExecutionMachine;
class TVSI_PEM_Task;

// The status of a task, one byte.
using TPEMTaskStatus = uint8_t;
inline constexpr TPEMTaskStatus PEM_TASK_STATUS_NONE = 0;
inline constexpr TPEMTaskStatus PEM_TASK_STATUS_IN_PROGRESS = 1;
inline constexpr TPEMTaskStatus PEM_TASK_STATUS_SUCCEEDED = 2;
inline constexpr TPEMTaskStatus PEM_TASK_STATUS_FAILED = 3;

// "none", "in progress", "succeeded", "failed"; any other value raises.
std::string pemTaskStatusToString(TPEMTaskStatus status);

class IParallelExecutionTaskResult : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IParallelExecutionTaskResult, "{3DF9B559-27A9-4F67-A219-D383BD7AF19D}")
  virtual TPEMTaskStatus getStatus() = 0;
  virtual void setStatus(TPEMTaskStatus value) = 0;
  virtual IPtr<IErrorObject> getErrorObject() = 0;
  virtual void setErrorObject(const IPtr<IErrorObject>& value) = 0;
  virtual IPtr<IPostMessageUserData> getExtraResultInformation() = 0;
  virtual void setExtraResultInformation(const IPtr<IPostMessageUserData>& value) = 0;
  virtual std::string getParallelMachineName() = 0;
  virtual void setParallelMachineName(const std::string& value) = 0;
  virtual std::string getTaskName() = 0;
  virtual void setTaskName(const std::string& value) = 0;
  virtual std::string getAbout() = 0;
  virtual void setAbout(const std::string& value) = 0;
};

// Marks the machine's request step.
class IRQS2_PEM_RequestStep : public virtual IRequestStep2 {
 public:
  RTL_INTERFACE(IRQS2_PEM_RequestStep, "{3D261488-325C-410D-B1A9-B1D2F55DC450}")
};

// A task's request step.
class IRQS2_PEMTask_RequestStep : public virtual IRQS2_IHaveAProceduralCallParms {
 public:
  RTL_INTERFACE(IRQS2_PEMTask_RequestStep, "{EC62418C-E68C-42F5-BA46-239B5D18428C}")
  // The step's procedural-call parameter object (the machine's); nil once the step is deleted.
  virtual IPtr<ISimulateAProceduralCallParms> getPEMTaskProceduralCallParms() = 0;
};

using TDynamicPEMTaskIntfArray = std::vector<IPtr<IRQS2_PEMTask_RequestStep>>;

// --- the handlers of a task ---
using TRequestStepExecuteProc_pemtask = std::function<void(
    TVSI_PEM_Task* thePEMTask, const IPtr<IRQS2_PEMTask_RequestStep>& intfPEMTaskRequestStep,
    const IPtr<IPostMessageUserData>& intf)>;
using TRequestStepProcessResultsProc_pemtask = std::function<void(
    TVSI_PEM_Task* thePEMTask, const IPtr<IRQS2_PEMTask_RequestStep>& intfPEMTaskRequestStep,
    const IPtr<IPostMessageUserData>& intf, bool& bRequestStepIsFinished)>;
using TRequestStepProcessFailureProc_pemtask = std::function<void(
    TVSI_PEM_Task* thePEMTask, const IPtr<IRQS2_PEMTask_RequestStep>& intfPEMTaskRequestStep,
    const IPtr<IErrorObject>& intfErrorObject)>;
using TRequestStepTimerNotifyProc_pemtask = std::function<void(
    TVSI_PEM_Task* thePEMTask, const IPtr<IRQS2_PEMTask_RequestStep>& intfPEMTaskRequestStep,
    int32_t timeOutSeconds, int32_t remainingSeconds, IPtr<IPostMessageUserData>& intf,
    TRR_NotificationType& rrNotificationType)>;
using TRequestStepTimeOutNotifyProc_pemtask = std::function<void(
    TVSI_PEM_Task* thePEMTask, const IPtr<IRQS2_PEMTask_RequestStep>& intfPEMTaskRequestStep,
    bool& bDefaultErrorHandling)>;
using TRequestStepProcessSkypeResultsProc_pemtask = std::function<void(
    TVSI_PEM_Task* thePEMTask, const IPtr<IRQS2_PEMTask_RequestStep>& intfPEMTaskRequestStep,
    const IPtr<ISkypeEvent>& intfSkypeEvent, bool& bRequestStepIsFinished)>;
using TRequestStepFinalizeProc_pemtask = std::function<void(
    TVSI_PEM_Task* thePEMTask, const IPtr<IRQS2_PEMTask_RequestStep>& intfPEMTaskRequestStep,
    bool bFailureNotification)>;

// --- the handlers of a machine ---
using TRequestStepExecuteProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    const IPtr<IPostMessageUserData>& intf)>;
using TRequestStepProcessResultsProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    const IPtr<IPostMessageUserData>& intf, bool& bRequestStepIsFinished)>;
using TRequestStepProcessFailureProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    const IPtr<IErrorObject>& intfErrorObject)>;
using TRequestStepTimerNotifyProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    int32_t timeOutSeconds, int32_t remainingSeconds, IPtr<IPostMessageUserData>& intf,
    TRR_NotificationType& rrNotificationType)>;
using TRequestStepTimeOutNotifyProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    bool& bDefaultErrorHandling)>;
using TRequestStepProcessSkypeResultsProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    const IPtr<ISkypeEvent>& intfSkypeEvent, bool& bRequestStepIsFinished)>;
using TRequestStepFinalizeProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    bool bFailureNotification)>;
using TRequestStepProcessTaskResultsProc_pem = std::function<void(
    TVSI_ParallelExecutionMachine* thePEM, const IPtr<IRQS2_PEM_RequestStep>& intfPEMRequestStep,
    const IPtr<IParallelExecutionTaskResult>& intfTaskResult, bool& bRequestStepIsFinished)>;
