#pragma once
// The parsers of chat texts: a chat message's property value, chat message search results, the
// chat friendly-name notification, the reply to creating a chat and the received-or-sent
// status of a chat message. One thread parses into an object at a time; once handed out it is
// only read.
#include <string>

#include "skype/skype_parser_interfaces.h"
#include "skype/skype_user_parsers.h"

class TSKD_ChatMessagePropertyValue : public TSKD_SkypePropertyValue,
                                      public virtual ISKD_ChatMessagePropertyValue {
 public:
  RTL_CLASS_NAME(TSKD_ChatMessagePropertyValue, TSKD_SkypePropertyValue)
  // The Skype client writes "CHATMESSAGE <id> ..." (older clients "MESSAGE <id> ...").
  static constexpr const char* PATTERN = R"((?:CHAT)?MESSAGE\s+(\d+?)\s+(.+?)(\s+(.*?)$|$))";
  TSKD_ChatMessagePropertyValue()
      : TSKD_SkypePropertyValue("TSKD_ChatMessagePropertyValue", PATTERN) {}

  std::string getPropertyName() override { return propertyName_; }
  Variant getPropertyValue() override { return propertyValue_; }
  std::string getMessageID() override { return messageID_; }

 protected:
  ~TSKD_ChatMessagePropertyValue() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  std::string messageID_;
};

class TSKD_ChatMsgsSearchResultsByAuthor : public TSkypeData,
                                           public virtual ISKD_ChatMsgsSearchResultsByAuthor {
 public:
  RTL_CLASS_NAME(TSKD_ChatMsgsSearchResultsByAuthor, TSkypeData)
  // The reply to "SEARCH CHATMESSAGES <author>" is "CHATMESSAGES <id>, <id> ...".
  static constexpr const char* PATTERN = R"((?:CHAT)?MESSAGES\s+(.*?)$)";
  TSKD_ChatMsgsSearchResultsByAuthor()
      : TSkypeData("TSKD_ChatMsgsSearchResultsByAuthor", PATTERN) {}

  int32_t getChatIDCount() override { return int32_t(chatIDs_.size()); }
  std::string getChatIDByNdx(int32_t index) override;
  TDynamicStringArray getChatIDs() override { return chatIDs_; }

 protected:
  ~TSKD_ChatMsgsSearchResultsByAuthor() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TDynamicStringArray chatIDs_;
};

class TSKD_ChatMessageNotify : public TSkypeData, public virtual ISKD_ChatMessageNotify {
 public:
  RTL_CLASS_NAME(TSKD_ChatMessageNotify, TSkypeData)
  // The chat name "#<creator>/$<partner>;<id>" is one word.
  static constexpr const char* PATTERN =
      R"(CHAT\s#(\S*?)/\$(\S*?);(\S*?)\sFRIENDLYNAME\s(.*)\s\|\s(.*)$)";
  TSKD_ChatMessageNotify() : TSkypeData("TSKD_ChatMessageNotify", PATTERN) {}

  TSKDRec_ChatMessageNotify getChatMessageNotify() override { return record_; }
  void setChatMessageNotify(const TSKDRec_ChatMessageNotify& record) override { record_ = record; }

 protected:
  ~TSKD_ChatMessageNotify() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TSKDRec_ChatMessageNotify record_;
};

class TSKD_ChatData : public TSkypeData, public virtual ISKD_ChatData {
 public:
  RTL_CLASS_NAME(TSKD_ChatData, TSkypeData)
  static constexpr const char* PATTERN = R"(CHAT (\S+?) STATUS (.+?)$)";
  TSKD_ChatData() : TSkypeData("TSKD_ChatData", PATTERN) {}

  TSKDRec_ChatData getChatData() override { return record_; }

 protected:
  ~TSKD_ChatData() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TSKDRec_ChatData record_;
};

class TSKD_ChatMsgIDReceivedNotify : public TSkypeData,
                                     public virtual ISKD_ChatMsgIDReceivedNotify {
 public:
  RTL_CLASS_NAME(TSKD_ChatMsgIDReceivedNotify, TSkypeData)
  static constexpr const char* PATTERN = R"((CHAT)*MESSAGE\s(\S*?)\sSTATUS\s(RECEIVED|SENT))";
  TSKD_ChatMsgIDReceivedNotify() : TSkypeData("TSKD_ChatMsgIDReceivedNotify", PATTERN) {}

  std::string getChatMessageID() override { return chatMessageID_; }
  void setChatMessageID(const std::string& id) override { chatMessageID_ = id; }

 protected:
  ~TSKD_ChatMsgIDReceivedNotify() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  std::string chatMessageID_;
};
