#pragma once
// What the transport needs of a custom command job: the job interface, its key fields, its
// statistics' completion test, the version-stamp error and the factory of job kinds. The job
// kinds themselves register their makers with the factory; the transport knows none of them.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/name_value_pairs.h"
#include "foundation/posted_objects.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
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

// When a job ran; owned by its job. A time of 0 means not set.
class TCustomCommandJobStatistics : public TObject {
 public:
  RTL_CLASS_NAME(TCustomCommandJobStatistics, TObject)

  TDateTime getStartTime() const { return startTime_; }
  void setStartTime(TDateTime value) { startTime_ = value; }
  TDateTime getEndTime() const { return endTime_; }
  void setEndTime(TDateTime value) { endTime_ = value; }
  bool isStarted() const { return startTime_ != 0; }
  // False while either time is 0; raises when the start lies after the end.
  bool getIsCompleted() const;

 private:
  TDateTime startTime_ = 0;
  TDateTime endTime_ = 0;
};

class ICustomCommandJob : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ICustomCommandJob, "{10CA7D0A-AF1A-44AC-834B-6BF54AEB3FBC}")
  virtual std::string getJobID() = 0;
  // The job's own object, not a copy.
  virtual TCustomCommandJobStatistics* getCustomCommandJobStatistics() = 0;
  virtual TCustomCommandJobKeyFields getCustomCommandJobKeyFields() = 0;
  virtual void setCustomCommandJobKeyFields(const TCustomCommandJobKeyFields& value) = 0;
  // The job text: its version-stamped package.
  virtual std::string getObjectAsString() = 0;
  virtual void setObjectFromString(const std::string& text) = 0;
  virtual std::string getVersionStamp() = 0;
  // "PYTHON_SCRIPT", "RUN_PROGRAM", "HTTP" or "GENERIC".
  virtual std::string getCustomCommandJobType() = 0;
  // Where the job's answer goes, and the header of the request it answers; either may be none.
  virtual IPtr<ITinySocketEasyInterface> getReturnToSender() = 0;
  virtual void setReturnToSender(const IPtr<ITinySocketEasyInterface>& value) = 0;
  virtual IPtr<IPipeMessageHeaderHelper> getReturnHeaderFields() = 0;
  virtual void setReturnHeaderFields(const IPtr<IPipeMessageHeaderHelper>& value) = 0;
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
// name must be the job's class name and its stamp the job's stamp; then every field goes to
// unserializeField in order.
void setCustomCommandJobFromString(
    ICustomCommandJob& job, const std::string& text,
    const std::function<void(const std::string& name, const std::string& value)>& unserializeField);

// --- the factory of job kinds ---

using TCustomCommandJobMaker = std::function<IPtr<ICustomCommandJob>()>;

// Binds a maker of empty jobs to one of the four job types (any other name raises); a later
// maker replaces an earlier one, an empty maker removes it. Any thread.
void registerCustomCommandJobKind(const std::string& jobType, TCustomCommandJobMaker maker);

// An empty job of the type named exactly by jobType. Any thread.
IPtr<ICustomCommandJob> createCustomCommandJobByType(const std::string& callerName,
                                                     const std::string& jobType);
