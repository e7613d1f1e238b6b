// Jobs through the job-server stand-in: each is answered once, on the requester's header and
// request ID, with ccjJobIsCompleted true and the fields of its kind; program outcomes, jobs of
// kinds it does not run, unreadable jobs, and time-outs that set both the time-out and the error
// flag.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plat/files.h"
#include "plat/known_folders.h"
#include "standins/support/jobserver_standin_fixture.h"

namespace {

using jstest::JobserverStandinTest;
using jstest::pump;

TEST_F(JobserverStandinTest, AProgramJobIsAnsweredOnceOnTheRequestersHeaderAndRequestID) {
  startIdentified();
  auto job = programJob("/bin/echo", {{"a", "1"}, {"b", "x y"}});
  job->setTimeOutSeconds(20);
  // A field of the requester's own travels back on the answer's header.
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  header->setPipeRequestIDChain("{CHAIN-1}");
  const std::string id = submit(job, header);
  const jstest::Answer a = waitAnswer(id);
  ASSERT_TRUE(a.job) << jstest::JobserverStandinTest::output();
  EXPECT_EQ(a.header->getPipeMessageID(), PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  EXPECT_EQ(a.header->getPipeRequestType(), PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB);
  EXPECT_EQ(a.header->getPipeRequestID(), id);
  EXPECT_EQ(a.header->getPipeObjectType(), PIPE_OBJECT_TYPE_CCJ);
  EXPECT_EQ(a.header->getPipeRequestIDChain(), "{CHAIN-1}");
  IPtr<IPipeMessageHeaderHelper_ccj> ccj(new TPipeMessageHeaderHelper_ccj(a.header, true));
  EXPECT_TRUE(ccj->getCcjJobIsCompleted());
  EXPECT_EQ(ccj->getCcjJobID(), job->getJobID());
  EXPECT_EQ(ccj->getCcjJobType(), "RUN_PROGRAM");

  IPtr<ICustomCommandJob_runpgm> done;
  ASSERT_TRUE(Supports(a.job, done));
  EXPECT_EQ(done->getJobID(), job->getJobID());
  EXPECT_EQ(done->getResponseOutputCaptured(), "a=1 b=x y\n");
  EXPECT_EQ(done->getResponseErrorOutputCaptured(), "");
  EXPECT_EQ(done->getResponseExitCode(), 0);
  EXPECT_FALSE(done->getResponseErrorOccurred());
  EXPECT_FALSE(done->getResponseTimeOutOccurred());
  EXPECT_TRUE(done->getCustomCommandJobStatistics()->getIsCompleted());

  // Once: nothing more comes for the request, and the stand-in sent one frame with its ID.
  const std::string later = submit(programJob("/bin/echo"));
  ASSERT_TRUE(waitAnswer(later).job);
  pump();
  EXPECT_EQ(answers[id].size(), 1u);
  EXPECT_EQ(sentWithID(id).size(), 1u);
  EXPECT_TRUE(loopErrors.empty());
}

TEST_F(JobserverStandinTest, ProgramOutcomesFillTheResponseFields) {
  struct Case {
    const char* path;
    std::vector<std::pair<std::string, std::string>> inputs;
    bool error;
    const char* message;
    int32_t exitCode;
    const char* outputHolds;
  };
  const Case cases[] = {
      // A non-zero exit code alone is no error.
      {"/bin/false", {}, false, "", 1, ""},
      // Standard error comes on the same pipe.
      {"/bin/ls", {{"no", "such"}}, false, "", 2, "no=such"},
      {"/no/such/program", {}, true, "Unable to start program: /no/such/program", 0, ""},
  };
  startIdentified();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const jstest::Answer a = waitAnswer(submit(programJob(c.path, c.inputs)));
    IPtr<ICustomCommandJob_runpgm> done;
    ASSERT_TRUE(Supports(a.job, done));
    EXPECT_EQ(done->getResponseErrorOccurred(), c.error);
    EXPECT_EQ(done->getResponseErrorMessage(), c.message);
    EXPECT_EQ(done->getResponseExitCode(), c.exitCode);
    EXPECT_NE(done->getResponseOutputCaptured().find(c.outputHolds), std::string::npos)
        << done->getResponseOutputCaptured();
    EXPECT_TRUE(done->getCustomCommandJobStatistics()->getIsCompleted());
  }
}

TEST_F(JobserverStandinTest, JobsOfKindsItDoesNotRunAreAnsweredWithAnError) {
  startIdentified();
  for (const char* type : {"HTTP", "GENERIC"}) {
    SCOPED_TRACE(type);
    IPtr<ICustomCommandJob> job = createCustomCommandJobByType("test", type);
    job->setJobID(createGUID());
    const jstest::Answer a = waitAnswer(submit(job));
    ASSERT_TRUE(a.job);
    EXPECT_EQ(a.job->getCustomCommandJobType(), type);
    EXPECT_TRUE(a.job->getResponseErrorOccurred());
    EXPECT_EQ(a.job->getResponseErrorMessage(),
              std::string("The job server does not run jobs of type ") + type + ".");
  }
}

TEST_F(JobserverStandinTest, AJobThatCannotBeReadIsAnsweredAsAnInvalidRequest) {
  startIdentified();
  const std::string id = createGUID();
  auto step = newStep(id);
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB);
  header->setPipeRequestID(id);
  header->setPipeObjectType(PIPE_OBJECT_TYPE_CCJ);
  header->addOrReplaceVariable(CCJ_FIELD_JOB_ID, Variant(std::string("{J-BAD}")));
  header->addOrReplaceVariable(CCJ_FIELD_JOB_TYPE, Variant(std::string("RUN_PROGRAM")));
  sendToStandIn(encodePipeMessage(cipher.get(), header, "not a job text", true));
  ASSERT_TRUE(hubtest::eventually(
      [&] {
        pump();
        return !step->events.empty();
      },
      20000));
  EXPECT_EQ(step->events[0].rfind("failure ", 0), 0u) << step->events[0];
  const auto jobs = standIn.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_NE(jobs[0].find("{J-BAD} RUN_PROGRAM refused"), std::string::npos) << jobs[0];
}

// The job's own time-out, or the stand-in's default for a job that names none: the program is
// ended and both flags are set.
TEST_F(JobserverStandinTest, ATimeOutSetsBothTheTimeOutAndTheErrorFlag) {
  standIn.setOptions({"--default-timeout=1"});
  startIdentified();
  for (const int32_t own : {1, 0}) {
    SCOPED_TRACE(own);
    auto job = pythonJob("import time\ntime.sleep(60)\n");
    job->setTimeOutSeconds(own);
    const jstest::Answer a = waitAnswer(submit(job));
    ASSERT_TRUE(a.job);
    EXPECT_TRUE(a.job->getResponseTimeOutOccurred());
    EXPECT_TRUE(a.job->getResponseErrorOccurred());
    EXPECT_EQ(a.job->getResponseErrorMessage(), "Job timed out after 1 seconds.");
    EXPECT_TRUE(a.job->getCustomCommandJobStatistics()->getIsCompleted());
  }
  // A program job the same way: its program is ended, the exit code is -1.
  const std::string script =
      plat::tempFolder() + "/hub-jobserver-sleeper-" + std::to_string(::getpid()) + ".sh";
  ASSERT_TRUE(plat::writeWholeFile(script, "#!/bin/sh\nexec sleep 60\n"));
  ::chmod(script.c_str(), 0700);
  auto slow = programJob(script);
  slow->setTimeOutSeconds(1);
  const jstest::Answer a = waitAnswer(submit(slow));
  DeleteFile(script);
  IPtr<ICustomCommandJob_runpgm> done;
  ASSERT_TRUE(Supports(a.job, done));
  EXPECT_TRUE(done->getResponseTimeOutOccurred());
  EXPECT_TRUE(done->getResponseErrorOccurred());
  EXPECT_EQ(done->getResponseErrorMessage(), "Job timed out after 1 seconds.");
  EXPECT_EQ(done->getResponseExitCode(), -1);
}

}  // namespace
