// Feeds arbitrary texts to the job text reader of every job kind, and to the statistics reader:
// any input must end in a refusal (an Exception) or a job, never in a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "robot/custom_command_job_kinds.h"
#include "rtl/exception.h"
#include "transport/custom_command_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (registerCustomCommandJobKinds(customCommandJobKinds()), true);
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* type : {"PYTHON_SCRIPT", "RUN_PROGRAM", "HTTP", "GENERIC"}) {
    IPtr<ICustomCommandJob> job = createCustomCommandJobByType("ccj_text_fuzz", type);
    try {
      job->setObjectFromString(text);
      // What was read must write again.
      job->getObjectAsString();
      job->getObjectAsStringWithSecrets();
      job->getReport();
    } catch (const Exception&) {
    }
  }
  TCustomCommandJobStatistics statistics;
  try {
    statistics.setObjectFromString(text);
    statistics.getObjectAsString();
    statistics.getReport();
  } catch (const Exception&) {
  }
  return 0;
}
