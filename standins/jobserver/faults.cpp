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
  std::optional<standin::Fault> f = standin::readFault(line, kinds(), error);
  return f ? add(std::move(*f)) : 0;
}

std::optional<standin::Fault> Faults::take(const std::string& kind,
                                           const std::vector<std::string>& names) {
  // A fault armed without a match fits whatever the names are, even an empty list; with one, a
  // single name that passes matchStarts is enough.
  return takeFirst(kind, [&](const standin::Fault& f) {
    return f.match.empty() || std::any_of(names.begin(), names.end(), [&](const std::string& n) {
             return standin::matchStarts(f, n);
           });
  });
}

}  // namespace jsstandin
