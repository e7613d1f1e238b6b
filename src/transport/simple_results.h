#pragma once
// The small records that request steps answer with: error details of a failed step, simple
// results (any named values, or one user message) and progress or notification messages.
// Each has a fresh constructor (strict names, capacity 10, no lock) and an adopting one over
// pairs received from a peer.
#include <string>

#include "foundation/records/associative_array.h"
#include "foundation/records/name_value_pairs.h"
#include "rtl/interfaces.h"

// --- field names ---
inline constexpr const char* RQS_REQUEST_ID = "RQS_REQUEST_ID";
inline constexpr const char* RQS_REQUEST_TYPE = "RQS_REQUEST_TYPE";
inline constexpr const char* RQS_CLASS_NAME = "RQS_CLASS_NAME";
inline constexpr const char* RQS_EVENT_NAME = "RQS_EVENT_NAME";
inline constexpr const char* RQS_DESCRIPTION = "RQS_DESCRIPTION";
inline constexpr const char* RQS_ADDITIONAL_ERROR_INFO = "RQS_ADDITIONAL_ERROR_INFO";
inline constexpr const char* RQS_ORG_EXCEPT_MSG = "RQS_ORG_EXCEPT_MSG";
inline constexpr const char* RQS_COMPONENT_NAME = "RQS_COMPONENT_NAME";
inline constexpr const char* RQS_IS_TIME_OUT = "RQS_IS_TIME_OUT";
inline constexpr const char* SIMPLE_RESULT_USER_MESSAGE = "SIMPLE_RESULT_USER_MESSAGE";

// --- error details of a failed request step ---

class IRQSErrorDetails : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(IRQSErrorDetails, "{EC80FF8C-2702-4FD5-90C8-F8F5679FE15E}")
  virtual std::string getRequestID() = 0;
  virtual void setRequestID(const std::string& value) = 0;
  virtual std::string getRequestType() = 0;
  virtual void setRequestType(const std::string& value) = 0;
  virtual std::string getClassName() = 0;
  virtual void setClassName(const std::string& value) = 0;
  virtual std::string getEventName() = 0;
  virtual void setEventName(const std::string& value) = 0;
  virtual std::string getDescription() = 0;
  virtual void setDescription(const std::string& value) = 0;
  virtual std::string getAdditionalErrorInfo() = 0;
  virtual void setAdditionalErrorInfo(const std::string& value) = 0;
  virtual std::string getOrgExceptMsg() = 0;
  virtual void setOrgExceptMsg(const std::string& value) = 0;
  virtual std::string getComponentName() = 0;
  virtual void setComponentName(const std::string& value) = 0;
  virtual std::string getErrorDetailsText() = 0;
  virtual bool getIsTimeOut() = 0;
  virtual void setIsTimeOut(bool value) = 0;
};

// All nine fields exist from construction with an empty text (RQS_IS_TIME_OUT too, so reading
// it before it is set raises the Variant conversion error). Setters use set.
class TRQSErrorDetails : public TAssociativeArray, public virtual IRQSErrorDetails {
 public:
  RTL_CLASS_NAME(TRQSErrorDetails, TAssociativeArray)
  TRQSErrorDetails();
  // Adopts received pairs as they are; no checks.
  explicit TRQSErrorDetails(TDynamicNameVariantPairArray pairs);

  std::string getRequestID() override;
  void setRequestID(const std::string& value) override;
  std::string getRequestType() override;
  void setRequestType(const std::string& value) override;
  std::string getClassName() override;
  void setClassName(const std::string& value) override;
  std::string getEventName() override;
  void setEventName(const std::string& value) override;
  std::string getDescription() override;
  void setDescription(const std::string& value) override;
  std::string getAdditionalErrorInfo() override;
  void setAdditionalErrorInfo(const std::string& value) override;
  std::string getOrgExceptMsg() override;
  void setOrgExceptMsg(const std::string& value) override;
  std::string getComponentName() override;
  void setComponentName(const std::string& value) override;
  // "(Request Step Error Details) ID(..), Type(..), Class(..), Event Name(..)" CR LF
  // "  Description: .." and, when the additional information is not blank, CR LF
  // "  Additional Details: ..".
  std::string getErrorDetailsText() override;
  bool getIsTimeOut() override;
  void setIsTimeOut(bool value) override;

 protected:
  ~TRQSErrorDetails() override = default;
};

// --- simple results ---

class ISimpleResult : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(ISimpleResult, "{253E49C3-0DA2-4708-8CB3-165BC266EE53}")
};

// A result of any named values.
class TSimpleResult : public TAssociativeArray, public virtual ISimpleResult {
 public:
  RTL_CLASS_NAME(TSimpleResult, TAssociativeArray)
  // Holds only SelfClassName "TSimpleResult".
  TSimpleResult();
  // Adopts received pairs as they are.
  explicit TSimpleResult(TDynamicNameVariantPairArray pairs);

 protected:
  // For derived results: SelfClassName is `selfClassName`; strict, capacity 10, no lock.
  explicit TSimpleResult(std::string_view selfClassName);
  ~TSimpleResult() override = default;
};

class ISimpleResult_basic : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(ISimpleResult_basic, "{6395AB66-2284-49B9-920D-831F29931CC9}")
  virtual std::string getUserMessage() = 0;
  virtual void setUserMessage(const std::string& value) = 0;
};

// A result that is one user message (SIMPLE_RESULT_USER_MESSAGE).
class TSimpleResult_basic : public TSimpleResult, public virtual ISimpleResult_basic {
 public:
  RTL_CLASS_NAME(TSimpleResult_basic, TSimpleResult)
  // Fresh; the message is stored with add-or-replace.
  explicit TSimpleResult_basic(const std::string& message);
  // Adopts received pairs as they are; no checks.
  explicit TSimpleResult_basic(TDynamicNameVariantPairArray pairs);

  std::string getUserMessage() override;
  void setUserMessage(const std::string& value) override;  // set

 protected:
  ~TSimpleResult_basic() override = default;
};

// --- progress and notification messages ---

class IProgressOrNotificationMessage : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(IProgressOrNotificationMessage, "{92C27FCA-D02F-47F3-81FD-7DEB37BCFF09}")
  virtual std::string getUserMessage() = 0;
  virtual void setUserMessage(const std::string& value) = 0;
};

// A progress or notification text of a running request (SIMPLE_RESULT_USER_MESSAGE).
class TProgressOrNotificationMessage : public TAssociativeArray,
                                       public virtual IProgressOrNotificationMessage {
 public:
  RTL_CLASS_NAME(TProgressOrNotificationMessage, TAssociativeArray)
  // Fresh; the message is stored with add-or-replace.
  explicit TProgressOrNotificationMessage(const std::string& message);
  // Adopts received pairs as they are; no checks.
  explicit TProgressOrNotificationMessage(TDynamicNameVariantPairArray pairs);

  std::string getUserMessage() override;
  void setUserMessage(const std::string& value) override;  // set

 protected:
  ~TProgressOrNotificationMessage() override = default;
};

// --- factories ---

// A TSimpleResult over the pairs (adopting construction).
IPtr<ISimpleResult> newSimpleResult(const TDynamicNameVariantPairArray& pairs);
// The message trimmed of blanks and control characters; an empty result raises
// "(newSimpleResult_basic) The user message is empty.". The posted-object name is the message.
IPtr<ISimpleResult_basic> newSimpleResult_basic(const std::string& message);
// The message trimmed; an empty result raises
// "(newProgressOrNotificationMessage_basic) The user message is empty.".
IPtr<IProgressOrNotificationMessage> newProgressOrNotificationMessage_basic(
    const std::string& message);
