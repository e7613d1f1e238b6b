#pragma once
// IRovioCommandRoad: what a local requester of robot commands (the Rovio configuration wizard)
// needs of the server's main form, which owns the one road to the robot: open and close the
// command link, send a robot command by name, and the request result manager that routes the
// replies to the requester's request step. Each operation answers the requester itself (a simple
// result, the finished HTTP job or an error object). The program's main hands the main form's
// road down (rovioCommandRoadOf); tests hand a road of their own over the send-commands frame.
//
// GUI thread only: every operation is called there and answers through posted messages; none
// may block or pump.
#include <memory>
#include <string>

#include "requests/request_step_interfaces.h"
#include "transport/tiny_socket_interfaces.h"

class IRovioCommandRoad {
 public:
  virtual ~IRovioCommandRoad() = default;
  // Answers a simple result (or an error result).
  virtual void startSendCommands(const IPtr<ITinySocketEasyInterface>& requester) = 0;
  virtual void stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester) = 0;
  // A robot command of the current robot's tables, without parameters; answers the finished
  // job, or an error object when the robot refused it.
  virtual void sendRobotCommandToRovio_direct(const std::string& commandName,
                                              const IPtr<ITinySocketEasyInterface>& requester) = 0;
  // The manager under which the requester's state machines run.
  virtual IPtr<IManageRequestSteps> requestResultManager() = 0;
};

// The road of a main form that has the three operations and the robot-command request result
// manager (frameRequestResultManager_sendrobotcmds) under their designed names. Not owned.
template <class MainForm>
class TRovioCommandRoadOf final : public IRovioCommandRoad {
 public:
  explicit TRovioCommandRoadOf(MainForm* form) : form_(form) {}
  void startSendCommands(const IPtr<ITinySocketEasyInterface>& requester) override {
    form_->startSendCommands(requester);
  }
  void stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester) override {
    form_->stopSendCommands(requester);
  }
  void sendRobotCommandToRovio_direct(const std::string& commandName,
                                      const IPtr<ITinySocketEasyInterface>& requester) override {
    form_->sendRobotCommandToRovio_direct(commandName, requester);
  }
  IPtr<IManageRequestSteps> requestResultManager() override {
    return IPtr<IManageRequestSteps>(form_->frameRequestResultManager_sendrobotcmds);
  }

 private:
  MainForm* form_;
};

template <class MainForm>
std::shared_ptr<IRovioCommandRoad> rovioCommandRoadOf(MainForm* form) {
  return std::make_shared<TRovioCommandRoadOf<MainForm>>(form);
}
