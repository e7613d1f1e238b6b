#pragma once
// The parser of the Skype client's error replies ("ERROR <n> <text>") and failure reasons
// ("CALL <id> FAILUREREASON <n>"). Asked for IErrorObject it gives a new error object of type
// "SKYPE_ERROR". One thread parses into it at a time; once handed out it is only read.
#include <cstdint>
#include <string>

#include "skype/skype_data.h"

class TSKD_SkypeError : public TSkypeData, public virtual ISKD_SkypeError {
 public:
  RTL_CLASS_NAME(TSKD_SkypeError, TSkypeData)
  // From the start of the text: an optional "<OBJECT> <id> " in front of FAILUREREASON (kept out
  // of the whole match), the keyword, the number and an optional description.
  static constexpr const char* PATTERN =
      R"((?:[A-Z_]+\s+\d+\s+(?=FAILUREREASON\s))?\K(ERROR|FAILUREREASON)\s+(\d+)(\s+(.+?)$|$))";
  TSKD_SkypeError() : TSkypeData("TSKD_SkypeError", PATTERN) {}

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;

  std::string getErrorDescription() override { return description_; }
  void setErrorDescription(const std::string& text) override { description_ = text; }
  int32_t getErrorNumber() override { return number_; }
  void setErrorNumber(int32_t number) override { number_ = number; }
  std::string getErrorText() override { return errorText_; }
  IPtr<IErrorObject> getErrorObject() override;
  bool isFailureReason() override { return keyword_ == "FAILUREREASON"; }

 protected:
  ~TSKD_SkypeError() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  std::string errorText_;
  std::string keyword_;
  int32_t number_ = 0;
  std::string description_;
};
