#pragma once
// The client stand-in's faults: which kinds a test may arm, what each needs, and that a match is
// compared with the start of the command. The list itself, its IDs, counts and FAULTS lines are
// the stand-ins' shared fault list. Main thread only.
//
// Kinds: delay-reply ms=N, hold-reply, hang-receive ms=N, drop-reply, error text="<n> <text>",
// split-read size=N, second-stream, restart.
#include <optional>
#include <string>

#include "../common/fault_list.h"

namespace skstandin {

class Faults : public standin::FaultList {
 public:
  // Arms a fault from "FAULT <kind> key=value ..." (the kind is the line's first word); the new
  // ID, or 0 with `error` set for an unknown kind or a bad option.
  int arm(const standin::ControlLine& line, std::string& error);
  // The first armed fault of that kind whose match starts `command`; it is used up by one.
  std::optional<standin::Fault> take(const std::string& kind, const std::string& command);
  // Whether one is armed, without using it.
  bool armed(const std::string& kind, const std::string& command) const;
};

}  // namespace skstandin
