#pragma once
// The catch-all parser of any text (the echo of a command, or whatever no other parser took),
// the null parser of events that carry only a call record, and the parser of the Skype client's
// version reply with its version comparison. One thread parses into an object at a time; once
// handed out it is only read.
#include <cstdint>
#include <string>
#include <vector>

#include "skype/skype_data.h"
#include "skype/skype_parser_interfaces.h"

class TSKD_SimpleCommand : public TSkypeData, public virtual ISKD_SimpleCommand {
 public:
  RTL_CLASS_NAME(TSKD_SimpleCommand, TSkypeData)
  static constexpr const char* PATTERN = R"((.*?)$)";
  // The text holds the command until a reply is parsed; then the whole reply, trimmed.
  explicit TSKD_SimpleCommand(const std::string& command = "")
      : TSkypeData("TSKD_SimpleCommand", PATTERN), text_(command) {}

  std::string getText() override { return text_; }

 protected:
  ~TSKD_SimpleCommand() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  std::string text_;
};

// Parsing into it raises: it only fills the data slot of an event.
class TSKD_Null : public TSkypeData {
 public:
  RTL_CLASS_NAME(TSKD_Null, TSkypeData)
  TSKD_Null() : TSkypeData("TSKD_Null", "") {}

 protected:
  ~TSKD_Null() override = default;
  bool doParseNewData(const std::string& text) override;
};

class TSKD_SkypeVersion : public TSkypeData, public virtual ISKD_SkypeVersion {
 public:
  RTL_CLASS_NAME(TSKD_SkypeVersion, TSkypeData)
  static constexpr const char* PATTERN = R"(SKYPEVERSION\s+(.+?)$)";
  TSKD_SkypeVersion() : TSkypeData("TSKD_SkypeVersion", PATTERN) {}

  std::string getVersionText() override { return versionText_; }
  void setVersionText(const std::string& text) override;
  bool greaterThanStored(const std::string& testVersion) override;

  // The numbers between the "."s (empty items kept, each trimmed); raises for an empty text, an
  // item that is not a whole number, and a negative number.
  static std::vector<int32_t> parseVersion(const std::string& text);

 protected:
  ~TSKD_SkypeVersion() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  std::string versionText_;
  std::vector<int32_t> versionNumbers_;
};
