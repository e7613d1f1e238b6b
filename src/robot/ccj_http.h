/*
 * Keeps a request and its answer in one object: the constructor fills the URL, type, user name and
 * password, and the setters later store the response document and status code. The getters hand
 * out the real values; masking happens only when the report or a job text without secrets is made.
 * A job text is written by serializeFields and read back field by field through unserializeField,
 * so both must know the same field names.
 */
#pragma once
// The HTTP job: a request to the robot's web interface, which the server sends itself. Its
// password, and a password in its URL's "user:password@" part, never leave in a logged or
// remote job text, nor in its report. Threads: as any job.
#include <cstdint>
#include <string>

#include "robot/custom_command_job_base.h"
#include "robot/job_value_texts.h"

// Derives virtually, so that a class which also reaches ICustomCommandJob by another virtual path
// holds just one of it.
class ICustomCommandJob_http : public virtual ICustomCommandJob {
 public:
  RTL_INTERFACE(ICustomCommandJob_http, "{8F26DBFB-EBCB-4141-9C4A-A2E297458257}")
  virtual std::string getUrl() = 0;
  virtual void setUrl(const std::string& value) = 0;
  virtual TMyHttpRequestType getRequestType() = 0;
  virtual void setRequestType(TMyHttpRequestType value) = 0;
  virtual std::string getUserName() = 0;
  virtual void setUserName(const std::string& value) = 0;
  virtual std::string getPassword() = 0;
  virtual void setPassword(const std::string& value) = 0;
  virtual std::string getResponseDocument() = 0;
  virtual void setResponseDocument(const std::string& value) = 0;
  virtual int32_t getResponseStatusCode() = 0;
  virtual void setResponseStatusCode(int32_t value) = 0;
};

class TCustomCommandJob_http : public TCustomCommandJob, public virtual ICustomCommandJob_http {
 public:
  RTL_CLASS_NAME(TCustomCommandJob_http, TCustomCommandJob)
  // The time-out starts at 0.
  TCustomCommandJob_http(bool isMasterScriptJob, bool callsOtherKinetroveCommands,
                         const std::string& url, TMyHttpRequestType requestType,
                         const std::string& userName, const std::string& password);

  // Extends the base's stamp, so a change there shows here too: a base stamp of "2" would give
  // "2.1".
  std::string getVersionStamp() override { return TCustomCommandJob::getVersionStamp() + ".1"; }

  std::string getUrl() override { return FUrl; }
  void setUrl(const std::string& value) override { FUrl = value; }
  TMyHttpRequestType getRequestType() override { return FRequestType; }
  void setRequestType(TMyHttpRequestType value) override { FRequestType = value; }
  std::string getUserName() override { return FUserName; }
  void setUserName(const std::string& value) override { FUserName = value; }
  std::string getPassword() override { return FPassword; }
  void setPassword(const std::string& value) override { FPassword = value; }
  std::string getResponseDocument() override { return FResponseDocument; }
  void setResponseDocument(const std::string& value) override { FResponseDocument = value; }
  int32_t getResponseStatusCode() override { return FResponseStatusCode; }
  void setResponseStatusCode(int32_t value) override { FResponseStatusCode = value; }

 protected:
  ~TCustomCommandJob_http() override = default;
  std::string getKindReport() override;
  // Without secrets a non-empty password becomes the mask, while an empty one stays empty, so the
  // text still shows that none was set.
  void serializeFields(bool withSecrets) override;
  void unserializeField(const std::string& name, const std::string& value) override;

 private:
  std::string FUrl;
  // Has no default here; the constructor must set it.
  TMyHttpRequestType FRequestType;
  std::string FUserName;
  std::string FPassword;
  std::string FResponseDocument;
  // 0 is not an HTTP status, so it marks a job that has no answer stored yet.
  int32_t FResponseStatusCode = 0;
};
