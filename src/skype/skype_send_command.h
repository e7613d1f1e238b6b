#pragma once
// The command object that carries one text to the Skype send thread: posted by the comm manager
// as thread message 1184 (wParam 3, one reference in lParam) and read by the send thread, which
// writes the text to the Skype client as it is. The text already holds any command-ID prefix
// ("#" + ID + " "). Made on one thread and only read once posted; it never writes anything itself.
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/types.h"

class ISendSkypeMessageCommand : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISendSkypeMessageCommand, "{94566727-80F6-4A9C-8DCE-4872CF5D8ED9}")
  virtual std::string getCommandText() = 0;
  virtual void setCommandText(const std::string& text) = 0;
};

class TSendSkypeMessageCommand : public TPostMessageUserData,
                                 public virtual ISendSkypeMessageCommand {
 public:
  RTL_CLASS_NAME(TSendSkypeMessageCommand, TPostMessageUserData)
  // Any text, the empty one included: it travels as it is.
  explicit TSendSkypeMessageCommand(const std::string& commandText)
      : TPostMessageUserData("TSendSkypeMessageCommand"), commandText_(commandText) {}

  std::string getCommandText() override { return commandText_; }
  void setCommandText(const std::string& text) override { commandText_ = text; }

 protected:
  ~TSendSkypeMessageCommand() override = default;

 private:
  std::string commandText_;
};
