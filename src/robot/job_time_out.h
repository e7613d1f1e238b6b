#pragma once
// interpolateTimeOutValues: the time-out a runner gives a job it is about to run: the job's own
// time-out when it is positive, else that of the step that runs it, else that of the step's
// state machine (0 when none of them has one). A pure look-up; any thread that owns the three.
#include <cstdint>

#include "rtl/interfaces.h"
#include "transport/custom_command_job.h"

class TVSI_StateMachineStep;

// An unassigned job or step raises.
int32_t interpolateTimeOutValues(const IPtr<ICustomCommandJob>& job, TVSI_StateMachineStep* step);
