/*
 * Joins a task to its machine on loading or assignment and takes it off on destruction. Each
 * change goes through the machine; machine_ is never assigned here.
 */
#include "crossthread/pem_task.h"

#include "crossthread/parallel_execution_machine.h"

TVSI_PEM_Task::TVSI_PEM_Task(TComponent* AOwner)
    : TCustomControl(AOwner), waitingForConditionMsgsMgr_(new TWaitingForConditionMsgsMgr()) {}

TVSI_PEM_Task::~TVSI_PEM_Task() {
  if (machine_) machine_->RemoveTask(this);
}

int TVSI_PEM_Task::taskIndex() const { return machine_ ? machine_->tasks().indexOf(this) : -1; }

void TVSI_PEM_Task::setTaskIndex(int value) {
  // With three tasks, 0 to 2 are accepted.
  if (!machine_ || value < 0 || value >= machine_->tasks().count()) return;
  machine_->moveTask(taskIndex(), value);
}

void TVSI_PEM_Task::setParallelExecutionMachine(TVSI_ParallelExecutionMachine* machine) {
  if (machine == machine_) return;
  // The old machine must let go before the new one inserts; a nil machine stops after this
  // removal.
  if (machine_) machine_->RemoveTask(this);
  if (!machine) return;
  SetParent(machine);
  machine->insertTask(this);
}

std::string TVSI_PEM_Task::getAbout() const {
  // Gives "Pem1.Task1: Load", or ".Task1: Load" without a machine.
  return (machine_ ? machine_->Name() : std::string()) + "." + Name() + ": " + vsi_Description;
}

void TVSI_PEM_Task::cleanUp() { waitingForConditionMsgsMgr_.reset(); }

void TVSI_PEM_Task::Loaded() {
  TCustomControl::Loaded();
  // Under another kind of parent the task joins nothing.
  if (auto* machine = dynamic_cast<TVSI_ParallelExecutionMachine*>(Parent()))
    setParallelExecutionMachine(machine);
}
