#pragma once
// The generic job: an operation on the server's internal variables, answered by its run-job
// delegate. Its own two fields stay with the object: the job text holds only the shared fields.
// Threads: as any job.
#include <string>

#include "robot/custom_command_job_base.h"
#include "robot/run_custom_command_jobs.h"

class ICustomCommandJob_generic : public virtual ICustomCommandJob {
 public:
  RTL_INTERFACE(ICustomCommandJob_generic, "{777CB7DF-83C3-46EF-89BE-24A8872004B0}")
  // The TYPE of the generic command definition.
  virtual std::string getGenericCommandType() = 0;
  virtual void setGenericCommandType(const std::string& value) = 0;
  virtual IPtr<IRunCustomCommandJobs> getRunJobDelegate() = 0;
  virtual void setRunJobDelegate(const IPtr<IRunCustomCommandJobs>& value) = 0;
};

class TCustomCommandJob_generic : public TCustomCommandJob,
                                  public virtual ICustomCommandJob_generic {
 public:
  RTL_CLASS_NAME(TCustomCommandJob_generic, TCustomCommandJob)
  TCustomCommandJob_generic(const std::string& genericCommandType,
                            const IPtr<IRunCustomCommandJobs>& runJobDelegate,
                            bool isMasterScriptJob, bool callsOtherKinetroveCommands);

  std::string getGenericCommandType() override { return genericCommandType_; }
  void setGenericCommandType(const std::string& value) override { genericCommandType_ = value; }
  IPtr<IRunCustomCommandJobs> getRunJobDelegate() override { return runJobDelegate_; }
  void setRunJobDelegate(const IPtr<IRunCustomCommandJobs>& value) override {
    runJobDelegate_ = value;
  }

 protected:
  ~TCustomCommandJob_generic() override = default;
  std::string getKindReport() override;

 private:
  std::string genericCommandType_;
  IPtr<IRunCustomCommandJobs> runJobDelegate_;
};
