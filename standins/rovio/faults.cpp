#include "faults.h"

#include <algorithm>

namespace rvstandin {

namespace {

// Each kind with the numeric options it needs.
struct Kind {
  const char* name;
  std::vector<const char*> needs;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table = {
      {"delay", {"ms"}},           {"hold", {}},
      {"close-after-reply", {}},   {"close-before-reply", {}},
      {"status", {"code"}},        {"partial-report", {"fields"}},
      {"report-garbage", {}},      {"camera-stall", {"after", "bytes"}},
      {"camera-status", {"code"}}, {"camera-no-boundary", {}},
      {"rtsp-status", {"code"}},   {"rtsp-no-session", {}},
      {"rtsp-empty-session", {}},  {"mic-bad-packet", {}},
  };
  return table;
}

bool matches(const Fault& f, const std::string& kind, const std::string& command) {
  return f.kind == kind && command.compare(0, f.match.size(), f.match) == 0;
}

}  // namespace

int Faults::arm(const ControlLine& line, std::string& error) {
  if (line.words.empty()) {
    error = "FAULT needs a kind";
    return 0;
  }
  Fault f;
  f.kind = line.words[0];
  const auto kind =
      std::find_if(kinds().begin(), kinds().end(), [&](const Kind& k) { return f.kind == k.name; });
  if (kind == kinds().end()) {
    error = "unknown fault " + f.kind;
    return 0;
  }
  for (const char* key : kind->needs)
    if (line.number(key, -1) < 0) {
      error = f.kind + " needs " + key + "=N";
      return 0;
    }
  const std::string then = line.get("then", "hold");
  if (f.kind == "camera-stall" && then != "hold" && then != "close") {
    error = "camera-stall then=close|hold";
    return 0;
  }
  // An RTSP status fault names its method as the match.
  f.match = f.kind == "rtsp-status" ? line.get("method", line.get("match")) : line.get("match");
  const std::string count = line.get("count", "1");
  if (count == "always") {
    f.remaining = -1;
  } else {
    const long long n = line.number("count", line.has("count") ? -1 : 1);
    if (n < 1) {
      error = "bad count " + count;
      return 0;
    }
    f.remaining = static_cast<int>(std::min(n, 1000000LL));
  }
  f.options = line;
  f.id = nextId_++;
  faults_.push_back(f);
  return f.id;
}

std::optional<Fault> Faults::take(const std::string& kind, const std::string& command) {
  return takeIf(kind, command, [](const Fault&) { return true; });
}

std::optional<Fault> Faults::takeIf(const std::string& kind, const std::string& command,
                                    const std::function<bool(const Fault&)>& applies) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!matches(*it, kind, command) || !applies(*it)) continue;
    Fault f = *it;
    if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

std::vector<std::string> Faults::list() const {
  std::vector<std::string> out;
  for (const Fault& f : faults_) {
    std::string line = std::to_string(f.id) + " " + f.kind +
                       " count=" + (f.remaining < 0 ? "always" : std::to_string(f.remaining));
    for (const auto& [k, v] : f.options.args)
      if (k != "count") line += " " + percentEncode(k) + "=" + percentEncode(v);
    out.push_back(line);
  }
  return out;
}

}  // namespace rvstandin
