#pragma once
// The faults a test arms through the control channel: each has an ID (from 1), a kind, an
// optional match (compared with the start of the command: "<cgi>?<parameters>" for HTTP, the
// method for RTSP), a count (1 unless told; "always") and its own options. A fault that applies
// is used up by one; FAULTS lists what is armed. Main thread only. A hold never waits for time:
// only RELEASE ends it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control_line.h"

namespace rvstandin {

struct Fault {
  int id = 0;
  std::string kind;
  std::string match;
  int remaining = 1;  // -1: always
  ControlLine options;

  std::string label() const { return kind + "#" + std::to_string(id); }
  long long number(const char* key, long long otherwise) const {
    return options.number(key, otherwise);
  }
};

class Faults {
 public:
  // Arms a fault from "FAULT <kind> key=value ..." (the kind is the line's first word); the new
  // ID, or 0 with `error` set for an unknown kind or a missing or bad option.
  int arm(const ControlLine& line, std::string& error);
  // The first armed fault of that kind whose match starts `command`; it is used up by one.
  std::optional<Fault> take(const std::string& kind, const std::string& command);
  // As take, for the first one that `applies` too.
  std::optional<Fault> takeIf(const std::string& kind, const std::string& command,
                              const std::function<bool(const Fault&)>& applies);
  std::vector<std::string> list() const;
  void clear() { faults_.clear(); }

 private:
  int nextId_ = 1;
  std::vector<Fault> faults_;
};

}  // namespace rvstandin
