#pragma once
// IStateMachineBookmark: the payload of message 1211 (execute the active step). The machine
// makes one when it triggers a step execution, naming its current request ID, itself and its
// active step; the run's request step checks it against its own before it executes. A posted
// object; the machine makes it on the GUI thread and the step reads it there.
#include <string>

#include "foundation/posted_objects.h"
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
