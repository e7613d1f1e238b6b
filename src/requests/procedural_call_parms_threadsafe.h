#pragma once
// The thread-safe procedural-call parameter record: the same operations as the plain record,
// each run under one re-entrant mutex that a caller waits for at most the lock time-out. The
// waiting worker thread and the GUI thread share it; each operation is atomic with respect to
// the others. A thread that holds the lock may call further operations. It never lets an
// operation touch the inner record without the lock, and a failed acquisition changes nothing.
#include <atomic>
#include <cstdint>
#include <string>

#include "plat/types.h"
#include "requests/procedural_call_parms.h"

class TSimulateAProceduralCallParms_threadsafe : public TPostMessageUserData,
                                                 public virtual ISimulateAProceduralCallParms {
 public:
  RTL_CLASS_NAME(TSimulateAProceduralCallParms_threadsafe, TPostMessageUserData)
  // A negative time-out raises. Every creator passes 3000 ms.
  TSimulateAProceduralCallParms_threadsafe(const TExtendedResourceID& extendedResourceID,
                                           int32_t lockTimeOutMs,
                                           const IPtr<IManageRequestSteps>& requestStepManager);

  // The lock, for a caller that holds it over several operations: waitForMutex waits at most the
  // lock time-out and raises on any outcome but ownership; each successful wait is matched by
  // one releaseMutex.
  void waitForMutex();
  void releaseMutex();
  // Releases the mutex as often as the lock count says (the owning thread only).
  void releaseCompletely();
  int32_t getLockCount() const { return lockCount_.load(); }
  int32_t getLockTimeOutMs() const { return lockTimeOutMs_; }

  void getNVP2Input(const std::string& name, Variant& value) override;
  void setNVP2Input(const std::string& name, const Variant& value) override;
  void appendToNVP2Input(const std::string& name, const std::string& text, Variant& value) override;
  void getNVP2Output(const std::string& name, Variant& value) override;
  void setNVP2Output(const std::string& name, const Variant& value) override;
  void appendToNVP2Output(const std::string& name, const std::string& text,
                          Variant& value) override;
  void getNVP2Work(const std::string& name, Variant& value) override;
  void setNVP2Work(const std::string& name, const Variant& value) override;
  void appendToNVP2Work(const std::string& name, const std::string& text, Variant& value) override;
  void getNVP2ReturnValue(Variant& value) override;
  void setNVP2ReturnValue(const Variant& value) override;
  void appendToNVP2ReturnValue(const std::string& text, Variant& value) override;
  TObject* getObjectInput(const std::string& name) override;
  void setObjectInput(const std::string& name, TObject* object) override;
  TObject* getObjectOutput(const std::string& name) override;
  void setObjectOutput(const std::string& name, TObject* object) override;
  TObject* getObjectWork(const std::string& name) override;
  void setObjectWork(const std::string& name, TObject* object) override;
  TObject* getObjectReturnValue() override;
  void setObjectReturnValue(TObject* object) override;
  void getInterfaceInput(const std::string& name, IPtr<IInterface>& intf) override;
  void setInterfaceInput(const std::string& name, const IPtr<IInterface>& intf) override;
  void getInterfaceOutput(const std::string& name, IPtr<IInterface>& intf) override;
  void setInterfaceOutput(const std::string& name, const IPtr<IInterface>& intf) override;
  void getInterfaceWork(const std::string& name, IPtr<IInterface>& intf) override;
  void setInterfaceWork(const std::string& name, const IPtr<IInterface>& intf) override;
  void getInterfaceReturnValue(IPtr<IInterface>& intf) override;
  void setInterfaceReturnValue(const IPtr<IInterface>& intf) override;
  TObject* getProceduralCallSimulator() override;
  void setProceduralCallSimulator(TObject* simulator) override;
  void getRequestStepComponentName(std::string& text) override;
  void setRequestStepComponentName(const std::string& text) override;
  uint8_t getExecutionType() override;
  void setExecutionType(uint8_t value) override;
  int32_t getTimeOutSeconds() override;
  void setTimeOutSeconds(int32_t value) override;
  void getErrorObject(IPtr<IErrorObject>& errorObject) override;
  void setErrorObject(const IPtr<IErrorObject>& errorObject) override;
  void getSkypeCommandID(std::string& text) override;
  void setSkypeCommandID(const std::string& text) override;
  void getExtendedResourceID(TExtendedResourceID& resourceID) override;
  void getIntfManageRequestSteps(IPtr<IManageRequestSteps>& manager) override;
  void setIntfManageRequestSteps(const IPtr<IManageRequestSteps>& manager) override;
  bool isNVP2InputPresent(const std::string& name) override;
  bool isNVP2OutputPresent(const std::string& name) override;
  bool isNVP2WorkPresent(const std::string& name) override;
  bool hasNVP2ReturnValue() override;
  void* getNVP2InputAsPointer(const std::string& name) override;
  void* getNVP2WorkAsPointer(const std::string& name) override;
  void* getNVP2OutputAsPointer(const std::string& name) override;
  void* getNVP2ReturnValueAsPointer() override;
  void setNVP2InputAsPointer(const std::string& name, void* pointer) override;
  void setNVP2WorkAsPointer(const std::string& name, void* pointer) override;
  void setNVP2OutputAsPointer(const std::string& name, void* pointer) override;
  void setNVP2ReturnValueAsPointer(void* pointer) override;
  void getNVP2InputAsDataBuf(const std::string& name, IPtr<IDataBufferHolder>& buffer) override;
  void getNVP2WorkAsDataBuf(const std::string& name, IPtr<IDataBufferHolder>& buffer) override;
  void getNVP2OutputAsDataBuf(const std::string& name, IPtr<IDataBufferHolder>& buffer) override;
  void getNVP2ReturnValueAsDataBuf(IPtr<IDataBufferHolder>& buffer) override;
  void setNVP2InputAsDataBuf(const std::string& name, void* buffer, int32_t length) override;
  void setNVP2WorkAsDataBuf(const std::string& name, void* buffer, int32_t length) override;
  void setNVP2OutputAsDataBuf(const std::string& name, void* buffer, int32_t length) override;
  void setNVP2ReturnValueAsDataBuf(void* buffer, int32_t length) override;
  void nvp2InputsToString(std::string& text) override;
  void nvp2WorkToString(std::string& text) override;
  void nvp2OutputsToString(std::string& text) override;
  void getReport(std::string& text) override;
  void clearAll() override;
  void validate() override;

 protected:
  // Releases what this thread still holds, then frees the mutex.
  ~TSimulateAProceduralCallParms_threadsafe() override;

 private:
  // Acquire, run, release (also when the operation raises).
  template <class F>
  auto locked(F&& operation) {
    waitForMutex();
    struct Release {
      TSimulateAProceduralCallParms_threadsafe* self;
      ~Release() { self->releaseMutex(); }
    } release{this};
    return operation();
  }

  HANDLE mutex_ = 0;
  std::atomic<int32_t> lockCount_{0};
  IPtr<ISimulateAProceduralCallParms> inner_;
  int32_t lockTimeOutMs_;
};
