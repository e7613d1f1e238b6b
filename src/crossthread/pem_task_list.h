#pragma once
// TVSI_PEM_TaskList: the tasks of one parallel execution machine, in list order. A task added
// gets the list's machine as its machine; a task removed gets none. It owns no task. GUI thread
// only.
#include <vector>

class TVSI_ParallelExecutionMachine;
class TVSI_PEM_Task;

class TVSI_PEM_TaskList {
 public:
  explicit TVSI_PEM_TaskList(TVSI_ParallelExecutionMachine* machine) : machine_(machine) {}
  // The tasks still listed lose their machine.
  ~TVSI_PEM_TaskList() { clear(); }
  TVSI_PEM_TaskList(const TVSI_PEM_TaskList&) = delete;
  TVSI_PEM_TaskList& operator=(const TVSI_PEM_TaskList&) = delete;

  TVSI_ParallelExecutionMachine* machine() const { return machine_; }
  int count() const { return int(tasks_.size()); }
  // An index out of range raises the list index error.
  TVSI_PEM_Task* get(int index) const;
  // -1 when not listed.
  int indexOf(const TVSI_PEM_Task* task) const;
  void add(TVSI_PEM_Task* task);
  // A task not listed is ignored.
  void remove(TVSI_PEM_Task* task);
  // Moves the task at fromIndex to toIndex; both must be in range.
  void move(int fromIndex, int toIndex);
  void clear();

 private:
  TVSI_ParallelExecutionMachine* machine_;  // not owned
  std::vector<TVSI_PEM_Task*> tasks_;       // not owned
};
