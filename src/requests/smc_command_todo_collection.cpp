#include "requests/smc_command_todo_collection.h"

#include <algorithm>

#include "rtl/exception.h"

void TSMC_CommandTodoCollection::addTodo(const IPtr<IStateMachineTodo>& todo) {
  if (!todo)
    throw Exception(
        "(TSMC_CommandTodoCollection.addTodo) The todo interface object is unassigned.");
  std::lock_guard guard(lock_);
  if (std::find(list_.begin(), list_.end(), todo) != list_.end())
    throw Exception(
        "(TSMC_CommandTodoCollection.addTodo) The todo interface object is already a member of "
        "the collection.");
  list_.push_back(todo);
}

bool TSMC_CommandTodoCollection::isTodoMember(const IPtr<IStateMachineTodo>& todo) {
  std::lock_guard guard(lock_);
  return todo && std::find(list_.begin(), list_.end(), todo) != list_.end();
}

void TSMC_CommandTodoCollection::getOldestTodo(IPtr<IStateMachineTodo>& todo) {
  std::lock_guard guard(lock_);
  todo = list_.empty() ? nullptr : list_.front();
}

void TSMC_CommandTodoCollection::removeOldestTodo(IPtr<IStateMachineTodo>& todo) {
  // With A and B stored, the first call yields A, the next B, the third nil. The caller's variable
  // is assigned after unlocking, so releasing its former object cannot run code under the lock.
  IPtr<IStateMachineTodo> removed;
  {
    std::lock_guard guard(lock_);
    if (!list_.empty()) {
      removed = list_.front();
      list_.erase(list_.begin());
    }
  }
  todo = removed;
}

int TSMC_CommandTodoCollection::count() {
  std::lock_guard guard(lock_);
  return int(list_.size());
}
