/*
 * Checks a fault line against the table of known kinds and their options before adding it to the
 * shared list, which take() and armed() then search by the start of a command.
 */
#include "faults.h"

namespace skstandin {

namespace {

const std::vector<standin::FaultKind>& kinds() {
  static const std::vector<standin::FaultKind> table = {
      {"delay-reply", {"ms"}}, {"hold-reply", {}}, {"hang-receive", {"ms"}}, {"drop-reply", {}},
      {"error", {}},           {"split-read", {}}, {"second-stream", {}},    {"restart", {}},
  };
  return table;
}

}  // namespace

int Faults::arm(const standin::ControlLine& line, std::string& error) {
  std::optional<standin::Fault> f = standin::readFault(line, kinds(), error);
  if (!f) return 0;
  // A missing size reads as 0 and is refused along with zero and negative ones, before the fault
  // gets an ID.
  if (f->kind == "split-read" && line.number("size", 0) < 1) {
    error = "split-read needs size=N";
    return 0;
  }
  if (f->kind == "error" && line.get("text").empty()) {
    error = "error needs text=\"<n> <text>\"";
    return 0;
  }
  return add(std::move(*f));
}

std::optional<standin::Fault> Faults::take(const std::string& kind, const std::string& command) {
  // take() uses the fault up and armed() only looks, both with the same match, so they agree on
  // which commands are hit.
  return takeFirst(kind, [&](const standin::Fault& f) { return standin::matchStarts(f, command); });
}

bool Faults::armed(const std::string& kind, const std::string& command) const {
  return anyArmed(kind, [&](const standin::Fault& f) { return standin::matchStarts(f, command); });
}

}  // namespace skstandin
