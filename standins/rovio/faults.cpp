/*
 * Turns a control line into an armed fault after checking its options, and finds the fault that
 * applies to a command. arm adds to the inherited list only when every check has passed; take and
 * takeIf both search it through takeFirst.
 */
#include "faults.h"

namespace rvstandin {

namespace {

// Beside each kind stand the option names that arm has hasFaultNumbers check.
const std::vector<standin::FaultKind>& kinds() {
  static const std::vector<standin::FaultKind> table = {
      {"delay", {"ms"}},
      {"hold", {}},
      {"close-after-reply", {}},
      {"close-before-reply", {}},
      {"status", {"code"}},
      {"partial-report", {"fields"}},
      {"report-garbage", {}},
      {"camera-stall", {"after", "bytes"}},
      {"camera-status", {"code"}},
      {"camera-no-boundary", {}},
      {"camera-empty-boundary", {}},
      {"rtsp-status", {"code"}},
      {"rtsp-no-session", {}},
      {"rtsp-empty-session", {}},
      {"mic-bad-packet", {}},
      {"mic-bad-length", {"length"}},
  };
  return table;
}

}  // namespace

int Faults::arm(const standin::ControlLine& line, std::string& error) {
  const standin::FaultKind* kind = standin::readFaultKind(line, kinds(), error);
  if (!kind || !standin::hasFaultNumbers(*kind, line, error)) return 0;
  standin::Fault f(*kind, line);
  // A missing "then" counts as "hold"; other kinds skip this check.
  const std::string then = line.get("then", "hold");
  if (f.kind == "camera-stall" && then != "hold" && then != "close") {
    error = "camera-stall then=close|hold";
    return 0;
  }
  // An RTSP status fault names its method as the match.
  if (f.kind == "rtsp-status") f.match = line.get("method", f.match);
  if (!standin::readFaultCount(line, f.remaining, error)) return 0;
  return add(std::move(f));
}

std::optional<standin::Fault> Faults::take(const std::string& kind, const std::string& command) {
  return takeIf(kind, command, [](const standin::Fault&) { return true; });
}

std::optional<standin::Fault> Faults::takeIf(
    const std::string& kind, const std::string& command,
    const std::function<bool(const standin::Fault&)>& applies) {
  // Both tests sit inside the predicate, so a fault that fails either one is passed over and not
  // used up.
  return takeFirst(kind, [&](const standin::Fault& f) {
    return standin::matchStarts(f, command) && applies(f);
  });
}

}  // namespace rvstandin
