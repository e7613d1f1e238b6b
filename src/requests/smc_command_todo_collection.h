#pragma once
// TSMC_CommandTodoCollection: the todos whose runs a state-machine controller has started, oldest
// first, each at most once. Every operation holds the collection's lock, so any thread may call
// it; it never calls out while it holds the lock.
#include <mutex>
#include <vector>

#include "requests/state_machine_todo.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"

class TSMC_CommandTodoCollection : public TObject {
 public:
  RTL_CLASS_NAME(TSMC_CommandTodoCollection, TObject)
  TSMC_CommandTodoCollection() = default;
  TSMC_CommandTodoCollection(const TSMC_CommandTodoCollection&) = delete;
  TSMC_CommandTodoCollection& operator=(const TSMC_CommandTodoCollection&) = delete;

  // Appends; a nil todo or one that is already a member raises.
  void addTodo(const IPtr<IStateMachineTodo>& todo);
  // Identity test.
  bool isTodoMember(const IPtr<IStateMachineTodo>& todo);
  // The first member, nil when empty.
  void getOldestTodo(IPtr<IStateMachineTodo>& todo);
  // Takes the first member out and returns it, nil when empty.
  void removeOldestTodo(IPtr<IStateMachineTodo>& todo);
  int count();

 private:
  std::mutex lock_;
  std::vector<IPtr<IStateMachineTodo>> list_;
};
