#pragma once
// A runner of jobs on the server's own variables, the delegate of generic jobs. Called on the
// thread that runs the job; an implementation must not block.
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "transport/custom_command_job.h"

class IRunCustomCommandJobs : public virtual IInterface {
 public:
  RTL_INTERFACE(IRunCustomCommandJobs, "{DD9BFB48-3EE0-43DC-B6B2-B85666DD48F3}")
  virtual bool isReady() = 0;
  // jobController: whoever runs the job and waits for its outcome.
  virtual void runJob(const IPtr<ICustomCommandJob>& job,
                      const IPtr<IInterface>& jobController) = 0;
  virtual TObject* getObject() = 0;
};
