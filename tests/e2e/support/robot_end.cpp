#include "e2e/support/robot_end.h"

#include <filesystem>

#include "common/program_page.h"
#include "common/rovio_road.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "server/main_hubrion_form.h"

namespace e2etest {

namespace {

// Serves as both the user name in the device table and the password handed to the helper.
constexpr const char* kRobotLogin = "admin";
constexpr const char* kBarrierLine = "(TfrmMainHubrion.OnGlobalInitComplete)";
constexpr const char* kStartUpFailed = "(TfrmMainHubrion.WMAppStartup) Start-up failed";

}  // namespace

RobotEnd::RobotEnd(std::string root, std::string desktop, std::string robotAccount,
                   std::string remoteUser)
    : robotSkype(robotAccount, desktop, {"--answer=program"}),
      root_(std::move(root)),
      desktop_(std::move(desktop)),
      remoteUser_(std::move(remoteUser)) {}

// A negative result covers a main window that was not found as well as a process that did not end
// in time; either way Hubrion is killed.
RobotEnd::~RobotEnd() {
  if (hubrion.running() && closeHubrion() < 0) hubrion.kill();
}

std::vector<std::string> RobotEnd::environment() const {
  return {"PLAT_APPDATA=" + root_ + "/appdata", "PLAT_COMMON_APPDATA=" + root_ + "/common",
          "PLAT_DESKTOP=" + desktop_};
}

// Returns -1 with `output` untouched when the tool can't be started. The password travels in the
// environment rather than among the arguments, and the variable is set even when it is empty.
int RobotEnd::helper(const std::vector<std::string>& arguments, std::string& output,
                     const std::string& password) {
  hubtest::ProgramProcess tool("hubrion-run-helper", "HUB_HUBRION_RUN_HELPER");
  std::vector<std::string> env = environment();
  env.push_back("HUBRION_RUN_ROBOT_PASSWORD=" + password);
  if (!tool.start(arguments, env)) return -1;
  const int code = tool.waitExit(20000);
  output = tool.outputText();
  return code;
}

bool RobotEnd::start(const std::string& reportFields, std::string& why) {
  for (const char* sub : {"appdata", "common"})
    std::filesystem::create_directories(root_ + "/" + sub);
  if (!rovio.start()) {
    why = "the robot stand-in did not get ready";
    return false;
  }
  if (!reportFields.empty()) rovio.setReport(reportFields);
  std::string out;
  if (helper(
          {"device-table", "set", "--host=127.0.0.1", "--port=" + std::to_string(rovio.httpPort()),
           "--rtsp-port=" + std::to_string(rovio.rtspPort()), std::string("--user=") + kRobotLogin},
          out, kRobotLogin) != 0) {
    why = "hubrion-run-helper device-table set: " + out;
    return false;
  }
  if (helper({"telepresence-user", "add", remoteUser_}, out) != 0) {
    why = "hubrion-run-helper telepresence-user add: " + out;
    return false;
  }
  // The account wizard marked completed, as scripts/run marks it: the first run opens on the
  // Skype detection wizard.
  if (helper({"first-run", "done"}, out) != 0) {
    why = "hubrion-run-helper first-run done: " + out;
    return false;
  }
  // The robot's client runs before Hubrion: the detection wizard, clicked through in Hubrion's
  // page as a person does, finds it and attaches.
  if (!robotSkype.start()) {
    why = "the robot's Skype stand-in did not get ready";
    return false;
  }
  if (!hubrion.start({"skypeInstance=" + robotSkype.account()}, environment())) {
    why = "Hubrion did not start";
    return false;
  }
  hubtest::ProgramPage page(hubtest::ProgramPage::printedAddress(hubrion));
  // The barrier line alone is not enough: a printed start-up failure or a page without a valid
  // address also counts as not started. Both are looked at only after the wait.
  if (!hubrion.waitForOutput(kBarrierLine, 60000) || hubrion.printed(kStartUpFailed) ||
      !page.valid()) {
    why = "Hubrion did not reach its start-up barrier:\n" + hubrion.outputText();
    return false;
  }
  if (!page.finishSkypeDetection(true)) {
    why = "Hubrion's Skype detection wizard did not end with Finish:\n" + page.last().dump() +
          "\n" + hubrion.outputText();
    return false;
  }
  if (robotSkype.waitForJournal("CURRENTUSERHANDLE " + robotSkype.account(), 30000).empty()) {
    why = "Hubrion did not attach to its Skype stand-in:\n" + hubrion.outputText() +
          "its Skype stand-in's journal:\n";
    for (const std::string& line : robotSkype.journal()) why += line + "\n";
    return false;
  }
  return true;
}

int RobotEnd::closeHubrion(int ms) {
  const HWND main = plat::FindWindowByTitlePrefix("", HUBRION_CAPTION_PREFIX);
  if (main == HWND(0)) return -1;
  // Posting returns at once without waiting for the form to handle the message, so the exit is
  // awaited separately.
  PostMessage(main, WM_CLOSE, 0, 0);
  return hubrion.waitExit(ms);
}

int RobotEnd::openToRobot() {
  return hubtest::openRovioConnections(rovio, "http:") +
         hubtest::openRovioConnections(rovio, "rtsp:");
}

// Compares whole lines, so a line that merely contains the text is not counted; each comparison
// adds 0 or 1.
int RobotEnd::printedCount(const std::string& line) const {
  int n = 0;
  for (const std::string& out : hubrion.output()) n += out == line;
  return n;
}

}  // namespace e2etest
