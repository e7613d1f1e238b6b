#include "e2e/support/robot_end.h"

#include <filesystem>

#include "plat/desktop.h"
#include "plat/messages.h"
#include "server/main_hubrion_form.h"

namespace e2etest {

namespace {

constexpr const char* kRobotLogin = "admin";
constexpr const char* kBarrierLine = "(TfrmMainHubrion.OnGlobalInitComplete)";
constexpr const char* kStartUpFailed = "(TfrmMainHubrion.WMAppStartup) Start-up failed";

// The CSeq header's value of an RTSP request ("" when it has none).
std::string cseqOf(const hubtest::RovioRequest& r) {
  for (const std::string& h : r.headers)
    if (h.rfind("CSeq", 0) == 0) {
      std::string v = h.substr(h.find(':') + 1);
      while (!v.empty() && v.front() == ' ') v.erase(0, 1);
      while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
      return v;
    }
  return "";
}

}  // namespace

const std::vector<std::string>& rovioConnectRoad() {
  static const std::vector<std::string> road = {
      "http POST /rev.cgi HTTP/1.0 | Cmd=nav&action=19&IR=0",
      "http POST /ChangeMicVolume.cgi HTTP/1.0 | MicVolume=31",
      "http POST /ChangeSpeakerVolume.cgi HTTP/1.0 | SpeakerVolume=31",
      "http POST /ChangeResolution.cgi HTTP/1.0 | ResType=1",
      "http POST /ChangeFramerate.cgi HTTP/1.0 | Framerate=15",
      "http POST /ChangeCompressRatio.cgi HTTP/1.0 | Ratio=2",
      "http POST /ChangeBrightness.cgi HTTP/1.0 | Brightness=6",
      "http GET /GetData.cgi HTTP/1.1",
      "rtsp DESCRIBE rtsp://127.0.0.1/webcam RTSP/1.0 | CSeq 1",
      "rtsp SETUP rtsp://127.0.0.1/webcam/track1 RTSP/1.0 | CSeq 2",
      "rtsp PLAY rtsp://127.0.0.1/webcam RTSP/1.0 | CSeq 3",
      "http POST /GetAudio.cgi HTTP/1.1",
  };
  return road;
}

std::vector<std::string> rovioRoad(hubtest::RovioStandinProcess& rovio, uint64_t since) {
  std::vector<std::string> out;
  for (const hubtest::RovioRequest& r : rovio.requests(since)) {
    if (r.where.rfind("rtsp:", 0) == 0)
      out.push_back("rtsp " + r.requestLine + " | CSeq " + cseqOf(r));
    else if (r.requestLine.rfind("GET /GetData.cgi", 0) == 0 ||
             r.requestLine.rfind("POST /GetAudio.cgi", 0) == 0)
      out.push_back("http " + r.requestLine);
    else
      out.push_back("http " + r.requestLine + " | " + r.body);
  }
  return out;
}

int openRovioConnections(hubtest::RovioStandinProcess& rovio, const std::string& kind) {
  int open = 0;
  for (const std::string& line : rovio.journal()) {
    const hubtest::RovioJournalLine j = hubtest::parseRovioJournalLine(line);
    if (j.direction != "note" || j.where.rfind(kind, 0) != 0) continue;
    if (j.text.rfind("connect ", 0) == 0) ++open;
    if (j.text.rfind("closed", 0) == 0) --open;
  }
  return open;
}

RobotEnd::RobotEnd(std::string root, std::string desktop, std::string robotAccount,
                   std::string remoteUser)
    : robotSkype(robotAccount, desktop, {"--answer=program"}),
      root_(std::move(root)),
      desktop_(std::move(desktop)),
      remoteUser_(std::move(remoteUser)) {}

RobotEnd::~RobotEnd() {
  if (hubrion.running() && closeHubrion() < 0) hubrion.kill();
}

std::vector<std::string> RobotEnd::environment() const {
  return {"PLAT_APPDATA=" + root_ + "/appdata", "PLAT_COMMON_APPDATA=" + root_ + "/common",
          "PLAT_DESKTOP=" + desktop_};
}

int RobotEnd::helper(const std::vector<std::string>& arguments, std::string& output) {
  hubtest::ProgramProcess tool("hubrion-run-helper", "HUB_HUBRION_RUN_HELPER");
  if (!tool.start(arguments, environment())) return -1;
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
  if (helper({"device-table", "set", "--host=127.0.0.1",
              "--port=" + std::to_string(rovio.httpPort()),
              "--rtsp-port=" + std::to_string(rovio.rtspPort()), std::string("--user=") + kRobotLogin,
              std::string("--password=") + kRobotLogin},
             out) != 0) {
    why = "hubrion-run-helper device-table set: " + out;
    return false;
  }
  if (helper({"telepresence-user", "add", remoteUser_}, out) != 0) {
    why = "hubrion-run-helper telepresence-user add: " + out;
    return false;
  }
  if (!robotSkype.start()) {
    why = "the robot's Skype stand-in did not get ready";
    return false;
  }
  if (!hubrion.start({"skypeInstance=" + robotSkype.account(), "--ui=console"}, environment())) {
    why = "Hubrion did not start";
    return false;
  }
  if (!hubrion.waitForOutput(kBarrierLine, 60000) || hubrion.printed(kStartUpFailed)) {
    why = "Hubrion did not reach its start-up barrier:\n" + hubrion.outputText();
    return false;
  }
  if (robotSkype.waitForJournal("CURRENTUSERHANDLE " + robotSkype.account(), 30000).empty()) {
    why = "Hubrion did not attach to its Skype stand-in:\n" + hubrion.outputText();
    return false;
  }
  return true;
}

int RobotEnd::closeHubrion(int ms) {
  const HWND main = plat::FindWindowByTitlePrefix("", HUBRION_CAPTION_PREFIX);
  if (main == HWND(0)) return -1;
  PostMessage(main, WM_CLOSE, 0, 0);
  return hubrion.waitExit(ms);
}

int RobotEnd::openToRobot() {
  return openRovioConnections(rovio, "http:") + openRovioConnections(rovio, "rtsp:");
}

int RobotEnd::printedCount(const std::string& line) const {
  int n = 0;
  for (const std::string& out : hubrion.output()) n += out == line;
  return n;
}

}  // namespace e2etest
