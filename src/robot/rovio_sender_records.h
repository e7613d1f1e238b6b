#pragma once
// The posted records of the Rovio command sender: TRovioSendCommandsTodo_indy (one command as
// handed to the sender thread, or the pseudo command "CLEAR"), TRovioSendCommandsMsgDispatcher_indy
// (one reply waiting in the component's queue, with the todo it answers) and
// TRovioCommandIsFinished (one completed send, for OnCommandFinished).
//
// Threads: made on one thread, read on another; their fields never change after they are made
// (the todo's unused time field aside, which nothing reads).
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "rtl/datetime.h"
#include "rtl/interfaces.h"
#include "transport/tiny_socket_interfaces.h"

// The pseudo command that ends a repeating command.
inline constexpr const char* ROVIO_CLEAR_COMMAND_NAME = "CLEAR";

class IRovioSendCommandsTodo_indy : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRovioSendCommandsTodo_indy, "{407B25D2-3E57-446D-B308-41CCC73CF5E3}")
  virtual std::string getCommandName() = 0;
  virtual std::string getUrl() = 0;
  virtual std::string getCommandString() = 0;
  virtual bool getIsRepeating() = 0;
  virtual IPtr<ITinySocketEasyInterface> getTinySocketEasyInterface() = 0;
  virtual TDateTime getTime() = 0;
  virtual void setTime(TDateTime value) = 0;
  virtual std::string getUserName() = 0;
  virtual std::string getPassword() = 0;
};

class TRovioSendCommandsTodo_indy : public TPostMessageUserData,
                                    public virtual IRovioSendCommandsTodo_indy {
 public:
  RTL_CLASS_NAME(TRovioSendCommandsTodo_indy, TPostMessageUserData)
  // The URL and the command string are kept trimmed; nothing is checked here.
  TRovioSendCommandsTodo_indy(const std::string& commandName, const std::string& url,
                              const std::string& userName, const std::string& password,
                              const std::string& commandString, bool isRepeating,
                              const IPtr<ITinySocketEasyInterface>& tinySocketEasyInterface);
  // The pseudo command "CLEAR", every other field empty.
  static IPtr<IRovioSendCommandsTodo_indy> newClearTodo();

  std::string getCommandName() override { return commandName_; }
  std::string getUrl() override { return url_; }
  std::string getCommandString() override { return commandString_; }
  bool getIsRepeating() override { return isRepeating_; }
  IPtr<ITinySocketEasyInterface> getTinySocketEasyInterface() override { return easy_; }
  TDateTime getTime() override { return time_; }
  void setTime(TDateTime value) override { time_ = value; }
  std::string getUserName() override { return userName_; }
  std::string getPassword() override { return password_; }

 protected:
  ~TRovioSendCommandsTodo_indy() override = default;

 private:
  std::string commandName_;
  std::string url_;
  std::string userName_;
  std::string password_;
  std::string commandString_;
  bool isRepeating_;
  IPtr<ITinySocketEasyInterface> easy_;
  TDateTime time_ = 0;
};

class IRovioSendCommandsMsgDispatcher_indy : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRovioSendCommandsMsgDispatcher_indy, "{6142DEDA-DD1A-4B24-9D35-07A35C03DB89}")
  virtual IPtr<IPostMessageUserData> getMessageToSend() = 0;
  virtual bool getUnusedFlag() = 0;
  virtual IPtr<IRovioSendCommandsTodo_indy> getCommandTodo() = 0;
};

class TRovioSendCommandsMsgDispatcher_indy : public TPostMessageUserData,
                                             public virtual IRovioSendCommandsMsgDispatcher_indy {
 public:
  RTL_CLASS_NAME(TRovioSendCommandsMsgDispatcher_indy, TPostMessageUserData)
  // Without a message it raises "(TBgRovioSendCommands_indy.buildMsgToSend) The message to embed
  // interface is unassigned."; the todo may be nil (the queue's reader refuses it).
  TRovioSendCommandsMsgDispatcher_indy(const IPtr<IPostMessageUserData>& messageToSend,
                                       const IPtr<IRovioSendCommandsTodo_indy>& commandTodo);

  IPtr<IPostMessageUserData> getMessageToSend() override { return message_; }
  bool getUnusedFlag() override { return false; }
  IPtr<IRovioSendCommandsTodo_indy> getCommandTodo() override { return todo_; }

 protected:
  ~TRovioSendCommandsMsgDispatcher_indy() override = default;

 private:
  IPtr<IPostMessageUserData> message_;
  IPtr<IRovioSendCommandsTodo_indy> todo_;
};

class IRovioCommandIsFinished : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRovioCommandIsFinished, "{2A8B57F7-F7BB-419B-824B-1EB54C9E59C1}")
  virtual int32_t getResponseCode() = 0;
  virtual std::string getResponseText() = 0;
  virtual std::string getCommandName() = 0;
  virtual std::string getCommandString() = 0;
  virtual bool getIsRepeating() = 0;
};

// Its posted-object name is the command name.
class TRovioCommandIsFinished : public TPostMessageUserData,
                                public virtual IRovioCommandIsFinished {
 public:
  RTL_CLASS_NAME(TRovioCommandIsFinished, TPostMessageUserData)
  TRovioCommandIsFinished(int32_t responseCode, const std::string& commandName,
                          const std::string& commandString, const std::string& responseText,
                          bool isRepeating);

  int32_t getResponseCode() override { return responseCode_; }
  std::string getResponseText() override { return responseText_; }
  std::string getCommandName() override { return commandName_; }
  std::string getCommandString() override { return commandString_; }
  bool getIsRepeating() override { return isRepeating_; }

 protected:
  ~TRovioCommandIsFinished() override = default;

 private:
  int32_t responseCode_;
  std::string commandName_;
  std::string commandString_;
  std::string responseText_;
  bool isRepeating_;
};
