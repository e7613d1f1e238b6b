#pragma once
// The robot's state as its status report shows it, and the CGI commands that read and change
// it: rev.cgi's nav actions (drive, camera head, stop, lights, go home and dock) and the Change
// CGIs of volumes and video settings, with the reply body of each. Go home and dock change the
// state field in steps 2 s apart, by due times the owner passes in (plat's clock ticks). Main
// thread only; it never blocks and never reads the clock itself.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "basic_auth.h"
#include "plat/ticks.h"

namespace rvstandin {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The CGI's own spelling for a path's name in any letter case ("Cmd.cgi" is rev.cgi), or the
// name as given for a CGI the robot does not have.
std::string canonicalCgi(const std::string& cgi);

// The 33 fields of the report, in their fixed order.
const std::vector<std::string>& reportFieldNames();
// Whether the command asks for the report (rev.cgi, action 1), whatever else it holds.
bool isReportRequest(const std::string& cgi, const Parameters& parameters);

class RobotState {
 public:
  RobotState();

  // Runs a command of that CGI ("rev.cgi", "ChangeMicVolume.cgi", ...): the reply body, or
  // nothing for a CGI the robot does not have. `now` dates the steps that follow.
  std::optional<std::string> command(const std::string& cgi, const Parameters& parameters,
                                     Login login, plat::Ticks now);
  // The report as the given login sees it, LF ends and a trailing LF; `fields` < 33 stops it
  // after that many fields (and no trailing LF). The old firmware gives no ui_status item.
  std::string report(Login login, int fields = 33) const;

  // Applies the steps that are due by now; the next due time (plat::kNever: none).
  void advance(plat::Ticks now);
  plat::Ticks nextDue() const;

  // REPORT set: a field's value from now on, as given (privilege stays fixed for both logins);
  // false for a name that is not a field.
  bool set(const std::string& name, const std::string& value);

  // The modes of the robot's firmware and behaviour (old firmware, busy) from now on.
  void setModes(bool oldFirmware, int busyMs);

  int frameRate() const;
  int resolution() const;

 private:
  struct Step {
    plat::Ticks due;
    std::vector<std::pair<std::string, std::string>> changes;
  };
  std::string nav(const Parameters& p, Login login, plat::Ticks now);
  void setFlag(int bit, bool on);
  int number(const std::string& name) const;

  std::map<std::string, std::string> fields_;
  std::optional<std::string> privilege_;  // fixed by REPORT set
  std::vector<Step> steps_;
  bool oldFirmware_ = false;
  int busyMs_ = 0;
  plat::Ticks goHomeUntil_ = 0;  // busy mode: a go-home runs until then
};

}  // namespace rvstandin
