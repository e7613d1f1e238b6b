/*
 * The status is a plain uint8_t, so the compiler admits values above 3; the switch needs its
 * raising default to catch them.
 */
#include "crossthread/parallel_execution_machine_interfaces.h"

#include "rtl/exception.h"

std::string pemTaskStatusToString(TPEMTaskStatus status) {
  switch (status) {
    case PEM_TASK_STATUS_NONE: return "none";
    case PEM_TASK_STATUS_IN_PROGRESS: return "in progress";
    case PEM_TASK_STATUS_SUCCEEDED: return "succeeded";
    case PEM_TASK_STATUS_FAILED: return "failed";
    default: throw Exception("(pemTaskStatusToString) Invalid parallel execution machine status.");
  }
}
