#pragma once
// The job-server stand-in's faults: which kinds a test may arm, what each needs, and that a match
// is compared with the start of a job's type or ID, or of another frame's request type. The list
// itself, its IDs, counts and FAULTS lines are the stand-ins' shared fault list. Main thread only.
//
// Kinds: slow-answer ms=N, hold-answer, drop-answer, disconnect, garbage-frame, identity-again.
#include <optional>
#include <string>
#include <vector>

#include "../common/fault_list.h"

namespace jsstandin {

class Faults : public standin::FaultList {
 public:
  // Arms a fault from "FAULT <kind> key=value ..." (the kind is the line's first word); the new
  // ID, or 0 with `error` set for an unknown kind or a bad option.
  int arm(const standin::ControlLine& line, std::string& error);
  // The first armed fault of that kind whose match starts one of the names (a job's type and
  // ID); it is used up by one.
  std::optional<standin::Fault> take(const std::string& kind,
                                     const std::vector<std::string>& names);
};

}  // namespace jsstandin
