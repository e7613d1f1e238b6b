/*
 * Holds the file name of a program to run and what came of the run: standard output, error output
 * and exit code. The constructor sets the file name, the response setters or unserializeField
 * store the result, and getKindReport and serializeFields read it all back out.
 */
#pragma once
// The program job, which the job server runs and answers with the program's captured output and
// exit code. Threads: as any job.
#include <cstdint>
#include <string>

#include "robot/custom_command_job_base.h"

class ICustomCommandJob_runpgm : public virtual ICustomCommandJob {
 public:
  RTL_INTERFACE(ICustomCommandJob_runpgm, "{5B3B92A4-A013-4419-A212-EB8F8CF0587B}")
  virtual std::string getApplicationFileName() = 0;
  virtual void setApplicationFileName(const std::string& value) = 0;
  virtual std::string getResponseOutputCaptured() = 0;
  virtual void setResponseOutputCaptured(const std::string& value) = 0;
  virtual std::string getResponseErrorOutputCaptured() = 0;
  virtual void setResponseErrorOutputCaptured(const std::string& value) = 0;
  virtual int32_t getResponseExitCode() = 0;
  virtual void setResponseExitCode(int32_t value) = 0;
};

// Keeps the two outputs apart, so a reader can tell error text from normal output. The accessors
// store and return values unchanged.
class TCustomCommandJob_runpgm : public TCustomCommandJob, public virtual ICustomCommandJob_runpgm {
 public:
  RTL_CLASS_NAME(TCustomCommandJob_runpgm, TCustomCommandJob)
  TCustomCommandJob_runpgm(bool isMasterScriptJob, bool callsOtherKinetroveCommands,
                           const std::string& applicationFileName);

  // Follows the base's stamp: if that were "2", this would be "2.1".
  std::string getVersionStamp() override { return TCustomCommandJob::getVersionStamp() + ".1"; }

  std::string getApplicationFileName() override { return FApplicationFileName; }
  void setApplicationFileName(const std::string& value) override { FApplicationFileName = value; }
  std::string getResponseOutputCaptured() override { return FResponseOutputCaptured; }
  void setResponseOutputCaptured(const std::string& value) override {
    FResponseOutputCaptured = value;
  }
  std::string getResponseErrorOutputCaptured() override { return FResponseErrorOutputCaptured; }
  void setResponseErrorOutputCaptured(const std::string& value) override {
    FResponseErrorOutputCaptured = value;
  }
  int32_t getResponseExitCode() override { return FResponseExitCode; }
  void setResponseExitCode(int32_t value) override { FResponseExitCode = value; }

 protected:
  // Protected, so outside code cannot delete the job directly or place one on the stack.
  ~TCustomCommandJob_runpgm() override = default;
  std::string getKindReport() override;
  void serializeFields(bool withSecrets) override;
  // Must accept each name that serializeFields writes, or that value would reach the base as a
  // foreign field.
  void unserializeField(const std::string& name, const std::string& value) override;

 private:
  std::string FApplicationFileName;
  std::string FResponseOutputCaptured;
  std::string FResponseErrorOutputCaptured;
  // Programs commonly return 0 for success, so 0 alone does not show that the program has run.
  int32_t FResponseExitCode = 0;
};
