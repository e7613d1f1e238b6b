// Damaged job texts: every kind either reads them or refuses them with an Exception, and what
// it read it can write again. The fuzz target does the same with arbitrary texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robot/custom_command_job_kinds.h"
#include "robot/support/golden_job_texts.h"
#include "rtl/exception.h"
#include "transport/custom_command_job.h"

namespace {

const char* const kKinds[] = {"PYTHON_SCRIPT", "RUN_PROGRAM", "HTTP", "GENERIC"};

// How many of the texts every kind read.
int readByEveryKind(const std::vector<std::string>& texts) {
  int read = 0;
  for (const std::string& text : texts)
    for (const char* kind : kKinds) {
      IPtr<ICustomCommandJob> job = createCustomCommandJobByType("robustness", kind);
      try {
        job->setObjectFromString(text);
        job->getObjectAsStringWithSecrets();
        ++read;
      } catch (const Exception&) {
      }
    }
  return read;
}

}  // namespace

TEST(JobTextRobustness, CutAndDamagedTextsAreReadOrRefused) {
  registerCustomCommandJobKinds(customCommandJobKinds());
  const std::string goldens[] = {kRunProgramText, kHttpLocalText, kHttpMaskedText, kPythonText,
                                 kGenericText};
  for (const std::string& golden : goldens) {
    std::vector<std::string> texts;
    for (size_t n = 0; n < golden.size(); n += 3) texts.push_back(golden.substr(0, n));
    for (size_t at = 0; at < golden.size(); at += 5)
      for (char byte : {'"', '\\', ',', ':', '\xFF', '\0'}) {
        std::string damaged = golden;
        damaged[at] = byte;
        texts.push_back(damaged);
      }
    // Each golden text is read by its own kind; most damage is refused.
    EXPECT_GE(readByEveryKind({golden}), 1);
    EXPECT_LT(readByEveryKind(texts), int(texts.size()));
  }
}
