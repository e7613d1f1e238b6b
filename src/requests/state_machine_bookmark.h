#pragma once
// IStateMachineBookmark: the payload of message 1211 (execute the active step). The machine
// makes one when it triggers a step execution, naming its current request ID, itself and its
// active step; the run's request step checks it against its own before it executes. A posted
// object; the machine makes it on the GUI thread and the step reads it there.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/associative_array.h"
#include "rtl/datetime.h"
#include "rtl/interfaces.h"

class IStateMachineBookmark : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IStateMachineBookmark, "{D1D50032-5439-4085-89E0-6BB412B33190}")
  // ACTIVE_REQUEST_ID: the request ID of the machine's request step when it was made.
  virtual std::string getActiveRequestID() = 0;
  virtual void setActiveRequestID(const std::string& requestID) = 0;
  virtual std::string getStateMachineName() = 0;
  virtual void setStateMachineName(const std::string& name) = 0;
  virtual std::string getActiveStepName() = 0;
  virtual void setActiveStepName(const std::string& name) = 0;
  virtual std::string getActiveStepDescription() = 0;
  virtual void setActiveStepDescription(const std::string& description) = 0;
  // The bookmark's details, for logs.
  virtual std::string toString() = 0;
};

class TVSI_StateMachine;

// The machine's bookmark: an associative array of the four variables ACTIVE_REQUEST_ID,
// STATE_MACHINE_NAME, ACTIVE_STEP_NAME and ACTIVE_STEP_DESCRIPTION, stamped with its creation
// time. GUI thread; posted to one receiver at a time.
class TStateMachineBookmark : public TAssociativeArray, public virtual IStateMachineBookmark {
 public:
  RTL_CLASS_NAME(TStateMachineBookmark, TAssociativeArray)
  // From the machine as it is now: refused without machine, without a current request step or
  // without an active step.
  explicit TStateMachineBookmark(TVSI_StateMachine* machine);
  TStateMachineBookmark(const std::string& requestID, const std::string& machineName,
                        const std::string& stepName, const std::string& stepDescription);

  std::string getActiveRequestID() override;
  void setActiveRequestID(const std::string& requestID) override;
  std::string getStateMachineName() override;
  void setStateMachineName(const std::string& name) override;
  std::string getActiveStepName() override;
  void setActiveStepName(const std::string& name) override;
  std::string getActiveStepDescription() override;
  void setActiveStepDescription(const std::string& description) override;
  // "State Machine Bookmark details: Created: <time>" and one line per variable, CR LF apart.
  std::string toString() override;
  // Same machine name, request ID and active step name.
  bool sameAs(const IPtr<IStateMachineBookmark>& other);

 protected:
  ~TStateMachineBookmark() override = default;

 private:
  std::string text(const char* name);
  TDateTime created_;
};
