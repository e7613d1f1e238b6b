/*
 * Keeps the report's fields as text and answers the CGI commands that read or change them.
 * command() sends rev.cgi to nav() and looks other names up in the table of Change CGIs; both
 * expect the spelling canonicalCgi() gives. A go-home does not wait: it queues dated steps, which
 * the owner applies by calling advance() with the current time. The report is built anew from the
 * fields at each request, so it shows only steps already applied.
 */
#include "robot_state.h"

#include <algorithm>
#include <cstdio>

namespace rvstandin {

namespace {

// The length of a go-home stage outside busy mode, and of the docking stage in both modes.
constexpr plat::Ticks kStepMs = 2000;

// nav response codes
constexpr int kOk = 0;
// Given only in busy mode, while a go-home runs.
constexpr int kBusy = 2;
// Also the answer to a Cmd other than nav.
constexpr int kUnknownAction = 3;
// Also the answer to a value that is not a plain decimal number.
constexpr int kOutOfRange = 22;
// A needed parameter is absent, Cmd and action included.
constexpr int kMissing = 23;

// The order here is the order of the report. fields_ is a map sorted by name and cannot supply it,
// so report() walks this table's names.
const std::vector<std::pair<std::string, std::string>>& initialFields() {
  static const std::vector<std::pair<std::string, std::string>> table = {{"Cmd", "nav"},
                                                                         {"responses", "0"},
                                                                         {"x", "0"},
                                                                         {"y", "0"},
                                                                         {"theta", "0.000"},
                                                                         {"room", "0"},
                                                                         {"ss", "15000"},
                                                                         {"beacon", "0"},
                                                                         {"beacon_x", "0"},
                                                                         {"next_room", "-1"},
                                                                         {"next_room_ss", "0"},
                                                                         {"state", "0"},
                                                                         {"ui_status", "0"},
                                                                         {"resistance", "0"},
                                                                         {"sm", "15"},
                                                                         {"pp", "0"},
                                                                         {"flags", "0001"},
                                                                         {"brightness", "6"},
                                                                         {"resolution", "1"},
                                                                         {"video_compression", "1"},
                                                                         {"frame_rate", "15"},
                                                                         {"privilege", "0"},
                                                                         {"user_check", "1"},
                                                                         {"speaker_volume", "15"},
                                                                         {"mic_volume", "15"},
                                                                         {"wifi_ss", "200"},
                                                                         {"show_time", "0"},
                                                                         {"ddns_state", "0"},
                                                                         {"email_state", "0"},
                                                                         {"battery", "120"},
                                                                         {"charging", "0"},
                                                                         {"head_position", "204"},
                                                                         {"ac_freq", "2"}};
  return table;
}

// The fields that begin a new line of the report.
bool startsLine(const std::string& name) {
  return name == "beacon" || name == "state" || name == "brightness" || name == "privilege" ||
         name == "wifi_ss" || name == "battery";
}

// A whole decimal number in [low, high]: -1 absent, -2 out of range or not a number.
int valueOf(const Parameters& p, const char* name, int low, int high) {
  // The first parameter of that name decides; repeats are ignored.
  for (const auto& [k, v] : p) {
    if (k != name) continue;
    // Six digits cannot overflow an int. "-1" is refused at its sign and gives -2, so it is not
    // mistaken for an absent parameter.
    if (v.empty() || v.size() > 6) return -2;
    int n = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return -2;
      n = n * 10 + (c - '0');
    }
    return n < low || n > high ? -2 : n;
  }
  return -1;
}

// Has the same form as the first two fields of a report.
std::string navReply(int code) {
  return "Cmd = nav\nresponses = " + std::to_string(code) + "\n";
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  // Both texts must end together, otherwise one would only be a prefix of the other.
  return i == a.size() && !b[i];
}

// One settings CGI: the parameter it reads, the inclusive range accepted and the report field it
// sets.
struct ChangeCgi {
  const char* cgi;
  const char* parameter;
  int low, high;
  const char* field;
};

// command() and canonicalCgi() both read this table, so a new row is enough to add a CGI of this
// kind. Parameter names are matched with exact letter case, unlike the CGI names.
const ChangeCgi kChanges[] = {
    {"ChangeMicVolume.cgi", "MicVolume", 0, 31, "mic_volume"},
    {"ChangeSpeakerVolume.cgi", "SpeakerVolume", 0, 31, "speaker_volume"},
    {"ChangeResolution.cgi", "ResType", 0, 3, "resolution"},
    {"ChangeFramerate.cgi", "Framerate", 1, 30, "frame_rate"},
    {"ChangeCompressRatio.cgi", "Ratio", 0, 2, "video_compression"},
    {"ChangeBrightness.cgi", "Brightness", 0, 6, "brightness"},
};

}  // namespace

// Must run before command() and isReportRequest(), which compare the name exactly.
std::string canonicalCgi(const std::string& cgi) {
  static const char* const kNames[] = {"rev.cgi", "GetData.cgi", "GetAudio.cgi"};
  if (sameText(cgi, "Cmd.cgi")) return "rev.cgi";
  for (const char* name : kNames)
    if (sameText(cgi, name)) return name;
  for (const ChangeCgi& c : kChanges)
    if (sameText(cgi, c.cgi)) return c.cgi;
  return cgi;
}

// Follows nav() in taking the first Cmd. An absent or malformed action gives a negative number and
// so is no report request.
bool isReportRequest(const std::string& cgi, const Parameters& parameters) {
  const auto cmd = std::find_if(parameters.begin(), parameters.end(),
                                [](const auto& p) { return p.first == "Cmd"; });
  return cgi == "rev.cgi" && cmd != parameters.end() && cmd->second == "nav" &&
         valueOf(parameters, "action", 0, 99999) == 1;
}

const std::vector<std::string>& reportFieldNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& [name, value] : initialFields()) n.push_back(name);
    return n;
  }();
  return names;
}

// Gives each field an entry, which report() and number() need: their at() throws for a missing
// name.
RobotState::RobotState() {
  for (const auto& [name, value] : initialFields()) fields_[name] = value;
}

// An empty string and nullopt differ: the first is a successful command without text, the second
// an unknown CGI.
std::optional<std::string> RobotState::command(const std::string& cgi, const Parameters& parameters,
                                               Login login, plat::Ticks now) {
  if (cgi == "rev.cgi") return nav(parameters, login, now);
  for (const ChangeCgi& c : kChanges) {
    if (cgi != c.cgi) continue;
    // A missing or bad value, or a guest login, leaves the field as it was, yet the reply is the
    // same empty body.
    const int v = valueOf(parameters, c.parameter, c.low, c.high);
    if (v >= 0 && login == Login::admin) fields_[c.field] = std::to_string(v);
    return std::string();
  }
  return std::nullopt;
}

// The checks run in a fixed order: Cmd present, Cmd known, action readable, robot busy, then the
// action's own parameters. The first that fails gives the code.
std::string RobotState::nav(const Parameters& p, Login login, plat::Ticks now) {
  std::string cmd;
  bool hasCmd = false;
  for (const auto& [k, v] : p)
    if (k == "Cmd" && !hasCmd) {
      cmd = v;
      hasCmd = true;
    }
  if (!hasCmd) return navReply(kMissing);
  if (cmd != "nav") return navReply(kUnknownAction);
  const int action = valueOf(p, "action", 0, 99999);
  if (action == -1) return navReply(kMissing);
  if (action == -2) return navReply(kOutOfRange);
  // goHomeUntil_ is set outside busy mode too, so busyMs_ must be tested for the refusal to stay
  // limited to that mode.
  const bool goingHome = busyMs_ > 0 && now < goHomeUntil_;
  // Driving and a second go-home are refused; the report, action 17 and the lights still answer.
  if (goingHome && (action == 12 || action == 13 || action == 18)) return navReply(kBusy);
  switch (action) {
    case 1: return report(login);
    case 17: return navReply(kOk);
    case 18: {
      // 0 is accepted without further parameters, 11 to 13 move the head, 14 to 16 are refused,
      // and the others need a speed.
      const int drive = valueOf(p, "drive", 0, 18);
      if (drive == -1) return navReply(kMissing);
      if (drive == 0) return navReply(kOk);  // the robot stands still
      if (drive == -2 || (drive > 13 && drive < 17)) return navReply(kOutOfRange);
      if (drive >= 11 && drive <= 13) {
        fields_["head_position"] = drive == 11 ? "65" : drive == 13 ? "135" : "204";
        return navReply(kOk);
      }
      // A speed outside 1..10 is taken as it comes, as the robot does.
      if (valueOf(p, "speed", 0, 99999) == -1) return navReply(kMissing);
      // The angle may be absent (-1), but a given one must lie in 1 to 15.
      if (valueOf(p, "angle", 1, 15) == -2) return navReply(kOutOfRange);
      return navReply(kOk);
    }
    case 33: return navReply(kOk);
    case 19: {
      // One of the two is enough. LIGHT is only checked, while IR also changes the report's flags.
      const int light = valueOf(p, "LIGHT", 0, 1), ir = valueOf(p, "IR", 0, 1);
      if (light == -2 || ir == -2) return navReply(kOutOfRange);
      if (light == -1 && ir == -1) return navReply(kMissing);
      if (ir >= 0) setFlag(4, ir == 1);
      return navReply(kOk);
    }
    case 12:
    case 13: {
      // In busy mode the go-home's first stage lasts the busy time.
      const plat::Ticks first = busyMs_ > 0 ? plat::Ticks(busyMs_) : kStepMs;
      // With busyMs_ 5000 and now 1000, action 12 runs until 6000 and action 13 until 8000.
      // Outside busy mode they take 2000 and 4000 ms.
      goHomeUntil_ = now + first + (action == 13 ? kStepMs : 0);
      // A new go-home replaces the steps of an earlier one, which would otherwise end the new one
      // too soon.
      steps_.clear();
      fields_["state"] = "1";
      if (action == 12) {
        steps_.push_back({now + first, {{"state", "0"}}});
      } else {
        steps_.push_back({now + first, {{"state", "2"}}});
        // The docking stage ends by returning to state 0 and changing the charging field.
        steps_.push_back({now + first + kStepMs, {{"state", "0"}, {"charging", "80"}}});
      }
      return navReply(kOk);
    }
    case 14: setFlag(1, true); return navReply(kOk);
    default: return navReply(kUnknownAction);
  }
}

// Writes "Cmd = nav", "responses = 0", then the other fields as "|x=0|y=0", with a line break
// before those startsLine() names.
std::string RobotState::report(Login login, int fields) const {
  std::string out;
  int n = 0;
  for (const std::string& name : reportFieldNames()) {
    // n counts fields written, so a skipped ui_status does not use up one of the requested fields.
    if (n == fields) break;
    if (oldFirmware_ && name == "ui_status") continue;
    std::string value = fields_.at(name);
    // The value depends on who asks, unless set() fixed it; the one in fields_ is not shown.
    if (name == "privilege") value = privilege_ ? *privilege_ : login == Login::guest ? "1" : "0";
    if (n == 0) {
      out += name + " = " + value;
    } else if (n == 1) {
      out += "\n" + name + " = " + value;
    } else {
      out += startsLine(name) ? "\n|" : "|";
      out += name + "=" + value;
    }
    ++n;
  }
  // A whole report has 33 fields, or 32 with the old firmware. A report cut short gets no final
  // LF.
  if (n == int(reportFieldNames().size()) - (oldFirmware_ ? 1 : 0)) out += "\n";
  return out;
}

void RobotState::setModes(bool oldFirmware, int busyMs) {
  oldFirmware_ = oldFirmware;
  busyMs_ = busyMs;
}

// Steps apply in the order they were queued, which is also by due time. If a late call finds both
// docking steps due, state becomes 2 and then 0, so the last one stands.
void RobotState::advance(plat::Ticks now) {
  for (auto it = steps_.begin(); it != steps_.end();) {
    if (it->due > now) {
      ++it;
      continue;
    }
    for (const auto& [name, value] : it->changes) fields_[name] = value;
    it = steps_.erase(it);
  }
}

plat::Ticks RobotState::nextDue() const {
  plat::Ticks due = plat::kNever;
  for (const Step& s : steps_) due = std::min(due, s.due);
  return due;
}

// The value is not checked, so later readers must cope with any text; number() and the clamps
// below do that.
bool RobotState::set(const std::string& name, const std::string& value) {
  if (!fields_.count(name)) return false;
  if (name == "privilege")
    privilege_ = value;
  else
    fields_[name] = value;
  return true;
}

// Reads the text as a decimal number and writes it back with at least four digits: "0001" with bit
// 4 set becomes "0005".
void RobotState::setFlag(int bit, bool on) {
  int flags = number("flags");
  flags = on ? (flags | bit) : (flags & ~bit);
  char text[16];
  std::snprintf(text, sizeof text, "%04d", flags);
  fields_["flags"] = text;
}

// Takes the leading digits only: "12x" gives 12, and an empty or non-numeric text gives 0.
int RobotState::number(const std::string& name) const {
  const std::string& v = fields_.at(name);
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return n;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The lower limit of 1 matters: cameraTick() divides by this rate.
int RobotState::frameRate() const { return std::clamp(number("frame_rate"), 1, 30); }
int RobotState::resolution() const { return std::clamp(number("resolution"), 0, 3); }

}  // namespace rvstandin
