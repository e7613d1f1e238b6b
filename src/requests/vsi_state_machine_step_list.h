#pragma once
// TVSI_StateMachineStepList: the plain list of a machine's steps, in run order. Adding a step
// makes the list's owner its machine; removing it clears the step's machine. GUI thread only;
// it never owns or frees its steps.
#include <cstdint>
#include <vector>

class TVSI_StateMachine;
class TVSI_StateMachineStep;

class TVSI_StateMachineStepList {
 public:
  explicit TVSI_StateMachineStepList(TVSI_StateMachine* owner) : owner_(owner) {}

  int32_t count() const { return int32_t(steps_.size()); }
  // nullptr out of range.
  TVSI_StateMachineStep* at(int32_t index) const;
  // -1 when absent.
  int32_t indexOf(const TVSI_StateMachineStep* step) const;
  // Appends (a step already listed stays where it is).
  void add(TVSI_StateMachineStep* step);
  void remove(TVSI_StateMachineStep* step);
  // Moves the step to index (0 <= index < count).
  void move(TVSI_StateMachineStep* step, int32_t index);
  // Sorts by each step's stored form order.
  void sortByLoadedIndex();
  // Clears every step's machine and the list.
  void clear();

 private:
  TVSI_StateMachine* owner_;
  std::vector<TVSI_StateMachineStep*> steps_;
};
