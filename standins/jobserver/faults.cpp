#include "faults.h"

#include <algorithm>

namespace jsstandin {

namespace {

const char* const kKinds[] = {"slow-answer", "hold-answer",   "drop-answer",
                              "disconnect",  "garbage-frame", "identity-again"};

bool matches(const Fault& f, const std::string& kind, const std::vector<std::string>& names) {
  if (f.kind != kind) return false;
  if (f.match.empty()) return true;
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return name.compare(0, f.match.size(), f.match) == 0;
  });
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
  if (f.kind == "slow-answer" && line.number("ms", -1) < 0) {
    error = "slow-answer needs ms=N";
    return 0;
  }
  f.options = line;
  f.id = nextId_++;
  faults_.push_back(f);
  return f.id;
}

std::optional<Fault> Faults::take(const std::string& kind, const std::vector<std::string>& names) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!matches(*it, kind, names)) continue;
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

}  // namespace jsstandin
