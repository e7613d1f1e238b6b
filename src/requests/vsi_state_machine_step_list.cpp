/*
 * Keeps a machine's steps in run order and keeps each step's machine pointer in line with its
 * membership. Adding and removing write that pointer directly, so a step must leave its old list
 * before it joins another.
 */
#include "requests/vsi_state_machine_step_list.h"

#include <algorithm>

#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"

TVSI_StateMachineStep* TVSI_StateMachineStepList::at(int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  return steps_[size_t(index)];
}

int32_t TVSI_StateMachineStepList::indexOf(const TVSI_StateMachineStep* step) const {
  auto it = std::find(steps_.begin(), steps_.end(), step);
  return it == steps_.end() ? -1 : int32_t(it - steps_.begin());
}

void TVSI_StateMachineStepList::add(TVSI_StateMachineStep* step) {
  if (!step || indexOf(step) >= 0) return;
  steps_.push_back(step);
  step->stateMachine_ = owner_;
}

void TVSI_StateMachineStepList::remove(TVSI_StateMachineStep* step) {
  int32_t index = indexOf(step);
  if (index < 0) return;
  steps_.erase(steps_.begin() + index);
  step->stateMachine_ = nullptr;
}

void TVSI_StateMachineStepList::move(TVSI_StateMachineStep* step, int32_t index) {
  int32_t from = indexOf(step);
  if (from < 0 || index < 0 || index >= count() || from == index) return;
  // The index is the final position, counted after the step is taken out: moving A to 2 in A, B,
  // C, D gives B, C, D and then B, C, A, D.
  steps_.erase(steps_.begin() + from);
  steps_.insert(steps_.begin() + index, step);
}

void TVSI_StateMachineStepList::sortByLoadedIndex() {
  // The sort is stable, so steps with equal stored values, such as the default 0, keep the order
  // in which they were added.
  std::stable_sort(steps_.begin(), steps_.end(),
                   [](const TVSI_StateMachineStep* a, const TVSI_StateMachineStep* b) {
                     return a->loadedStepIndex() < b->loadedStepIndex();
                   });
}

void TVSI_StateMachineStepList::clear() {
  for (TVSI_StateMachineStep* step : steps_) step->stateMachine_ = nullptr;
  steps_.clear();
}
