#pragma once
// The posted objects through which the Skype link tells windows what happened: the Skype event
// (one parsed text and a copy of the call record), the two ready-call events, the comm
// manager's status messages, the attach status, the result of a command sent, and the chat
// message body that a state machine assembles. Created on one thread, posted, then only read;
// the last holder frees them.
#include <cstdint>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "skype/skype_data.h"
#include "skype/skype_vocabulary.h"

class ISkypeIncomingCallIsReady : public virtual ISkypeEvent {
 public:
  RTL_INTERFACE(ISkypeIncomingCallIsReady, "{7A6F0390-928D-4538-8101-BA48DA67ABDD}")
};

class ISkypeCallEnvironmentIsReady : public virtual ISkypeEvent {
 public:
  RTL_INTERFACE(ISkypeCallEnvironmentIsReady, "{5C53E8DC-66C5-4F50-8A3B-43CEBE919550}")
};

class ISkypeCommManagerMessage : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISkypeCommManagerMessage, "{30C77255-72BD-44E5-B7EF-75D3E64F91F4}")
  virtual std::string getMessageText() = 0;
  virtual bool getMessageFlag() = 0;
  // Where the line belongs: 0 normal, 1 diagnostic, 2 error.
  virtual int32_t getMessageKind() = 0;
};

class ISkypeAPIAttachMessage : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISkypeAPIAttachMessage, "{94FB2D6E-76E2-4FB0-8EF8-CC036D6BC2A2}")
  virtual int32_t getAttachStatus() = 0;
  virtual void setAttachStatus(int32_t status) = 0;
};

class ISkypeAPISendCommandResult : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISkypeAPISendCommandResult, "{563B0AF4-20CF-4F3A-8054-9BAEACE9A567}")
  virtual std::string getResultText() = 0;
  virtual void setResultText(const std::string& text) = 0;
  virtual bool getSucceeded() = 0;
  virtual void setSucceeded(bool succeeded) = 0;
};

// One chat message as a state machine gathers it from its properties.
struct TSKDRec_ChatMessageBody {
  int32_t timestamp = 0;
  std::string chatMessageID;
  std::string chatName;
  std::string fromHandle;
  std::string fromDisplayName;
  std::string messageType;
  std::string body;
  TChatMessageStatus status = cmsNone;
};

class ISKD_ChatMessageBody : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_ChatMessageBody, "{D4B16126-141E-4801-A768-27248AE36CC9}")
  virtual TSKDRec_ChatMessageBody getChatMessageBody() = 0;
  virtual void setChatMessageBody(const TSKDRec_ChatMessageBody& record) = 0;
};

class TSkypeEvent : public TPostMessageUserData, public virtual ISkypeEvent {
 public:
  RTL_CLASS_NAME(TSkypeEvent, TPostMessageUserData)
  // Keeps the data and a copy of the call record; unassigned data raises.
  TSkypeEvent(const IPtr<ISkypeData>& skypeData, const TSkypeCall& skypeCall);

  IPtr<ISkypeData> getSkypeData() override { return skypeData_; }
  TSkypeCall getSkypeCall() override { return skypeCall_; }
  // "skypeData(<data description>), skypeCall(<call record text>)".
  std::string getDescription() override;

 protected:
  ~TSkypeEvent() override = default;

 private:
  IPtr<ISkypeData> skypeData_;
  TSkypeCall skypeCall_;
};

// The events that carry only a call record (their data is a new TSKD_Null).
class TSkypeIncomingCallIsReady : public TSkypeEvent, public virtual ISkypeIncomingCallIsReady {
 public:
  RTL_CLASS_NAME(TSkypeIncomingCallIsReady, TSkypeEvent)
  explicit TSkypeIncomingCallIsReady(const TSkypeCall& skypeCall);

 protected:
  ~TSkypeIncomingCallIsReady() override = default;
};

class TSkypeCallEnvironmentIsReady : public TSkypeEvent,
                                     public virtual ISkypeCallEnvironmentIsReady {
 public:
  RTL_CLASS_NAME(TSkypeCallEnvironmentIsReady, TSkypeEvent)
  explicit TSkypeCallEnvironmentIsReady(const TSkypeCall& skypeCall);

 protected:
  ~TSkypeCallEnvironmentIsReady() override = default;
};

class TSkypeSkypeCommManagerMessage : public TPostMessageUserData,
                                      public virtual ISkypeCommManagerMessage {
 public:
  RTL_CLASS_NAME(TSkypeSkypeCommManagerMessage, TPostMessageUserData)
  // The kind defaults to diagnostic for a set flag, normal otherwise.
  TSkypeSkypeCommManagerMessage(const std::string& text, bool flag)
      : TSkypeSkypeCommManagerMessage(text, flag, flag ? 1 : 0) {}
  TSkypeSkypeCommManagerMessage(const std::string& text, bool flag, int32_t kind)
      : TPostMessageUserData("TSkypeSkypeCommManagerMessage"),
        text_(text),
        flag_(flag),
        kind_(kind) {}

  std::string getMessageText() override { return text_; }
  bool getMessageFlag() override { return flag_; }
  int32_t getMessageKind() override { return kind_; }

 protected:
  ~TSkypeSkypeCommManagerMessage() override = default;

 private:
  std::string text_;
  bool flag_;
  int32_t kind_;
};

class TSkypeAPIAttachMessage : public TSkypeData, public virtual ISkypeAPIAttachMessage {
 public:
  RTL_CLASS_NAME(TSkypeAPIAttachMessage, TSkypeData)
  explicit TSkypeAPIAttachMessage(int32_t attachStatus)
      : TSkypeData("TSkypeAPIAttachMessage", "TSkypeAPIAttachMessage"),
        attachStatus_(attachStatus) {}

  int32_t getAttachStatus() override { return attachStatus_; }
  void setAttachStatus(int32_t status) override { attachStatus_ = status; }

 protected:
  ~TSkypeAPIAttachMessage() override = default;
  bool doParseNewData(const std::string&) override { return true; }

 private:
  int32_t attachStatus_;
};

class TSkypeAPISendCommandResult : public TSkypeData, public virtual ISkypeAPISendCommandResult {
 public:
  RTL_CLASS_NAME(TSkypeAPISendCommandResult, TSkypeData)
  // An empty result text raises.
  TSkypeAPISendCommandResult(const std::string& resultText, bool succeeded);

  std::string getResultText() override { return resultText_; }
  void setResultText(const std::string& text) override { resultText_ = text; }
  bool getSucceeded() override { return succeeded_; }
  void setSucceeded(bool succeeded) override { succeeded_ = succeeded; }

 protected:
  ~TSkypeAPISendCommandResult() override = default;
  bool doParseNewData(const std::string&) override { return true; }

 private:
  std::string resultText_;
  bool succeeded_;
};

class TSKD_ChatMessageBody : public TSkypeData, public virtual ISKD_ChatMessageBody {
 public:
  RTL_CLASS_NAME(TSKD_ChatMessageBody, TSkypeData)
  explicit TSKD_ChatMessageBody(const TSKDRec_ChatMessageBody& record)
      : TSkypeData("TSKD_ChatMessageBody", "(no regular expression required)"), record_(record) {}

  TSKDRec_ChatMessageBody getChatMessageBody() override { return record_; }
  void setChatMessageBody(const TSKDRec_ChatMessageBody& record) override { record_ = record; }

 protected:
  ~TSKD_ChatMessageBody() override = default;
  // Raises: the object is never parsed from a text.
  bool doParseNewData(const std::string& text) override;

 private:
  TSKDRec_ChatMessageBody record_;
};
