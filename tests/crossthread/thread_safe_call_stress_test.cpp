// Many workers call thread-safe components on the GUI thread at once, with answers that come
// after random delays and one call in ten failing: each call returns exactly once, with its own
// outcome, and nothing is left behind.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/support/procsim_fixture.h"

namespace pcstest {

using hubtest::pumpUntilIdle;
namespace {

constexpr int kWorkers = 8;
constexpr int kCallsPerWorker = 500;

// The worker alone writes outcomes; the GUI thread reads them after it has seen done set, and that
// atomic store and load make the entries visible to it.
struct WorkerLog {
  std::vector<std::string> outcomes;  // per call: "ok <answer>" or "failed <message>"
  std::atomic<bool> done{false};
};

class StressTest : public ProcSimTest {
 protected:
  // GUI thread: a delay of 0 to 40 ms; one call in ten fails.
  TThreadSafeRequestStepComponent* randomComponent(const std::string& name) {
    TThreadSafeRequestStepComponent* component = newComponent(name, 10);
    // Handlers of both components run on the GUI thread, so rng, decisions and requestIDs need no
    // lock.
    component->vsi_OnExecuteStep_threadsafe = [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                     const IPtr<IPostMessageUserData>&) {
      Variant input;
      parmsOf(step)->getNVP2Input("token", input);
      const std::string token = VarToStr(input);
      // Each execution draws twice from the seeded generator, so the number of failures is
      // repeatable, but which token fails depends on the order in which requests arrive. The
      // choice is therefore recorded for the final comparison.
      const bool fail = rng() % 10 == 0;
      // emplace reports false for a token already present, which exposes a request executed twice.
      EXPECT_TRUE(decisions.emplace(token, fail).second) << "executed twice: " << token;
      requestIDs.push_back(step->getRequestID());
      // The copy captured below holds a reference, keeping the step alive until the delayed
      // answer.
      IPtr<IRQS2_ThreadSafeRequestStep> keep = step;
      later.after(UINT(rng() % 41), [keep, token, fail] {
        if (fail)
          keep->triggerFailureNotification(IPtr<IErrorObject>(
              new TErrorObject("(stress) refused " + token, "STRESS", false, false, "", nullptr)));
        else
          asStep(keep)->sendSimpleResult(simpleResult("answer", token + " answered"));
      });
    };
    component->vsi_OnProcessResults_threadsafe = passBackResults();
    return component;
  }

  std::mt19937 rng{20261217};
  std::map<std::string, bool> decisions;  // GUI thread: token -> failed
  std::vector<std::string> requestIDs;    // GUI thread
};

TEST_F(StressTest, EveryCallReturnsOnceWithItsOwnOutcomeAndNothingLeaks) {
  TThreadSafeRequestStepComponent* components[2] = {randomComponent("tscStressA"),
                                                    randomComponent("tscStressB")};
  std::array<WorkerLog, kWorkers> logs;
  for (int w = 0; w < kWorkers; ++w) {
    WorkerLog& log = logs[w];
    TThreadSafeRequestStepComponent* component = components[w % 2];
    // The simulator runs this work repeatedly until terminateWorkerThread, one call per run. The
    // log's size numbers the call, so worker 3 sends w3c0 to w3c499.
    TProceduralCallSimulator* simulator = newSimulator(
        "pcsStress" + std::to_string(w),
        [&log, component, w, this](TProceduralCallSimulator* self) {
          const int n = int(log.outcomes.size());
          const std::string token = "w" + std::to_string(w) + "c" + std::to_string(n);
          IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
          parms->setNVP2Input("token", Variant(token));
          try {
            component->executeRegular(self, parms, 0);
            Variant value;
            parms->getNVP2Output("pass_back", value);
            log.outcomes.push_back("ok " + VarToStr(value));
          } catch (const EAsyncTaskError& E) {
            std::string message;
            E.getErrorObject()->getErrorMessage(message);
            // Keeps the first line only; without a line break find gives npos and the whole
            // message stays.
            log.outcomes.push_back("failed " + message.substr(0, message.find('\r')));
          } catch (const Exception& E) {
            // Matches neither expected form, so the comparison below fails and shows the
            // exception's class.
            log.outcomes.push_back(std::string("unexpected ") + E.ClassName() + ": " + E.Message);
          }
          // Every path above adds exactly one outcome, so the count reaches 500 once. done is set
          // last, when the log is final.
          if (int(log.outcomes.size()) == kCallsPerWorker) {
            self->terminateWorkerThread();
            log.done.store(true);
          }
        });
    simulator->start();
  }
  ASSERT_TRUE(hubtest::pumpUntil(
      [&] {
        for (const WorkerLog& log : logs)
          if (!log.done.load()) return false;
        return true;
      },
      3600 * 1000));
  pumpUntilIdle();

  int failures = 0;
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_EQ(int(logs[w].outcomes.size()), kCallsPerWorker);
    for (int n = 0; n < kCallsPerWorker; ++n) {
      const std::string token = "w" + std::to_string(w) + "c" + std::to_string(n);
      auto decision = decisions.find(token);
      ASSERT_NE(decision, decisions.end()) << token;
      // For w3c7 this is either "ok w3c7 answered" or "failed (stress) refused w3c7", so an answer
      // delivered to the wrong worker is noticed.
      const std::string expected =
          decision->second ? "failed (stress) refused " + token : "ok " + token + " answered";
      ASSERT_EQ(logs[w].outcomes[n], expected);
      failures += decision->second;
    }
  }
  EXPECT_EQ(int(decisions.size()), kWorkers * kCallsPerWorker);
  // Of 4000 calls about 400 should fail; the bounds of 200 and 800 confirm that both outcomes were
  // really exercised.
  EXPECT_GT(failures, kWorkers * kCallsPerWorker / 20);
  EXPECT_LT(failures, kWorkers * kCallsPerWorker / 5);
  // A set drops duplicates, so equal sizes mean that no request ID was used twice.
  EXPECT_EQ(std::set<std::string>(requestIDs.begin(), requestIDs.end()).size(), requestIDs.size());
  for (const std::string& id : requestIDs) {
    IPtr<IRequestStep> listed;
    table->find(id, listed);
    ASSERT_FALSE(listed) << "step left in the table: " << id;
  }
  EXPECT_EQ(later.pending(), 0u);
  EXPECT_EQ(TCountedParms::live.load(), 0) << "every parameter record has been freed";
}

}  // namespace
}  // namespace pcstest
