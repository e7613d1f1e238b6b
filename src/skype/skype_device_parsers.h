#pragma once
// The parsers of the replies that name the Skype client's sound and video devices. One thread
// parses into an object at a time; once handed out it is only read.
#include <string>

#include "skype/skype_data.h"
#include "skype/skype_parser_interfaces.h"

// One device reply: the device name is sub-match 1. The client answers the default device (an
// empty name) with the word alone, no blank after it. `Intf` is the parser's interface.
template <class Intf>
class TSKD_DeviceReply : public TSkypeData, public virtual Intf {
 public:
  std::string getDeviceName() override { return deviceName_; }

 protected:
  using TSkypeData::TSkypeData;
  ~TSKD_DeviceReply() override = default;
  bool doParseNewData(const std::string&) override {
    deviceName_ = trimmedSubMatch(1);
    return true;
  }

 private:
  std::string deviceName_;
};

class TSKD_AudioIn : public TSKD_DeviceReply<ISKD_AudioIn> {
 public:
  RTL_CLASS_NAME(TSKD_AudioIn, TSkypeData)
  static constexpr const char* PATTERN = R"(AUDIO_IN(?:\s(.*?))?$)";
  TSKD_AudioIn() : TSKD_DeviceReply("TSKD_AudioIn", PATTERN) {}

 protected:
  ~TSKD_AudioIn() override = default;
};

class TSKD_AudioOut : public TSKD_DeviceReply<ISKD_AudioOut> {
 public:
  RTL_CLASS_NAME(TSKD_AudioOut, TSkypeData)
  static constexpr const char* PATTERN = R"(AUDIO_OUT(?:\s(.*?))?$)";
  TSKD_AudioOut() : TSKD_DeviceReply("TSKD_AudioOut", PATTERN) {}

 protected:
  ~TSKD_AudioOut() override = default;
};

class TSKD_VideoIn : public TSKD_DeviceReply<ISKD_VideoIn> {
 public:
  RTL_CLASS_NAME(TSKD_VideoIn, TSkypeData)
  static constexpr const char* PATTERN = R"(VIDEO_IN(?:\s(.*?))?$)";
  TSKD_VideoIn() : TSKD_DeviceReply("TSKD_VideoIn", PATTERN) {}

 protected:
  ~TSKD_VideoIn() override = default;
};

// The same pattern as TSKD_VideoIn, which comes first in the classlet gauntlet: it never wins.
class TSKD_VideoInChanged : public TSKD_DeviceReply<ISKD_VideoInChanged> {
 public:
  RTL_CLASS_NAME(TSKD_VideoInChanged, TSkypeData)
  static constexpr const char* PATTERN = TSKD_VideoIn::PATTERN;
  TSKD_VideoInChanged() : TSKD_DeviceReply("TSKD_VideoInChanged", PATTERN) {}

 protected:
  ~TSKD_VideoInChanged() override = default;
};
