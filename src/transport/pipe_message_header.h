#pragma once
// The header record of every pipe message, its custom-command-job variant, and the header of a
// job run by a local request step.
//
// Header records are made without a lock and used by one thread at a time; they cross threads
// only as posted objects, handed over whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "rtl/interfaces.h"
#include "rtl/variant.h"

// The part of a request step that the transport records use: its request ID. The request-step
// engine's IRequestStep extends it.
class IRequestStepID : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRequestStepID, "{17B1F77E-EDB2-4627-A715-5B5EC5F1BF1E}")
  virtual std::string getRequestID() = 0;
};

class IPipeMessageHeaderHelper : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(IPipeMessageHeaderHelper, "{E3726754-66C8-4B52-9090-1719E677806E}")
  virtual std::string getPipeMessageID() = 0;
  virtual void setPipeMessageID(const std::string& value) = 0;
  virtual std::string getPipeRequestID() = 0;
  virtual void setPipeRequestID(const std::string& value) = 0;
  virtual std::string getPipeRequestType() = 0;
  virtual void setPipeRequestType(const std::string& value) = 0;
  virtual std::string getPipeObjectType() = 0;
  virtual void setPipeObjectType(const std::string& value) = 0;
  virtual IPtr<IPipeMessageErrorObject> getErrorObject() = 0;
  virtual void setErrorObject(const IPtr<IPipeMessageErrorObject>& errorObject) = 0;
  virtual std::string getPipeRequestIDChain() = 0;
  virtual void setPipeRequestIDChain(const std::string& value) = 0;
  virtual std::string getPipeLaunchRequestID() = 0;
  virtual void setPipeLaunchRequestID(const std::string& value) = 0;
  virtual bool getPipeMessageBodyIsCiphered() = 0;
  virtual bool hasPipeMessageID() = 0;
  virtual bool hasPipeRequestID() = 0;
  virtual bool hasPipeLaunchRequestID() = 0;
  virtual bool hasPipeObjectType() = 0;
  virtual bool hasPipeRequestType() = 0;
  // 21-24 read the fields with the getters, so an absent field raises.
  virtual bool isApplicationIdentityRequest() = 0;
  virtual bool isApplicationIdentityResult() = 0;
  virtual bool isServerIsReady() = 0;
  virtual bool isErrorMessage() = 0;
  virtual void setPipeMessageBodyIsCiphered(bool value) = 0;
  // These answer false when a field they compare is absent.
  virtual bool isCCJProgNotifyMsg() = 0;
  virtual bool isProgNotifyMsg() = 0;
  virtual bool isCustomCommandJobResult() = 0;
  virtual bool isSimpleResult() = 0;
  virtual bool isErrorObjAsResult() = 0;
};

class TPipeMessageHeaderHelper : public TAssociativeArray, public virtual IPipeMessageHeaderHelper {
 public:
  RTL_CLASS_NAME(TPipeMessageHeaderHelper, TAssociativeArray)

  TPipeMessageHeaderHelper(bool strictNames, int32_t initialCapacity, bool threadSafe);
  // Strict, capacity 10, no lock, holding the one variable.
  TPipeMessageHeaderHelper(std::string_view name, const Variant& value);
  // Adopts the source's pairs, its SelfClassName included. The record always gets pairs of its
  // own, so a change through one record never shows in the other; copyPairs true clears the
  // extraction masks, false keeps them.
  TPipeMessageHeaderHelper(const IPtr<IAssociativeArray>& source, bool copyPairs);

  std::string getPipeMessageID() override;
  void setPipeMessageID(const std::string& value) override;
  std::string getPipeRequestID() override;
  void setPipeRequestID(const std::string& value) override;
  std::string getPipeRequestType() override;
  void setPipeRequestType(const std::string& value) override;
  std::string getPipeObjectType() override;
  void setPipeObjectType(const std::string& value) override;
  IPtr<IPipeMessageErrorObject> getErrorObject() override;
  void setErrorObject(const IPtr<IPipeMessageErrorObject>& errorObject) override;
  std::string getPipeRequestIDChain() override;
  void setPipeRequestIDChain(const std::string& value) override;
  std::string getPipeLaunchRequestID() override;
  void setPipeLaunchRequestID(const std::string& value) override;
  bool getPipeMessageBodyIsCiphered() override;
  bool hasPipeMessageID() override;
  bool hasPipeRequestID() override;
  bool hasPipeLaunchRequestID() override;
  bool hasPipeObjectType() override;
  bool hasPipeRequestType() override;
  bool isApplicationIdentityRequest() override;
  bool isApplicationIdentityResult() override;
  bool isServerIsReady() override;
  bool isErrorMessage() override;
  void setPipeMessageBodyIsCiphered(bool value) override;
  bool isCCJProgNotifyMsg() override;
  bool isProgNotifyMsg() override;
  bool isCustomCommandJobResult() override;
  bool isSimpleResult() override;
  bool isErrorObjAsResult() override;

 protected:
  TPipeMessageHeaderHelper(std::string_view selfClassName, bool strictNames,
                           int32_t initialCapacity, bool threadSafe);
  ~TPipeMessageHeaderHelper() override = default;

  // The field is present and its text equals `text` exactly.
  bool fieldIs(std::string_view name, std::string_view text);
};

class IPipeMessageHeaderHelper_ccj : public virtual IPipeMessageHeaderHelper {
 public:
  RTL_INTERFACE(IPipeMessageHeaderHelper_ccj, "{4210988B-859B-4C69-9CB6-8F4752C489F0}")
  virtual std::string getCcjJobID() = 0;
  virtual std::string getCcjAuthorDisplayAsName() = 0;
  virtual std::string getCcjJobType() = 0;
  virtual bool getCcjJobIsCompleted() = 0;
  virtual void setCcjJobID(const std::string& value) = 0;
  virtual void setCcjJobType(const std::string& value) = 0;
  virtual void setCcjAuthorDisplayAsName(const std::string& value) = 0;
  virtual void setCcjJobIsCompleted(bool value) = 0;
};

class TPipeMessageHeaderHelper_ccj : public TPipeMessageHeaderHelper,
                                     public virtual IPipeMessageHeaderHelper_ccj {
 public:
  RTL_CLASS_NAME(TPipeMessageHeaderHelper_ccj, TPipeMessageHeaderHelper)

  // No ccj checks: the fields are added by the setters.
  TPipeMessageHeaderHelper_ccj(bool strictNames, int32_t initialCapacity, bool threadSafe);
  // Adopts the header's pairs, then checks that it is a ccj header with all its fields.
  TPipeMessageHeaderHelper_ccj(const IPtr<IPipeMessageHeaderHelper>& header, bool copyPairs);

  std::string getCcjJobID() override;
  std::string getCcjAuthorDisplayAsName() override;
  std::string getCcjJobType() override;
  bool getCcjJobIsCompleted() override;
  // The setters add an absent field (a header made by the plain constructor has none yet).
  void setCcjJobID(const std::string& value) override;
  void setCcjJobType(const std::string& value) override;
  void setCcjAuthorDisplayAsName(const std::string& value) override;
  void setCcjJobIsCompleted(bool value) override;

 protected:
  ~TPipeMessageHeaderHelper_ccj() override = default;

 private:
  void checkFields(const IPtr<IPipeMessageHeaderHelper>& header);
};

// The header with which a custom command job is run by a request step of this program: a ccj
// header holding the step's request ID and the request type "CUSTOM_COMMAND_JOB_REQUEST".
IPtr<IPipeMessageHeaderHelper> newHeaderFieldsArray_localrqs(
    const IPtr<IRequestStepID>& requestStep);
