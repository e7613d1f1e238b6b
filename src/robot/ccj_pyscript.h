/*
 * Carries a Python module's name and source to the place where it runs, and the exception details
 * back. The constructor sets the script, the setters or unserializeField fill in the response, and
 * the getters read it. Two further fields say where notifications and output should go. Beside
 * these values the job owns the packaged script file, handed over through holdPackagedScriptFile,
 * which is on the class and not on the interface.
 */
#pragma once
// The Python script job, which the job server runs and answers with the job text filled with
// the script's outcome. Threads: as any job.
#include <cstdint>
#include <memory>
#include <string>

#include "robot/custom_command_job_base.h"
#include "robot/job_value_texts.h"
#include "robot/python_packaged_script_file.h"

// Derives virtually, so that a class which also reaches ICustomCommandJob by another virtual path
// holds just one of it. The response members describe a script's exception in several forms:
// names, a type as text, a category number, the message and the line.
class ICustomCommandJob_pyscript : public virtual ICustomCommandJob {
 public:
  RTL_INTERFACE(ICustomCommandJob_pyscript, "{56721014-D49F-49E4-884A-62AB1C14885B}")
  virtual std::string getModuleName() = 0;
  virtual void setModuleName(const std::string& value) = 0;
  virtual std::string getPythonScript() = 0;
  virtual void setPythonScript(const std::string& value) = 0;
  virtual HWND getNotificationWindowHandle() = 0;
  virtual void setNotificationWindowHandle(HWND value) = 0;
  // An opaque reference of an output memo; 0 when none.
  virtual int32_t getCustomMemoForPythonOutput() = 0;
  virtual void setCustomMemoForPythonOutput(int32_t value) = 0;
  virtual std::string getResponseExceptionClassName() = 0;
  virtual void setResponseExceptionClassName(const std::string& value) = 0;
  virtual std::string getResponseExceptionVariableName() = 0;
  virtual void setResponseExceptionVariableName(const std::string& value) = 0;
  virtual std::string getResponseExceptionType() = 0;
  virtual void setResponseExceptionType(const std::string& value) = 0;
  // PY_ERR_UNDEFINED_VARIABLE .. PY_ERR_UNKNOWN.
  virtual int32_t getResponseExceptionTypeExtended() = 0;
  virtual void setResponseExceptionTypeExtended(int32_t value) = 0;
  virtual std::string getResponsePythonExceptionString() = 0;
  virtual void setResponsePythonExceptionString(const std::string& value) = 0;
  virtual int32_t getResponsePythonExceptionLineNumber() = 0;
  virtual void setResponsePythonExceptionLineNumber(int32_t value) = 0;
  // The private file the job's builder wrote the packaged script to ("" when none); it is
  // removed when the job goes. Not part of the job text.
  virtual std::string getPackagedScriptFileName() = 0;
};

// Adds the script's fields to the shared job. Its accessors neither check nor convert a value, and
// they take no lock themselves.
class TCustomCommandJob_pyscript : public TCustomCommandJob,
                                   public virtual ICustomCommandJob_pyscript {
 public:
  RTL_CLASS_NAME(TCustomCommandJob_pyscript, TCustomCommandJob)
  TCustomCommandJob_pyscript(bool isMasterScriptJob, bool callsOtherKinetroveCommands,
                             const std::string& moduleName, const std::string& pythonScript);

  // Built on the base's stamp, so a change there shows here as well: a base stamp of "2" would
  // give "2.1".
  std::string getVersionStamp() override { return TCustomCommandJob::getVersionStamp() + ".1"; }

  std::string getModuleName() override { return FModuleName; }
  void setModuleName(const std::string& value) override { FModuleName = value; }
  std::string getPythonScript() override { return FPythonScript; }
  void setPythonScript(const std::string& value) override { FPythonScript = value; }
  HWND getNotificationWindowHandle() override { return FNotificationWindowHandle; }
  void setNotificationWindowHandle(HWND value) override { FNotificationWindowHandle = value; }
  int32_t getCustomMemoForPythonOutput() override { return FCustomMemoForPythonOutput; }
  void setCustomMemoForPythonOutput(int32_t value) override { FCustomMemoForPythonOutput = value; }
  std::string getResponseExceptionClassName() override { return FResponseExceptionClassName; }
  void setResponseExceptionClassName(const std::string& value) override {
    FResponseExceptionClassName = value;
  }
  std::string getResponseExceptionVariableName() override { return FResponseExceptionVariableName; }
  void setResponseExceptionVariableName(const std::string& value) override {
    FResponseExceptionVariableName = value;
  }
  std::string getResponseExceptionType() override { return FResponseExceptionType; }
  void setResponseExceptionType(const std::string& value) override {
    FResponseExceptionType = value;
  }
  int32_t getResponseExceptionTypeExtended() override { return FResponseExceptionTypeExtended; }
  void setResponseExceptionTypeExtended(int32_t value) override {
    FResponseExceptionTypeExtended = value;
  }
  std::string getResponsePythonExceptionString() override { return FResponsePythonExceptionString; }
  void setResponsePythonExceptionString(const std::string& value) override {
    FResponsePythonExceptionString = value;
  }
  int32_t getResponsePythonExceptionLineNumber() override {
    return FResponsePythonExceptionLineNumber;
  }
  void setResponsePythonExceptionLineNumber(int32_t value) override {
    FResponsePythonExceptionLineNumber = value;
  }
  // Gives an empty name when no file is held, so a caller can ask without knowing whether the
  // script was packaged. The name is of use only while the job lives, since the file goes with it.
  std::string getPackagedScriptFileName() override {
    return packagedScriptFile_ ? packagedScriptFile_->fileName() : std::string();
  }
  // The job keeps the file of its packaged script until it goes.
  void holdPackagedScriptFile(std::unique_ptr<TPythonPackagedScriptFile> file) {
    // Takes ownership: the caller's pointer is null afterwards. A file object held from an earlier
    // call is destroyed here, so a name read before a second call must not be used after it.
    packagedScriptFile_ = std::move(file);
  }

 protected:
  // Being protected, it keeps outside code from deleting the job directly or making one on the
  // stack. The default body is enough, because packagedScriptFile_ releases its file object by
  // itself.
  ~TCustomCommandJob_pyscript() override = default;
  std::string getKindReport() override;
  // A new field that should travel needs a putField here and a branch of the same name in
  // unserializeField; with only one of them its value is lost on the way.
  void serializeFields(bool withSecrets) override;
  void unserializeField(const std::string& name, const std::string& value) override;

 private:
  std::string FModuleName;
  std::string FPythonScript;
  // Just a value to the job, which does not own the window and never closes it; 0 means that none
  // was set.
  HWND FNotificationWindowHandle = 0;
  int32_t FCustomMemoForPythonOutput = 0;
  std::string FResponseExceptionClassName;
  std::string FResponseExceptionVariableName;
  std::string FResponseExceptionType;
  // Starts as unknown, so a job without a stored outcome does not claim a definite kind of error.
  int32_t FResponseExceptionTypeExtended = PY_ERR_UNKNOWN;
  std::string FResponsePythonExceptionString;
  // Stays 0 until an outcome is stored.
  int32_t FResponsePythonExceptionLineNumber = 0;
  // The sole owner of the file object, which ties its life to the job's.
  std::unique_ptr<TPythonPackagedScriptFile> packagedScriptFile_;
};
