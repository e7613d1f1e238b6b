/*
 * Keeps the task order and each task's machine pointer in step: a task gets the pointer on joining
 * the list and loses it on leaving.
 */
#include "crossthread/pem_task_list.h"

#include <algorithm>

#include "crossthread/pem_task.h"
#include "vcl/component.h"

TVSI_PEM_Task* TVSI_PEM_TaskList::get(int index) const {
  if (index < 0 || index >= count()) RaiseListIndexError(index);
  return tasks_[size_t(index)];
}

int TVSI_PEM_TaskList::indexOf(const TVSI_PEM_Task* task) const {
  auto it = std::find(tasks_.begin(), tasks_.end(), task);
  return it == tasks_.end() ? -1 : int(it - tasks_.begin());
}

void TVSI_PEM_TaskList::add(TVSI_PEM_Task* task) {
  if (!task || indexOf(task) >= 0) return;
  tasks_.push_back(task);
  task->machine_ = machine_;
}

void TVSI_PEM_TaskList::remove(TVSI_PEM_Task* task) {
  const int index = indexOf(task);
  if (index < 0) return;
  tasks_.erase(tasks_.begin() + index);
  task->machine_ = nullptr;
}

void TVSI_PEM_TaskList::move(int fromIndex, int toIndex) {
  TVSI_PEM_Task* task = get(fromIndex);
  get(toIndex);
  tasks_.erase(tasks_.begin() + fromIndex);
  tasks_.insert(tasks_.begin() + toIndex, task);
}

void TVSI_PEM_TaskList::clear() {
  for (TVSI_PEM_Task* task : tasks_) task->machine_ = nullptr;
  tasks_.clear();
}
