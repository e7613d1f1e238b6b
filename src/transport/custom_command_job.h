#pragma once
// The custom command job as every layer from the transport up sees it: its interface, its key
// fields, the version-stamp error, the reading of a job text and the factory of job kinds. The
// kinds themselves live above the transport and register their makers with the factory at
// start-up; the transport knows none of them.
//
// A job is not locked: one holder works on it at a time; it travels between threads only by
// posting its interface. The factory and its registry may be used from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/name_value_pairs.h"
#include "plat/types.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "transport/custom_command_job_statistics.h"
#include "transport/pipe_message_header.h"
#include "transport/tiny_socket_interfaces.h"

// A job's identity; copied by value and carried in pipe-message headers.
struct TCustomCommandJobKeyFields {
  uint32_t threadIdWhoCreatedMe = 0;
  std::string authorDisplayAsName;
  std::string robotName;
  std::string scriptName;
  std::string commandName;
  std::string commandBlockName;
};

// One of a job's name/variant arrays. Holders share it: a change to an element is seen by every
// holder. An empty array counts as unassigned.
using TSharedNameVariantPairArray = std::shared_ptr<TDynamicNameVariantPairArray>;

// What a job text stands in place of a secret.
inline constexpr const char* CCJ_SECRET_MASK = "********";

// The operations in slot order. Those the transport itself calls are abstract; the others have
// bodies that raise EAbstractError, so that a job made for the transport alone need not carry
// them. Every job kind overrides all of them.
class ICustomCommandJob : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ICustomCommandJob, "{10CA7D0A-AF1A-44AC-834B-6BF54AEB3FBC}")
  virtual int32_t getRepeatCount();
  virtual void setRepeatCount(int32_t value);
  // A repeat count of -1: repeat until a newer command replaces the job.
  virtual bool isRepeatForever();
  virtual bool getIsMasterScriptJob();
  virtual void setIsMasterScriptJob(bool value);
  // The arrays themselves, never copies; a setter given no array stores a new empty one.
  virtual TSharedNameVariantPairArray getInputParameters();
  virtual void setInputParameters(const TSharedNameVariantPairArray& value);
  virtual TSharedNameVariantPairArray getOutputVariables();
  virtual void setOutputVariables(const TSharedNameVariantPairArray& value);
  virtual TSharedNameVariantPairArray getSubstitutionVariables();
  virtual void setSubstitutionVariables(const TSharedNameVariantPairArray& value);
  virtual HWND getRunCommandFrameWindowHandle();
  virtual void setRunCommandFrameWindowHandle(HWND value);
  virtual int32_t getTimeOutSeconds();
  virtual void setTimeOutSeconds(int32_t value);
  virtual std::string getJobID() = 0;
  virtual void setJobID(const std::string& value);
  virtual bool getCallsOtherKinetroveCommands();
  // The job's own object, not a copy.
  virtual TCustomCommandJobStatistics* getCustomCommandJobStatistics() = 0;
  virtual std::string getResponseErrorMessage();
  virtual void setResponseErrorMessage(const std::string& value);
  virtual bool getResponseErrorOccurred();
  virtual void setResponseErrorOccurred(bool value);
  virtual bool getResponseTimeOutOccurred();
  virtual void setResponseTimeOutOccurred(bool value);
  virtual bool getResponseJobSuccessfullyAborted();
  virtual void setResponseJobSuccessfullyAborted(bool value);
  virtual TCustomCommandJobKeyFields getCustomCommandJobKeyFields() = 0;
  virtual void setCustomCommandJobKeyFields(const TCustomCommandJobKeyFields& value) = 0;
  // Text report; shows no secret.
  virtual std::string getReport();
  // The job text as it may be logged or sent to a remote requester: the password, a password
  // in a URL's "user:password@" part and the value of every pair that carries the secret flag
  // are written as CCJ_SECRET_MASK.
  virtual std::string getObjectAsString() = 0;
  // Reads a job text; a password or substitution variable that holds the mask comes back empty.
  virtual void setObjectFromString(const std::string& text) = 0;
  virtual std::string getVersionStamp() = 0;
  // "PYTHON_SCRIPT", "RUN_PROGRAM", "HTTP" or "GENERIC".
  virtual std::string getCustomCommandJobType() = 0;
  // The request ID to answer, or empty.
  virtual std::string getReturnToSenderRequestID();
  virtual IPtr<IInterface> getTagInterface();
  virtual void setTagInterface(const IPtr<IInterface>& value);
  // Where the job's answer goes, and the header of the request it answers; either may be none.
  virtual IPtr<ITinySocketEasyInterface> getReturnToSender() = 0;
  virtual void setReturnToSender(const IPtr<ITinySocketEasyInterface>& value) = 0;
  virtual IPtr<IPipeMessageHeaderHelper> getReturnHeaderFields() = 0;
  virtual void setReturnHeaderFields(const IPtr<IPipeMessageHeaderHelper>& value) = 0;
  // New records holding copies of the pairs.
  virtual IPtr<IAssociativeArray> getInputParametersAsAssocArray();
  virtual IPtr<IAssociativeArray> getOutputVariablesAsAssocArray();
  virtual int32_t getTag1();
  virtual void setTag1(int32_t value);
  virtual int32_t getTag2();
  virtual void setTag2(int32_t value);
  virtual bool getResultPending();
  virtual void setResultPending(bool value);
  virtual void reportErrorToCCJSubmitter(const IPtr<IErrorObject>& errorObject,
                                         bool closeConnection, bool raiseWhenNoReturnToSender);
  virtual bool getSummaryResults();
  virtual void setSummaryResults(bool value);

  // --- secrets ---
  // The whole job text, secrets included: only for the program's own runner or the local job
  // server, never for a log or a remote requester.
  virtual std::string getObjectAsStringWithSecrets();
  // Sets the secret flag of the substitution variables of that name (any case); the flag is
  // the one mark masked texts honour. It does not travel in the job text: a masked value, or
  // a device configuration field that holds a secret, is flagged again when a text is read.
  // The data store flags the variables it fills from secrets.
  virtual void markSecretSubstitutionVariable(const std::string& name);
  virtual bool isSecretSubstitutionVariable(const std::string& name);
};

class ECCJVersionStampException : public Exception {
 public:
  ECCJVersionStampException(std::string jobType, std::string expectedVersion,
                            std::string foundVersion);
  RTL_EXCEPTION_BODY(ECCJVersionStampException, Exception)

  std::string JobType;
  std::string FoundVersion;
  std::string ExpectedVersion;
};

// The job type of a job class, by the class's designed name.
std::string customCommandJobTypeOfClass(const std::string& className);

// The shared reading of a job text, for the kinds' setObjectFromString: the package's class
// name must be the job's class name and its stamp the job's stamp, and it must hold fields;
// then every field goes to unserializeField in order.
void setCustomCommandJobFromString(
    ICustomCommandJob& job, const std::string& text,
    const std::function<void(const std::string& name, const std::string& value)>& unserializeField);

// --- the factory of job kinds ---

using TCustomCommandJobMaker = std::function<IPtr<ICustomCommandJob>()>;

// Binds a maker of empty jobs to one of the four job types (any other name raises); a later
// maker replaces an earlier one, an empty maker removes it. Any thread.
void registerCustomCommandJobKind(const std::string& jobType, TCustomCommandJobMaker maker);

// One job type with the maker of its empty jobs; a program's main registers the kinds it reads.
struct TCustomCommandJobKind {
  std::string jobType;
  TCustomCommandJobMaker maker;
};
// Registers each kind in order (registerCustomCommandJobKind). Any thread.
void registerCustomCommandJobKinds(const std::vector<TCustomCommandJobKind>& kinds);

// An empty job of the type named exactly by jobType. Any thread.
IPtr<ICustomCommandJob> createCustomCommandJobByType(const std::string& callerName,
                                                     const std::string& jobType);
