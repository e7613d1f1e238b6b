#pragma once
// The robot's end of the remote drive, every part a process of its own on the caller's private
// desktop: the robot stand-in, the Skype client stand-in of the robot's account (answering as
// its program says), and Hubrion attached to it, with a settings root of Hubrion's own whose
// device table points at the robot stand-in (written by hubrion-run-helper, as scripts/run does)
// and where the remote user's account is a telepresence user. Every wait is a real-time wait on
// those processes (they run on the real clock); a caller on the virtual clock hands a pump.
//
// Threads: the caller's thread. It never leaves a process running past its end; it uses no
// assertion of a test framework, so a benchmark may use it too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/program_process.h"
#include "common/rovio_standin_process.h"
#include "common/skype_standin_process.h"

namespace e2etest {

class RobotEnd {
 public:
  // root: the folder of Hubrion's settings root (made here); desktop: the caller's desktop.
  RobotEnd(std::string root, std::string desktop, std::string robotAccount, std::string remoteUser);
  ~RobotEnd();  // Hubrion closed (killed when it does not end), the stand-ins killed
  RobotEnd(const RobotEnd&) = delete;
  RobotEnd& operator=(const RobotEnd&) = delete;

  // The robot stand-in (its report set to these fields, "" for the default), the settings (the
  // first-run wizards marked completed), the robot's Skype stand-in, then Hubrion, whose Skype
  // detection wizard is clicked through in its page until Hubrion attached to the stand-in.
  // False with the reason.
  bool start(const std::string& reportFields, std::string& why);
  // WM_CLOSE to Hubrion's main form; its exit code (-1 when it did not end within ms).
  int closeHubrion(int ms = 15000);

  // Hubrion's environment: its settings root and the desktop.
  std::vector<std::string> environment() const;
  // Runs hubrion-run-helper with the arguments on Hubrion's settings root (and the robot's
  // password in its environment, where it takes it); its exit code and output.
  int helper(const std::vector<std::string>& arguments, std::string& output,
             const std::string& password = "");
  // The connections open to the robot stand-in (commands, camera, speaker, microphone).
  int openToRobot();
  // Hubrion printed a line equal to the text this many times.
  int printedCount(const std::string& line) const;

  hubtest::RovioStandinProcess rovio;
  hubtest::SkypeStandinProcess robotSkype;
  hubtest::ProgramProcess hubrion{"hubrion", "HUB_HUBRION"};

 private:
  std::string root_;
  std::string desktop_;
  std::string remoteUser_;
};

}  // namespace e2etest
