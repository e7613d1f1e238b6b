#include "faults.h"

#include <algorithm>

namespace jsstandin {

namespace {

const std::vector<standin::FaultKind>& kinds() {
  static const std::vector<standin::FaultKind> table = {
      {"slow-answer", {"ms"}}, {"hold-answer", {}},   {"drop-answer", {}},
      {"disconnect", {}},      {"garbage-frame", {}}, {"identity-again", {}},
  };
  return table;
}

}  // namespace

int Faults::arm(const standin::ControlLine& line, std::string& error) {
  const standin::FaultKind* kind = standin::readFaultKind(line, kinds(), error);
  if (!kind) return 0;
  standin::Fault f(*kind, line);
  if (!standin::readFaultCount(line, f.remaining, error) ||
      !standin::hasFaultNumbers(*kind, line, error))
    return 0;
  return add(std::move(f));
}

std::optional<standin::Fault> Faults::take(const std::string& kind,
                                           const std::vector<std::string>& names) {
  return takeFirst(kind, [&](const standin::Fault& f) {
    return f.match.empty() || std::any_of(names.begin(), names.end(), [&](const std::string& n) {
             return standin::matchStarts(f, n);
           });
  });
}

}  // namespace jsstandin
