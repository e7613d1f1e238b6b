/*
 * Declares the shared parameter names, the abstract ISimulateAProceduralCallParms and the class
 * that implements it. Data lives in three quartets, and the pointer and data-buffer calls are
 * typed views onto the Variant quartet rather than stores of their own. A record is built with its
 * resource ID, given a component name and a non-zero execution type, and can then pass validate;
 * inputs, outputs and work values are separate name spaces throughout. Calling clearAll empties
 * the data but keeps what validate looks at, so the record can be filled again.
 */
#pragma once
// The parameter record of a simulated procedural call: a worker thread fills it, the GUI
// thread runs the call's request step and fills in outputs, return value and error object, and
// the worker reads them back. It also carries the call's routing (waiting simulator, request-step
// component, execution type, time-out, request step manager). This record has no lock and is
// used by one thread at a time; share it between threads only through its thread-safe wrapper
// (procedural_call_parms_threadsafe.h). Also the parameter names the callers share.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "requests/call_quartets.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "rtl/variant.h"

// --- parameter names shared by the callers ---
inline constexpr const char* PARM_PASS_ME = "pass_me";
// Lower case like PARM_PASS_ME, but the object and interface collections upper-case their keys, so
// there it is stored as "PASS_BACK" and either spelling finds it.
inline constexpr const char* PARM_PASS_BACK = "pass_back";
// From here on each constant's text equals its own identifier. Texts must stay distinct, since two
// constants with the same text would address one entry within a section.
inline constexpr const char* PARM_SKYPE_USER_NAME = "PARM_SKYPE_USER_NAME";
inline constexpr const char* PARM_SKYPE_CHAT_ID = "PARM_SKYPE_CHAT_ID";
inline constexpr const char* PARM_SKYPE_PROPERTY_NAME = "PARM_SKYPE_PROPERTY_NAME";
inline constexpr const char* PARM_SKYPE_PROPERTY_VALUE = "PARM_SKYPE_PROPERTY_VALUE";
inline constexpr const char* PARM_SKYPE_MESSAGE_BODY = "PARM_SKYPE_MESSAGE_BODY";
inline constexpr const char* PARM_SKYPE_CALL_STATUS = "PARM_SKYPE_CALL_STATUS";
inline constexpr const char* PARM_SKYPE_CALL_STATUS_INTF = "PARM_SKYPE_CALL_STATUS_INTF";
inline constexpr const char* PARM_SKYPE_CALL_CALL_ID = "PARM_SKYPE_CALL_CALL_ID";
// A name does not belong to one section: the same constant may be used for an input and an output
// of one call without the two values touching each other.
inline constexpr const char* REMOTE_SERVER_NAME = "REMOTE_SERVER_NAME";
inline constexpr const char* REMOTE_SERVER_NAME_LIST = "REMOTE_SERVER_NAME_LIST";
inline constexpr const char* REMOTE_USER_NAME = "REMOTE_USER_NAME";
inline constexpr const char* REMOTE_USER_NAME_LIST = "REMOTE_USER_NAME_LIST";
inline constexpr const char* USER_ACCESS_PRIVILEGE_LIST = "USER_ACCESS_PRIVILEGE_LIST";
inline constexpr const char* USER_AUTH_REQ_LIST = "USER_AUTH_REQ_LIST";
inline constexpr const char* PARM_DATABASE_ADMIN_STATUS = "PARM_DATABASE_ADMIN_STATUS";
// An access key: the record marks its value secret wherever it is set, so the debug texts and
// the report show "********" for it.
inline constexpr const char* PARM_DATABASE_AUTH_KEY = "PARM_DATABASE_AUTH_KEY";
// Nothing ties a name to a kind of value. Whoever reads an entry must use the getter that matches
// the setter used, so a change of kind has to be made on both sides.
inline constexpr const char* ALERT_USER = "ALERT_USER";
inline constexpr const char* SLEEP_STATE = "SLEEP_STATE";
inline constexpr const char* IS_ADMIN_USER = "IS_ADMIN_USER";
inline constexpr const char* PROXY_LINK2_INTERFACE = "PROXY_LINK2_INTERFACE";
// A value set with one of the AsPointer setters must be read with the AsPointer getter of the same
// section.
inline constexpr const char* POINTER = "POINTER";
// The matching pair here is the AsDataBuf setter and getter; reading such an entry as a pointer
// asks the Variant for IPointerHolder instead of IDataBufferHolder.
inline constexpr const char* DATA_BUFFER = "DATA_BUFFER";
inline constexpr const char* CCJ_PACKAGE = "CCJ_PACKAGE";
inline constexpr const char* CUSTOM_COMMAND_JOB = "CUSTOM_COMMAND_JOB";
inline constexpr const char* PREVIOUS_CUSTOM_COMMAND_JOB = "PREVIOUS_CUSTOM_COMMAND_JOB";
inline constexpr const char* CCJ_REQUEST_ID_OF_PREVIOUS = "CCJ_REQUEST_ID_OF_PREVIOUS";
inline constexpr const char* ERROR_OBJECT = "ERROR_OBJECT";
inline constexpr const char* BUSY_FLAG = "BUSY_FLAG";
inline constexpr const char* SLEEP_TIME_MS = "SLEEP_TIME_MS";
inline constexpr const char* RETURN_RESULTS_TO_SENDER = "RETURN_RESULTS_TO_SENDER";
inline constexpr const char* REQUEST_SEND_START = "REQUEST_SEND_START";
inline constexpr const char* REQUEST_SEND_END = "REQUEST_SEND_END";
inline constexpr const char* DATETIME_LAST_START = "DATETIME_LAST_START";
inline constexpr const char* STRING = "STRING";
inline constexpr const char* ITERATION_COUNT = "ITERATION_COUNT";
inline constexpr const char* HTTP_CLI_THREAD_SAFE = "HTTP_CLI_THREAD_SAFE";
inline constexpr const char* INITIALIZED = "INITIALIZED";
inline constexpr const char* SUBSTITUTION_VARIABLES = "SUBSTITUTION_VARIABLES";
inline constexpr const char* LAST_FILE_WRITE_DATE_TIME = "LAST_FILE_WRITE_DATE_TIME";

// The abstract view of the record. Texts, Variants, interfaces and the resource ID come back
// through reference parameters, while flags, numbers and bare pointers are returned directly. The
// virtual base lets an implementing class share one IPostMessageUserData part with other bases
// that also inherit it virtually.
class ISimulateAProceduralCallParms : public virtual IPostMessageUserData {
 public:
  // The ID identifies this interface in queries such as Supports, so it must stay unique; an
  // interface copied from this one needs an ID of its own.
  RTL_INTERFACE(ISimulateAProceduralCallParms, "{A2FE8AC0-59A3-4B18-A663-64DB68A9145D}")
  // Variant quartet.
  virtual void getNVP2Input(const std::string& name, Variant& value) = 0;
  // Adds the name or replaces its value within the inputs only.
  virtual void setNVP2Input(const std::string& name, const Variant& value) = 0;
  // The Variant is a non-const reference, so the caller must pass a variable, not a temporary.
  virtual void appendToNVP2Input(const std::string& name, const std::string& text,
                                 Variant& value) = 0;
  // Reads the outputs alone: a value set as input under the same name is not found here.
  virtual void getNVP2Output(const std::string& name, Variant& value) = 0;
  virtual void setNVP2Output(const std::string& name, const Variant& value) = 0;
  virtual void appendToNVP2Output(const std::string& name, const std::string& text,
                                  Variant& value) = 0;
  // Work values form the third section, for data that is neither handed in nor handed back.
  virtual void getNVP2Work(const std::string& name, Variant& value) = 0;
  virtual void setNVP2Work(const std::string& name, const Variant& value) = 0;
  virtual void appendToNVP2Work(const std::string& name, const std::string& text,
                                Variant& value) = 0;
  // Each quartet has exactly one return value, without a name, so a later set simply overwrites
  // it.
  virtual void getNVP2ReturnValue(Variant& value) = 0;
  virtual void setNVP2ReturnValue(const Variant& value) = 0;
  virtual void appendToNVP2ReturnValue(const std::string& text, Variant& value) = 0;
  // Object quartet (objects are not owned).
  virtual TObject* getObjectInput(const std::string& name) = 0;
  // Only the pointer is kept, so the object has to outlive its entry: until the name is set again
  // or clearAll runs. An object freed earlier leaves a dangling pointer that the getter would
  // still hand out.
  virtual void setObjectInput(const std::string& name, TObject* object) = 0;
  virtual TObject* getObjectOutput(const std::string& name) = 0;
  virtual void setObjectOutput(const std::string& name, TObject* object) = 0;
  virtual TObject* getObjectWork(const std::string& name) = 0;
  virtual void setObjectWork(const std::string& name, TObject* object) = 0;
  // Has no absent case to raise on, so callers should test the pointer.
  virtual TObject* getObjectReturnValue() = 0;
  virtual void setObjectReturnValue(TObject* object) = 0;
  // Interface quartet.
  virtual void getInterfaceInput(const std::string& name, IPtr<IInterface>& intf) = 0;
  // Takes a counted reference, so the caller may drop its own at once; the entry keeps the
  // interface alive until it is replaced or cleared.
  virtual void setInterfaceInput(const std::string& name, const IPtr<IInterface>& intf) = 0;
  virtual void getInterfaceOutput(const std::string& name, IPtr<IInterface>& intf) = 0;
  virtual void setInterfaceOutput(const std::string& name, const IPtr<IInterface>& intf) = 0;
  virtual void getInterfaceWork(const std::string& name, IPtr<IInterface>& intf) = 0;
  virtual void setInterfaceWork(const std::string& name, const IPtr<IInterface>& intf) = 0;
  virtual void getInterfaceReturnValue(IPtr<IInterface>& intf) = 0;
  virtual void setInterfaceReturnValue(const IPtr<IInterface>& intf) = 0;
  // Routing.
  virtual TObject* getProceduralCallSimulator() = 0;
  // A bare pointer that clearAll leaves untouched, so it must be set anew or set to null before
  // the simulator goes away.
  virtual void setProceduralCallSimulator(TObject* simulator) = 0;
  virtual void getRequestStepComponentName(std::string& text) = 0;
  // Stored as given; a blank text is accepted here and refused only by validate.
  virtual void setRequestStepComponentName(const std::string& text) = 0;
  virtual uint8_t getExecutionType() = 0;
  // Accepts any byte; the check against 0 waits until validate is called.
  virtual void setExecutionType(uint8_t value) = 0;
  virtual int32_t getTimeOutSeconds() = 0;
  // Stored without a range check, so zero and negative numbers are kept as they are.
  virtual void setTimeOutSeconds(int32_t value) = 0;
  virtual void getErrorObject(IPtr<IErrorObject>& errorObject) = 0;
  // Accepts nil, which drops the error object held so far.
  virtual void setErrorObject(const IPtr<IErrorObject>& errorObject) = 0;
  virtual void getSkypeCommandID(std::string& text) = 0;
  virtual void setSkypeCommandID(const std::string& text) = 0;
  // Has no matching setter: the ID is fixed when the record is built.
  virtual void getExtendedResourceID(TExtendedResourceID& resourceID) = 0;
  // May give nil if the record was built without a manager and none has been set since, so test
  // the result before using it.
  virtual void getIntfManageRequestSteps(IPtr<IManageRequestSteps>& manager) = 0;
  // nil raises.
  virtual void setIntfManageRequestSteps(const IPtr<IManageRequestSteps>& manager) = 0;
  // Presence.
  virtual bool isNVP2InputPresent(const std::string& name) = 0;
  // Each presence test looks at one section only, so a name present as input says nothing about
  // the outputs.
  virtual bool isNVP2OutputPresent(const std::string& name) = 0;
  virtual bool isNVP2WorkPresent(const std::string& name) = 0;
  // Lets the reader tell a call that set no return value from one that set Null or an empty text.
  virtual bool hasNVP2ReturnValue() = 0;
  // Pointers, carried as pointer holders (IPointerHolder) in the Variants.
  virtual void* getNVP2InputAsPointer(const std::string& name) = 0;
  // A value that is not a pointer holder raises, so a wrong kind of entry never comes back as a
  // null pointer.
  virtual void* getNVP2WorkAsPointer(const std::string& name) = 0;
  virtual void* getNVP2OutputAsPointer(const std::string& name) = 0;
  virtual void* getNVP2ReturnValueAsPointer() = 0;
  virtual void setNVP2InputAsPointer(const std::string& name, void* pointer) = 0;
  // Wraps the bare pointer and replaces any earlier value of that name, whatever its kind.
  virtual void setNVP2WorkAsPointer(const std::string& name, void* pointer) = 0;
  virtual void setNVP2OutputAsPointer(const std::string& name, void* pointer) = 0;
  virtual void setNVP2ReturnValueAsPointer(void* pointer) = 0;
  // Data buffers, carried as data-buffer holders (IDataBufferHolder) in the Variants.
  virtual void getNVP2InputAsDataBuf(const std::string& name, IPtr<IDataBufferHolder>& buffer) = 0;
  // On success the caller shares the stored holder rather than receiving a new one, so changes
  // made through it are seen by other readers of the entry.
  virtual void getNVP2WorkAsDataBuf(const std::string& name, IPtr<IDataBufferHolder>& buffer) = 0;
  virtual void getNVP2OutputAsDataBuf(const std::string& name, IPtr<IDataBufferHolder>& buffer) = 0;
  virtual void getNVP2ReturnValueAsDataBuf(IPtr<IDataBufferHolder>& buffer) = 0;
  virtual void setNVP2InputAsDataBuf(const std::string& name, void* buffer, int32_t length) = 0;
  // The length is a signed 32-bit number and is not checked by the record.
  virtual void setNVP2WorkAsDataBuf(const std::string& name, void* buffer, int32_t length) = 0;
  virtual void setNVP2OutputAsDataBuf(const std::string& name, void* buffer, int32_t length) = 0;
  virtual void setNVP2ReturnValueAsDataBuf(void* buffer, int32_t length) = 0;
  // Debug texts.
  virtual void nvp2InputsToString(std::string& text) = 0;
  // The old content of the text is replaced, not extended.
  virtual void nvp2WorkToString(std::string& text) = 0;
  virtual void nvp2OutputsToString(std::string& text) = 0;
  virtual void getReport(std::string& text) = 0;
  // Empties the quartets, the error object and the Skype command ID; keeps routing and time-out.
  virtual void clearAll() = 0;
  // A blank component name or execution type 0 raises.
  virtual void validate() = 0;
};

// The concrete record. It joins the message base class with the interface, so a reference to it
// can be handed on wherever an IPostMessageUserData is expected.
class TSimulateAProceduralCallParms : public TPostMessageUserData,
                                      public virtual ISimulateAProceduralCallParms {
 public:
  RTL_CLASS_NAME(TSimulateAProceduralCallParms, TPostMessageUserData)
  // An empty extended resource ID raises; the manager may be nil.
  TSimulateAProceduralCallParms(const TExtendedResourceID& extendedResourceID,
                                const IPtr<IManageRequestSteps>& requestStepManager);

  void getNVP2Input(const std::string& name, Variant& value) override;
  // This setter, its output and work counterparts and the three named appends all renew the secret
  // marks; a new way of writing named Variants has to do the same.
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
  // Stores a value without a name, so the marking by name does not apply to it.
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
  // Once a manager is set it can be exchanged but not removed.
  void setIntfManageRequestSteps(const IPtr<IManageRequestSteps>& manager) override;
  bool isNVP2InputPresent(const std::string& name) override;
  bool isNVP2OutputPresent(const std::string& name) override;
  bool isNVP2WorkPresent(const std::string& name) override;
  bool hasNVP2ReturnValue() override;
  void* getNVP2InputAsPointer(const std::string& name) override;
  void* getNVP2WorkAsPointer(const std::string& name) override;
  void* getNVP2OutputAsPointer(const std::string& name) override;
  void* getNVP2ReturnValueAsPointer() override;
  // Built on the plain input setter, so pointers and ordinary values share one set of names.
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
  // Protected, so outside code can neither delete a record nor place one on the stack. Create it
  // with new and hold it through an IPtr, whose count decides when it is destroyed.
  ~TSimulateAProceduralCallParms() override = default;

 private:
  // Holds the named pairs and the return value, including the wrapped pointers and data buffers.
  TNVP2CallQuartet nvp2_;
  // Bare pointers; neither clearing nor destroying the record is meant to free the objects behind
  // them.
  TObjectCallQuartet objects_;
  // Counted references, released when an entry is replaced, on clearAll or with the record.
  TInterfaceCallQuartet interfaces_;
  // In seconds; stays 0 until set and is kept by clearAll.
  int32_t timeOutSeconds_ = 0;
  // Nil until one is set, and nil again after clearAll, so an error from an earlier call does not
  // leak into the next.
  IPtr<IErrorObject> errorObject_;
  // Written by the constructor alone, which refuses an empty one.
  TExtendedResourceID extendedResourceID_;
  // Nil only if the constructor was given nil and no manager has been set since.
  IPtr<IManageRequestSteps> requestStepManager_;
  TObject* proceduralCallSimulator_ = nullptr;  // not owned
  // Starts out empty, so validate raises until a name has been set.
  std::string requestStepComponentName_;
  uint8_t executionType_ = 0;  // 0 none, 1 regular, 2 Skype
  // Emptied by clearAll, unlike the component name and the execution type, so it must be set again
  // for each use of the record.
  std::string skypeCommandID_;
};
