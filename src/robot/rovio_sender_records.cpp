/*
 * Fills the sender's records in their constructors, so a record is complete before it is posted.
 * Strings are copied into the record's own fields, so it does not depend on the caller's variables
 * when another thread reads it. The one check made here guards a dispatcher's message.
 */
#include "robot/rovio_sender_records.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

// Blanks around the user name and password are kept as part of them; the URL and the command
// string lose theirs.
TRovioSendCommandsTodo_indy::TRovioSendCommandsTodo_indy(
    const std::string& commandName, const std::string& url, const std::string& userName,
    const std::string& password, const std::string& commandString, bool isRepeating,
    const IPtr<ITinySocketEasyInterface>& tinySocketEasyInterface)
    : TPostMessageUserData("TRovioSendCommandsTodo_indy"),
      commandName_(commandName),
      url_(Trim(url)),
      userName_(userName),
      password_(password),
      commandString_(Trim(commandString)),
      isRepeating_(isRepeating),
      easy_(tinySocketEasyInterface) {}

// The name alone marks this record. Its socket interface is null, so a reader has to test the name
// before using that field.
IPtr<IRovioSendCommandsTodo_indy> TRovioSendCommandsTodo_indy::newClearTodo() {
  return IPtr<IRovioSendCommandsTodo_indy>(
      new TRovioSendCommandsTodo_indy(ROVIO_CLEAR_COMMAND_NAME, "", "", "", "", false, nullptr));
}

TRovioSendCommandsMsgDispatcher_indy::TRovioSendCommandsMsgDispatcher_indy(
    const IPtr<IPostMessageUserData>& messageToSend,
    const IPtr<IRovioSendCommandsTodo_indy>& commandTodo)
    : TPostMessageUserData("TRovioSendCommandsMsgDispatcher_indy"),
      message_(messageToSend),
      todo_(commandTodo) {
  if (!message_)
    throw Exception(
        "(TBgRovioSendCommands_indy.buildMsgToSend) The message to embed interface is "
        "unassigned.");
}

// The name goes to the base as well as to the field; no text is trimmed here.
TRovioCommandIsFinished::TRovioCommandIsFinished(int32_t responseCode,
                                                 const std::string& commandName,
                                                 const std::string& commandString,
                                                 const std::string& responseText, bool isRepeating)
    : TPostMessageUserData(commandName),
      responseCode_(responseCode),
      commandName_(commandName),
      commandString_(commandString),
      responseText_(responseText),
      isRepeating_(isRepeating) {}
