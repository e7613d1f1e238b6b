#pragma once
// What a thread-safe request-step component keeps for each procedural-call simulator that calls
// it: the request step manager of the last execution and the current step. The collection is
// keyed by the simulator's name, trimmed and upper-cased, so names differing only in case or
// surrounding blanks share one entry. GUI thread only: it takes no lock.
#include <map>
#include <memory>
#include <string>

#include "requests/request_step_interfaces.h"
#include "requests/rqs2_thread_safe_request_step.h"

class TPCSPerInstanceData {
 public:
  IPtr<IManageRequestSteps> requestStepManager;
  IPtr<IRQS2_ThreadSafeRequestStep> requestStep;
};

class TPCSPerInstanceDataCollection {
 public:
  // nullptr when the simulator has no entry.
  TPCSPerInstanceData* find(const std::string& simulatorName) const;
  // A new empty entry; an existing key raises.
  TPCSPerInstanceData* add(const std::string& simulatorName);
  TPCSPerInstanceData* findOrAdd(const std::string& simulatorName);
  // Frees every entry (their steps and managers are released).
  void clear();
  int count() const { return int(entries_.size()); }

 private:
  static std::string keyOf(const std::string& simulatorName);
  std::map<std::string, std::unique_ptr<TPCSPerInstanceData>> entries_;
};
