#pragma once
// The faults a test has armed through a stand-in's control channel, and the reading of what every
// "FAULT <kind> key=value ..." line holds: a kind (the line's first word), an optional match, a
// count (1 unless told; "always") and the kind's own options. Each armed fault has an ID (from 1);
// one that applies is used up by one; FAULTS lists what is armed. Which kinds there are, what
// else they need and what a match is compared with are each stand-in's own (its faults.h).
// Main thread only. A hold never waits for time: only RELEASE ends it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control_line.h"

namespace standin {

// A kind of fault a stand-in knows, with the options it needs as whole numbers >= 0.
struct FaultKind {
  const char* name;
  std::vector<const char*> needs;
};

struct Fault {
  int id = 0;
  std::string kind;
  std::string match;
  int remaining = 1;  // -1: always
  ControlLine options;

  Fault() = default;
  // A fault of that kind from its line: the line's match and the line as its options.
  Fault(const FaultKind& kind, const ControlLine& line);
  std::string label() const { return kind + "#" + std::to_string(id); }
  long long number(const char* key, long long otherwise) const {
    return options.number(key, otherwise);
  }
};

// The kind the line names (its first word) among kinds; nullptr with `error` set for a line
// without a kind or an unknown one.
const FaultKind* readFaultKind(const ControlLine& line, const std::vector<FaultKind>& kinds,
                               std::string& error);
// Whether the line holds each option the kind needs as a whole number >= 0; false with `error`.
bool hasFaultNumbers(const FaultKind& kind, const ControlLine& line, std::string& error);
// The line's count into `remaining`: count=N (1 or more, at most a million), count=always (-1),
// none 1. False with `error` for any other count.
bool readFaultCount(const ControlLine& line, int& remaining, std::string& error);
// The fault a line arms, read in the usual order (its kind, its count, the numbers the kind
// needs); nullopt with `error` set at the first that is wrong. A stand-in that checks in another
// order reads with the three above.
std::optional<Fault> readFault(const ControlLine& line, const std::vector<FaultKind>& kinds,
                               std::string& error);
// Whether `text` starts with the fault's match (an empty match starts every text).
bool matchStarts(const Fault& fault, const std::string& text);

class FaultList {
 public:
  // Arms the fault under the next ID; that ID.
  int add(Fault fault);
  // The first armed fault of that kind that `applies` to; it is used up by one.
  std::optional<Fault> takeFirst(const std::string& kind,
                                 const std::function<bool(const Fault&)>& applies);
  // Whether one such is armed, without using it.
  bool anyArmed(const std::string& kind, const std::function<bool(const Fault&)>& applies) const;
  // One line a fault, in arming order: "<id> <kind> count=<n|always> <key=value of its line ...>".
  std::vector<std::string> list() const;
  void clear() { faults_.clear(); }

 private:
  int nextId_ = 1;
  std::vector<Fault> faults_;
};

}  // namespace standin
