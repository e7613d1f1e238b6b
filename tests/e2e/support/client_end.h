#pragma once
// The remote client's end of the remote drive, in the calling process: the client's forms in the
// program block's order (the main window, the logic form, the Skype request result manager's
// form, the client's dataset manager, the CURQS form, the data module) and the driving screen
// (TfrmMiniNav) shown after the logic form's start chain attached to the account's Skype
// stand-in, its server list read from the dataset manager's remote server list. The caller's
// runner moves the caller's clock while it waits in real time for the other processes.
//
// Threads: the caller's (GUI) thread only. It uses no assertion of a test framework.
#include <functional>
#include <string>

#include "client/mini_nav_form.h"

class TfrmRemlinkTrueMain;
class TfrmMain;
class TfrmRequestResultManagerForSkype;
class TfrmCURQS;
class TdatamGlobal;

namespace e2etest {

class ClientEnd {
 public:
  // Runs the thread (and moves its clock) until the condition holds; false after ms of real
  // time without it.
  using Runner = std::function<bool(const std::function<bool()>& condition, int ms)>;

  explicit ClientEnd(Runner runner) : run_(std::move(runner)) {}
  ~ClientEnd();  // the forms go in the program's order, the driving screen first
  ClientEnd(const ClientEnd&) = delete;
  ClientEnd& operator=(const ClientEnd&) = delete;

  // The account's Skype client (a stand-in already running) is attached by the start chain;
  // `server` is the one remote server of the list, shown once its status batch ended. False
  // with the reason.
  bool start(const std::string& account, const std::string& server, std::string& why);
  bool runUntil(const std::function<bool()>& condition, int ms) { return run_(condition, ms); }
  // The first line of the memo starting with the text, "" for none.
  static std::string lineStarting(TMemo* memo, const std::string& start);
  static std::string text(TMemo* memo);

  TfrmMiniNav* nav = nullptr;
  TfrmRemlinkTrueMain* main = nullptr;
  TfrmMain* logic = nullptr;
  TfrmRequestResultManagerForSkype* rrm = nullptr;
  TfrmCURQS* curqs = nullptr;
  TdatamGlobal* datam = nullptr;

 private:
  Runner run_;
};

}  // namespace e2etest
