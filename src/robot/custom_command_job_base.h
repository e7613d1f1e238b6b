#pragma once
// The custom command job: the fields every kind shares, its job text and report, and the
// exceptions of failed jobs. The kinds (ccj_pyscript.h, ccj_runpgm.h, ccj_http.h, ccj_generic.h)
// derive from TCustomCommandJob.
//
// A job is not locked: it is made on one thread and handed on only by posting its interface,
// one holder working on it at a time. Nothing here blocks or touches a window.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/name_value_pairs.h"
#include "rtl/exception.h"
#include "transport/custom_command_job.h"

inline constexpr const char* CCJ_NAME_NOT_SET = "(Not set yet)";

class TCustomCommandJob : public TPostMessageUserData, public virtual ICustomCommandJob {
 public:
  RTL_CLASS_NAME(TCustomCommandJob, TPostMessageUserData)
  TCustomCommandJob(bool isMasterScriptJob, bool callsOtherKinetroveCommands);

  // --- ICustomCommandJob ---
  int32_t getRepeatCount() override { return FRepeatCount; }
  void setRepeatCount(int32_t value) override { FRepeatCount = value; }
  bool isRepeatForever() override { return FRepeatCount == -1; }
  bool getIsMasterScriptJob() override { return FIsMasterScriptJob; }
  void setIsMasterScriptJob(bool value) override { FIsMasterScriptJob = value; }
  TSharedNameVariantPairArray getInputParameters() override { return FAryInputParameters; }
  void setInputParameters(const TSharedNameVariantPairArray& value) override;
  TSharedNameVariantPairArray getOutputVariables() override { return FAryOutputVariables; }
  void setOutputVariables(const TSharedNameVariantPairArray& value) override;
  TSharedNameVariantPairArray getSubstitutionVariables() override {
    return FArySubstitutionVariables;
  }
  void setSubstitutionVariables(const TSharedNameVariantPairArray& value) override;
  HWND getRunCommandFrameWindowHandle() override { return FRunCommandFrameWindowHandle; }
  void setRunCommandFrameWindowHandle(HWND value) override { FRunCommandFrameWindowHandle = value; }
  int32_t getTimeOutSeconds() override { return FTimeOutSeconds; }
  void setTimeOutSeconds(int32_t value) override { FTimeOutSeconds = value; }
  std::string getJobID() override { return FJobID; }
  void setJobID(const std::string& value) override { FJobID = value; }
  bool getCallsOtherKinetroveCommands() override { return FCallsOtherKinetroveCommands; }
  TCustomCommandJobStatistics* getCustomCommandJobStatistics() override {
    return &FCustomCommandJobStatistics;
  }
  std::string getResponseErrorMessage() override { return FResponseErrorMessage; }
  void setResponseErrorMessage(const std::string& value) override { FResponseErrorMessage = value; }
  bool getResponseErrorOccurred() override { return FResponseErrorOccurred; }
  void setResponseErrorOccurred(bool value) override { FResponseErrorOccurred = value; }
  bool getResponseTimeOutOccurred() override { return FResponseTimeOutOccurred; }
  void setResponseTimeOutOccurred(bool value) override { FResponseTimeOutOccurred = value; }
  bool getResponseJobSuccessfullyAborted() override { return FResponseJobSuccessfullyAborted; }
  void setResponseJobSuccessfullyAborted(bool value) override {
    FResponseJobSuccessfullyAborted = value;
  }
  TCustomCommandJobKeyFields getCustomCommandJobKeyFields() override {
    return FCustomCommandJobKeyFields;
  }
  void setCustomCommandJobKeyFields(const TCustomCommandJobKeyFields& value) override {
    FCustomCommandJobKeyFields = value;
  }
  std::string getReport() override;
  std::string getObjectAsString() override { return jobText(false); }
  void setObjectFromString(const std::string& text) override;
  std::string getVersionStamp() override { return "1"; }
  std::string getCustomCommandJobType() override;
  std::string getReturnToSenderRequestID() override;
  IPtr<IInterface> getTagInterface() override { return tagInterface_; }
  void setTagInterface(const IPtr<IInterface>& value) override { tagInterface_ = value; }
  IPtr<ITinySocketEasyInterface> getReturnToSender() override { return returnToSender_; }
  void setReturnToSender(const IPtr<ITinySocketEasyInterface>& value) override {
    returnToSender_ = value;
  }
  IPtr<IPipeMessageHeaderHelper> getReturnHeaderFields() override { return returnHeaderFields_; }
  void setReturnHeaderFields(const IPtr<IPipeMessageHeaderHelper>& value) override {
    returnHeaderFields_ = value;
  }
  IPtr<IAssociativeArray> getInputParametersAsAssocArray() override;
  IPtr<IAssociativeArray> getOutputVariablesAsAssocArray() override;
  int32_t getTag1() override { return tag1_; }
  void setTag1(int32_t value) override { tag1_ = value; }
  int32_t getTag2() override { return tag2_; }
  void setTag2(int32_t value) override { tag2_ = value; }
  bool getResultPending() override { return resultPending_; }
  void setResultPending(bool value) override { resultPending_ = value; }
  void reportErrorToCCJSubmitter(const IPtr<IErrorObject>& errorObject, bool closeConnection,
                                 bool raiseWhenNoReturnToSender) override;
  bool getSummaryResults() override { return summaryResults_; }
  void setSummaryResults(bool value) override { summaryResults_ = value; }
  std::string getObjectAsStringWithSecrets() override { return jobText(true); }
  void markSecretSubstitutionVariable(const std::string& name) override;
  bool isSecretSubstitutionVariable(const std::string& name) override;

 protected:
  ~TCustomCommandJob() override = default;

  // The kind's part of the report; every kind writes its own.
  virtual std::string getKindReport() = 0;
  // Puts the fields, in their fixed order, into the serialisation list; withSecrets false
  // writes CCJ_SECRET_MASK in place of each secret: the value of every pair that carries the
  // secret flag, in all three arrays, and each kind's own secrets.
  virtual void serializeFields(bool withSecrets);
  // Assigns one field from its text; unknown names raise.
  virtual void unserializeField(const std::string& name, const std::string& value);

  // For serializeFields: add-or-replace in the serialisation list.
  void putField(const std::string& name, const std::string& value);

  bool FIsMasterScriptJob;
  bool FCallsOtherKinetroveCommands;
  int32_t FRepeatCount = 0;
  std::string FJobID;
  TCustomCommandJobStatistics FCustomCommandJobStatistics;
  TSharedNameVariantPairArray FAryInputParameters;
  TSharedNameVariantPairArray FAryOutputVariables;
  TSharedNameVariantPairArray FArySubstitutionVariables;
  HWND FRunCommandFrameWindowHandle = 0;
  int32_t FTimeOutSeconds = 0;
  std::string FResponseErrorMessage;
  bool FResponseErrorOccurred = false;
  bool FResponseTimeOutOccurred = false;
  bool FResponseJobSuccessfullyAborted = false;
  TCustomCommandJobKeyFields FCustomCommandJobKeyFields;

 private:
  std::string jobText(bool withSecrets);
  void readSubstitutionVariables(const std::string& value);

  TDynamicNameValuePairArray serialisation_;
  IPtr<IInterface> tagInterface_;
  IPtr<ITinySocketEasyInterface> returnToSender_;
  IPtr<IPipeMessageHeaderHelper> returnHeaderFields_;
  int32_t tag1_ = 0;
  int32_t tag2_ = 0;
  bool resultPending_ = false;
  bool summaryResults_ = false;
};

// --- field texts shared by the kinds ---
// An integer field: signed decimal digits only ("$10", "0x10" and blanks are refused with
// EConvertError "'<text>' is not a valid integer value").
int32_t jobTextToInteger(const std::string& text);
std::string windowHandleToJobText(HWND handle);
// Unsigned decimal digits; a negative or too large number raises ERangeError.
HWND jobTextToWindowHandle(const std::string& text);
// A password read from a job text: the mask stands for no password.
std::string unmaskedSecret(const std::string& text);

// --- exceptions of failed jobs ---

// A job that failed, with the context in which it was noticed. Made only from a failed job:
// an unassigned job or one that did not fail raises instead.
class ECustomCommandJob : public Exception {
 public:
  ECustomCommandJob(const IPtr<ICustomCommandJob>& job, const std::string& contextText);
  RTL_EXCEPTION_BODY(ECustomCommandJob, Exception)

  IPtr<ICustomCommandJob> Job;
  std::string ContextText;
};

class ECCJReturnToSenderUnassigned : public ECustomCommandJob {
 public:
  using ECustomCommandJob::ECustomCommandJob;
  RTL_EXCEPTION_BODY(ECCJReturnToSenderUnassigned, ECustomCommandJob)
};
