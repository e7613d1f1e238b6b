/*
 * Returns the first positive time-out, going from the most specific holder to the most general.
 */
#include "robot/job_time_out.h"

#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "rtl/exception.h"

int32_t interpolateTimeOutValues(const IPtr<ICustomCommandJob>& job, TVSI_StateMachineStep* step) {
  if (!job) throw Exception("(interpolateTimeOutValues) The custom command job is unassigned.");
  if (!step) throw Exception("(interpolateTimeOutValues) The state machine step is unassigned.");
  // Zero and negative both mean "not set": a job at 0 under a step at 30 gets 30.
  if (job->getTimeOutSeconds() > 0) return job->getTimeOutSeconds();
  if (step->timeoutSeconds > 0) return step->timeoutSeconds;
  if (step->stateMachine() && step->stateMachine()->vsi_TimeOutSeconds > 0)
    return step->stateMachine()->vsi_TimeOutSeconds;
  return 0;
}
