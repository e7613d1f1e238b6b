#pragma once
// A runner of jobs on the server's own variables, the delegate of generic jobs, and the
// controller it hands each finished job to. Called on the thread that runs the job; an
// implementation must not block.
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "transport/custom_command_job.h"

// Whoever runs a job and waits for its outcome.
class ICustomCommandJobController : public virtual IInterface {
 public:
  RTL_INTERFACE(ICustomCommandJobController, "{E1499750-6E77-4080-958B-373F5C411E29}")
  // The job has run to its end; its output variables hold its results.
  virtual void customCommandJobCompleted(const IPtr<ICustomCommandJob>& job) = 0;
};

class IRunCustomCommandJobs : public virtual IInterface {
 public:
  RTL_INTERFACE(IRunCustomCommandJobs, "{DD9BFB48-3EE0-43DC-B6B2-B85666DD48F3}")
  virtual bool isReady() = 0;
  // Runs the job and hands it to the controller when it has run; an error raised on the way
  // propagates and the controller is not told.
  virtual void runJob(const IPtr<ICustomCommandJob>& job,
                      const IPtr<ICustomCommandJobController>& jobController) = 0;
  virtual TObject* getObject() = 0;
};
