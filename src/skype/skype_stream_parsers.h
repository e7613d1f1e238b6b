#pragma once
// The parsers of application-to-application texts: the streams list, data waiting on streams,
// data read from a stream, a received datagram, and the replies to creating and deleting an
// application. Application names and partner handles are single words, so a text carried in a
// stream or datagram is only ever that stream's data. One thread parses into an object at a
// time; once handed out it is only read.
#include <cstdint>
#include <string>

#include "skype/skype_data.h"
#include "skype/skype_parser_interfaces.h"

class TSKD_StreamsListUpdate : public TSkypeData, public virtual ISKD_StreamsListUpdate {
 public:
  RTL_CLASS_NAME(TSKD_StreamsListUpdate, TSkypeData)
  static constexpr const char* PATTERN = R"(APPLICATION (\S+?) STREAMS\s*?(.*?)$)";
  TSKD_StreamsListUpdate() : TSkypeData("TSKD_StreamsListUpdate", PATTERN) {}

  std::string getApplicationName() override { return applicationName_; }
  TDynamicSkypeAppStreamIDRecArray getStreams() override { return streams_; }
  int32_t getStreamCount() override { return int32_t(streams_.size()); }

 protected:
  ~TSKD_StreamsListUpdate() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  std::string applicationName_;
  TDynamicSkypeAppStreamIDRecArray streams_;
};

class TSKD_NewStreamDataAvailable : public TSkypeData, public virtual ISKD_NewStreamDataAvailable {
 public:
  RTL_CLASS_NAME(TSKD_NewStreamDataAvailable, TSkypeData)
  static constexpr const char* PATTERN = R"(APPLICATION (\S+?) RECEIVED\s*?(.*?)$)";
  // One item: user, stream number and the size waiting. The size is one optional run of digits
  // (a repeated group of digits would try every split of a long run before failing).
  static constexpr const char* ITEM_PATTERN = R"((.+?):(\d+?)=*?(\d+)?$)";
  TSKD_NewStreamDataAvailable();

  TDynamicSkypeAppStreamIDRecArray getStreams() override { return streams_; }
  std::string getApplicationName() override { return applicationName_; }
  int32_t getStreamCount() override { return int32_t(streams_.size()); }

 protected:
  ~TSKD_NewStreamDataAvailable() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  IPtr<TRegExprHolder> itemPattern_;
  std::string applicationName_;
  TDynamicSkypeAppStreamIDRecArray streams_;
};

// A text carried on a stream: the stream from sub-matches 1 to 3, the text (untrimmed) from 4.
// `Intf` is the parser's interface.
template <class Intf>
class TSKD_StreamText : public TSkypeData, public virtual Intf {
 public:
  TSkypeApplicationStreamIDRec getStreamID() override { return streamID_; }

 protected:
  using TSkypeData::TSkypeData;
  ~TSKD_StreamText() override = default;
  bool doParseNewData(const std::string&) override {
    streamID_ =
        TSkypeApplicationStreamIDRec{trimmedSubMatch(1), trimmedSubMatch(2), subMatchAsInteger(3)};
    text_ = subMatch(4);
    return true;
  }

  TSkypeApplicationStreamIDRec streamID_;
  std::string text_;
};

class TSKD_NewStreamDataReceived : public TSKD_StreamText<ISKD_NewStreamDataReceived> {
 public:
  RTL_CLASS_NAME(TSKD_NewStreamDataReceived, TSkypeData)
  // The reply to "ALTER APPLICATION <name> READ <user>:<stream>" repeats the command, then the
  // data. A read that found nothing waiting (a second RECEIVED whose data the first read took)
  // is answered with the command alone: that reply, with empty data, ends the read's
  // transaction too, which would otherwise stay open until its time-out and, under steady
  // traffic, fill the open transactions until further reads are refused.
  static constexpr const char* PATTERN =
      R"((?:ALTER )?APPLICATION (\S+) READ (\S+?):(\d+)(?: (.*))?$)";
  TSKD_NewStreamDataReceived() : TSKD_StreamText("TSKD_NewStreamDataReceived", PATTERN) {}

  std::string getStreamData() override { return text_; }

 protected:
  ~TSKD_NewStreamDataReceived() override = default;
};

class TSKD_NewDatagramReceived : public TSKD_StreamText<ISKD_NewDatagramReceived> {
 public:
  RTL_CLASS_NAME(TSKD_NewDatagramReceived, TSkypeData)
  static constexpr const char* PATTERN = R"(APPLICATION\s(\S*?)\sDATAGRAM\s(\S*?):(\d+)\s($|.*?$))";
  TSKD_NewDatagramReceived() : TSKD_StreamText("TSKD_NewDatagramReceived", PATTERN) {}

  std::string getDatagramText() override { return text_; }

 protected:
  ~TSKD_NewDatagramReceived() override = default;
};

// The reply to creating or deleting an application: its name is sub-match 1.
template <class Intf>
class TSKD_ApplicationReply : public TSkypeData, public virtual Intf {
 public:
  std::string getApplicationName() override { return applicationName_; }

 protected:
  using TSkypeData::TSkypeData;
  ~TSKD_ApplicationReply() override = default;
  bool doParseNewData(const std::string&) override {
    applicationName_ = trimmedSubMatch(1);
    return true;
  }

 private:
  std::string applicationName_;
};

class TSKD_SkypeApplicationCreated : public TSKD_ApplicationReply<ISKD_SkypeApplicationCreated> {
 public:
  RTL_CLASS_NAME(TSKD_SkypeApplicationCreated, TSkypeData)
  static constexpr const char* PATTERN = R"(CREATE\sAPPLICATION\s(.*?)$)";
  TSKD_SkypeApplicationCreated() : TSKD_ApplicationReply("TSKD_SkypeApplicationCreated", PATTERN) {}

 protected:
  ~TSKD_SkypeApplicationCreated() override = default;
};

class TSKD_SkypeApplicationDeleted : public TSKD_ApplicationReply<ISKD_SkypeApplicationDeleted> {
 public:
  RTL_CLASS_NAME(TSKD_SkypeApplicationDeleted, TSkypeData)
  static constexpr const char* PATTERN = R"(DELETE\sAPPLICATION\s(.*?)$)";
  TSKD_SkypeApplicationDeleted() : TSKD_ApplicationReply("TSKD_SkypeApplicationDeleted", PATTERN) {}

 protected:
  ~TSKD_SkypeApplicationDeleted() override = default;
};
