#include "faults.h"

#include <algorithm>

namespace skstandin {

namespace {

const char* const kKinds[] = {"delay-reply", "hold-reply", "hang-receive",  "drop-reply",
                              "error",       "split-read", "second-stream", "restart"};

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
  if (std::find(std::begin(kKinds), std::end(kKinds), f.kind) == std::end(kKinds)) {
    error = "unknown fault " + f.kind;
    return 0;
  }
  f.match = line.get("match");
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
  const bool needsMs = f.kind == "delay-reply" || f.kind == "hang-receive";
  if (needsMs && line.number("ms", -1) < 0) {
    error = f.kind + " needs ms=N";
    return 0;
  }
  if (f.kind == "split-read" && line.number("size", 0) < 1) {
    error = "split-read needs size=N";
    return 0;
  }
  if (f.kind == "error" && line.get("text").empty()) {
    error = "error needs text=\"<n> <text>\"";
    return 0;
  }
  f.options = line;
  f.id = nextId_++;
  faults_.push_back(f);
  return f.id;
}

std::optional<Fault> Faults::take(const std::string& kind, const std::string& command) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!matches(*it, kind, command)) continue;
    Fault f = *it;
    if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

bool Faults::armed(const std::string& kind, const std::string& command) const {
  return std::any_of(faults_.begin(), faults_.end(),
                     [&](const Fault& f) { return matches(f, kind, command); });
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

}  // namespace skstandin
