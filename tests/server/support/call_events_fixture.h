#pragma once
// The fixture of the server's Skype call checks: the main form among the program block's forms
// (the call manager's form with them) and the client stand-in of the robot's account in its
// own process, the peer online; a peer's call rung until the program announced it ready, and
// whether the program answered it. Machine time-outs run on the virtual clock; the stand-in
// answers in real time. Test thread only.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "server/support/main_form_fixture.h"

class TfrmManageSkypeCallToRobot;
class TSkypeCommManager;

namespace servertest {

class CallEventsTest : public MainFormTest {
 protected:
  void makeFormsAfterTheMainForm() override;
  void freeOtherForms() override;
  // The device table the program loads (one row "rovio1" by default).
  virtual void saveDeviceRows() { deviceRows({"rovio1"}); }

  // The robot's client with the peer online, answering as the program says; the program
  // started, the telepresence user recorded, the client attached and its environment prepared.
  void startRobot(const std::string& peer, const std::string& telepresenceUser);
  // The peer calls the robot; the call's ID once the call was announced ready (-1 otherwise).
  int32_t ringToReady(const std::string& peer);
  // The program answered the call (the stand-in's journal holds the answer).
  bool answered(int32_t callID);

  hubtest::SkypeStandinProcess* robot_ = nullptr;
  TfrmManageSkypeCallToRobot* callManager_ = nullptr;
};

}  // namespace servertest
