#pragma once
// The robot stand-in's faults: which kinds a test may arm, what each needs, and that a match is
// compared with the start of the command ("<cgi>?<parameters>" for HTTP, the method for RTSP).
// The list itself, its IDs, counts and FAULTS lines are the stand-ins' shared fault list. Main
// thread only.
#include <functional>
#include <optional>
#include <string>

#include "../common/fault_list.h"

namespace rvstandin {

class Faults : public standin::FaultList {
 public:
  // Arms a fault from "FAULT <kind> key=value ..." (the kind is the line's first word); the new
  // ID, or 0 with `error` set for an unknown kind or a missing or bad option.
  int arm(const standin::ControlLine& line, std::string& error);
  // The first armed fault of that kind whose match starts `command`; it is used up by one.
  std::optional<standin::Fault> take(const std::string& kind, const std::string& command);
  // As take, for the first one that `applies` too.
  std::optional<standin::Fault> takeIf(const std::string& kind, const std::string& command,
                                       const std::function<bool(const standin::Fault&)>& applies);
};

}  // namespace rvstandin
