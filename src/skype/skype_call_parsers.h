#pragma once
// The parsers of call notifications and replies: a call's status, its video send status, any
// other call property, and the list of active calls. One thread parses into an object at a
// time; once handed out it is only read.
#include <cstdint>
#include <string>

#include "skype/skype_data.h"
#include "skype/skype_parser_interfaces.h"

class TSKD_CallStatus : public TSkypeData,
                        public virtual ISKD_CallPropertyData,
                        public virtual ISKD_CallStatus {
 public:
  RTL_CLASS_NAME(TSKD_CallStatus, TSkypeData)
  static constexpr const char* PATTERN = R"(CALL (\d+) STATUS (.+?)$)";
  TSKD_CallStatus() : TSkypeData("TSKD_CallStatus", PATTERN) {}

  TSKDRec_CallStatus getCallStatus() override { return record_; }
  // The call ID, "STATUS" and the status.
  TSKDRec_CallPropertyData getCallPropertyData() override;

 protected:
  ~TSKD_CallStatus() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TSKDRec_CallStatus record_;
};

class TSKD_CallVideoStatus : public TSkypeData, public virtual ISKD_CallVideoStatus {
 public:
  RTL_CLASS_NAME(TSKD_CallVideoStatus, TSkypeData)
  static constexpr const char* PATTERN = R"(CALL (\d+) VIDEO_SEND_STATUS (.+?)$)";
  TSKD_CallVideoStatus() : TSkypeData("TSKD_CallVideoStatus", PATTERN) {}

  TSKDRec_CallVideoStatus getCallVideoStatus() override { return record_; }

 protected:
  ~TSKD_CallVideoStatus() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TSKDRec_CallVideoStatus record_;
};

class TSKD_CallPropertyData : public TSkypeData, public virtual ISKD_CallPropertyData {
 public:
  RTL_CLASS_NAME(TSKD_CallPropertyData, TSkypeData)
  static constexpr const char* PATTERN = R"(CALL (\d+?) (.+?) (.+?)$)";
  TSKD_CallPropertyData() : TSkypeData("TSKD_CallPropertyData", PATTERN) {}

  TSKDRec_CallPropertyData getCallPropertyData() override { return record_; }

 protected:
  ~TSKD_CallPropertyData() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TSKDRec_CallPropertyData record_;
};

class TSKD_ActiveCallsListUpdate : public TSkypeData, public virtual ISKD_ActiveCallsListUpdate {
 public:
  RTL_CLASS_NAME(TSKD_ActiveCallsListUpdate, TSkypeData)
  // The reply to "SEARCH ACTIVECALLS" comes as "CALLS ..." or as "ACTIVECALLS ...".
  static constexpr const char* PATTERN = R"((?:ACTIVE)?CALLS($|\s.*?$))";
  TSKD_ActiveCallsListUpdate() : TSkypeData("TSKD_ActiveCallsListUpdate", PATTERN) {}

  TDynamicIntegerArray getCallIDs() override { return callIDs_; }
  int32_t getCallCount() override { return int32_t(callIDs_.size()); }

 protected:
  ~TSKD_ActiveCallsListUpdate() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TDynamicIntegerArray callIDs_;
};
