/*
 * Turns a parsed control line into a fault and keeps the armed ones in arming order. readFault
 * runs the readers one after another and stops at the first failure, so a fault it returns has a
 * valid count and the numbers its kind needs. takeFirst then hands out copies and counts the
 * stored fault down, while anyArmed and list only look.
 */
#include "fault_list.h"

#include <algorithm>

namespace standin {

Fault::Fault(const FaultKind& k, const ControlLine& line)
    : kind(k.name), match(line.get("match")), options(line) {}

const FaultKind* readFaultKind(const ControlLine& line, const std::vector<FaultKind>& kinds,
                               std::string& error) {
  if (line.words.empty()) {
    error = "FAULT needs a kind";
    return nullptr;
  }
  const std::string& name = line.words[0];
  const auto kind =
      std::find_if(kinds.begin(), kinds.end(), [&](const FaultKind& k) { return name == k.name; });
  if (kind == kinds.end()) {
    error = "unknown fault " + name;
    return nullptr;
  }
  // The pointer leads into the caller's vector and holds only while that vector lives unchanged.
  return &*kind;
}

bool hasFaultNumbers(const FaultKind& kind, const ControlLine& line, std::string& error) {
  for (const char* key : kind.needs)
    if (line.number(key, -1) < 0) {
      error = std::string(kind.name) + " needs " + key + "=N";
      return false;
    }
  return true;
}

bool readFaultCount(const ControlLine& line, int& remaining, std::string& error) {
  const std::string count = line.get("count", "1");
  if (count == "always") {
    remaining = -1;
    return true;
  }
  // A count that is given but is no number becomes -1 and is refused below; only a missing one
  // becomes 1.
  const long long n = line.number("count", line.has("count") ? -1 : 1);
  if (n < 1) {
    error = "bad count " + count;
    return false;
  }
  // Capped before the cast so that it fits an int: count=5000000 arms 1000000 uses.
  remaining = static_cast<int>(std::min(n, 1000000LL));
  return true;
}

std::optional<Fault> readFault(const ControlLine& line, const std::vector<FaultKind>& kinds,
                               std::string& error) {
  const FaultKind* kind = readFaultKind(line, kinds, error);
  if (!kind) return std::nullopt;
  Fault f(*kind, line);
  if (!readFaultCount(line, f.remaining, error) || !hasFaultNumbers(*kind, line, error))
    return std::nullopt;
  return f;
}

bool matchStarts(const Fault& fault, const std::string& text) {
  // compare() cuts the range at the end of the text, so "ab" is simply unequal to the match "abc".
  return text.compare(0, fault.match.size(), fault.match) == 0;
}

int FaultList::add(Fault fault) {
  // IDs go on counting after clear(), so none is given twice.
  fault.id = nextId_++;
  faults_.push_back(std::move(fault));
  return faults_.back().id;
}

std::optional<Fault> FaultList::takeFirst(const std::string& kind,
                                          const std::function<bool(const Fault&)>& applies) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->kind != kind || !applies(*it)) continue;
    // Copied before the entry can be erased: with count=2 the first caller sees remaining 2 and
    // the second 1, after which the fault is gone. A remaining of -1 is not counted down.
    Fault f = *it;
    if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
    return f;
  }
  return std::nullopt;
}

bool FaultList::anyArmed(const std::string& kind,
                         const std::function<bool(const Fault&)>& applies) const {
  return std::any_of(faults_.begin(), faults_.end(),
                     [&](const Fault& f) { return f.kind == kind && applies(f); });
}

std::vector<std::string> FaultList::list() const {
  std::vector<std::string> out;
  for (const Fault& f : faults_) {
    // The count shown is what is left, so the line's own count is skipped below.
    std::string line = std::to_string(f.id) + " " + f.kind +
                       " count=" + (f.remaining < 0 ? "always" : std::to_string(f.remaining));
    for (const auto& [k, v] : f.options.args)
      if (k != "count") line += " " + percentEncode(k) + "=" + percentEncode(v);
    out.push_back(line);
  }
  return out;
}

}  // namespace standin
