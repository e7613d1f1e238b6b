// The job-server stand-in's journal and faults: every frame in and out in order with gap-free
// sequence numbers, the job runs between them, the log file, JOBS, and the answer faults (held
// until RELEASE, slow, dropped), a disconnect at a job, a frame that does not decipher and a
// second identity.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plat/files.h"
#include "plat/known_folders.h"
#include "standins/common/control_line.h"
#include "standins/support/jobserver_standin_fixture.h"

namespace {

using jstest::JobserverStandinTest;
using jstest::pump;

bool journalContains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The index of the first line at or after `from` that holds `part`; npos when none.
size_t indexOf(const std::vector<std::string>& lines, const std::string& part, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (journalContains(lines[i], part)) return i;
  return std::string::npos;
}

TEST_F(JobserverStandinTest, TheJournalHoldsEveryFrameInOrder) {
  const std::string log =
      plat::tempFolder() + "/hub-jobserver-standin-journal-" + std::to_string(::getpid()) + ".log";
  DeleteFile(log);
  standIn.setOptions({"--log=" + log});
  startIdentified();
  const std::string first = submit(programJob("/bin/echo", {{"n", "1"}}));
  ASSERT_TRUE(waitAnswer(first).job);
  const std::string second = submit(programJob("/bin/echo", {{"n", "2"}}));
  ASSERT_TRUE(waitAnswer(second).job);
  const auto lines = standIn.journal();
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(std::to_string(i + 1) + " ", 0), 0u) << lines[i];

  const std::string id1 = first, id2 = second;
  std::vector<std::string> order = {
      "in program - DATA_LINK_REQUEST type=APPLICATION_IDENTITY",
      "out program - DATA_LINK_RESULT type=APPLICATION_IDENTITY",
      "in program - SERVER_IS_READY",
      "in program - DATA_LINK_REQUEST type=CUSTOM_COMMAND_JOB_REQUEST id=" + id1 +
          " object=objectType_ccj",
      "note job - run ",
      "out program - DATA_LINK_RESULT type=CUSTOM_COMMAND_JOB_REQUEST id=" + id1,
      "in program - DATA_LINK_REQUEST type=CUSTOM_COMMAND_JOB_REQUEST id=" + id2,
      "note job - run ",
      "out program - DATA_LINK_RESULT type=CUSTOM_COMMAND_JOB_REQUEST id=" + id2,
  };
  size_t at = 0;
  for (const std::string& part : order) {
    at = indexOf(lines, part, at);
    ASSERT_NE(at, std::string::npos) << part;
    ++at;
  }
  // The answer shows its job ID, type, completion and the job text.
  const std::string answer = lines[indexOf(
      lines, "out program - DATA_LINK_RESULT type=CUSTOM_COMMAND_JOB_REQUEST id=" + id1)];
  EXPECT_TRUE(journalContains(answer, " jobType=RUN_PROGRAM completed=True body=versionStamp"))
      << answer;
  EXPECT_TRUE(journalContains(lines[indexOf(lines, "note job - run ")], " exit=0 ms="));
  EXPECT_TRUE(journalContains(lines[indexOf(lines, "note job - run ")], " command=/bin/echo n=1"));

  std::string logText;
  ASSERT_TRUE(plat::readWholeFile(log, logText));
  std::string journalText;
  for (const auto& l : lines) journalText += l + "\n";
  EXPECT_EQ(logText.substr(0, journalText.size()), journalText);
  DeleteFile(log);

  const auto jobs = standIn.jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(journalContains(jobs[0], " RUN_PROGRAM answered exit=0")) << jobs[0];
}

TEST_F(JobserverStandinTest, AHeldAnswerWaitsForReleaseASlowOneComesLateADroppedOneNever) {
  startIdentified();
  const int hold = standIn.fault("hold-answer");
  const std::string held = submit(programJob("/bin/echo"));
  ASSERT_FALSE(standIn.waitForJournal("note job - run ", 20000, pump).empty());
  // Run, not answered: the next job runs meanwhile.
  const std::string next = submit(programJob("/bin/echo"));
  ASSERT_TRUE(waitAnswer(next).job);
  EXPECT_TRUE(answers[held].empty());
  EXPECT_TRUE(journalContains(standIn.jobs()[0], " held "));
  EXPECT_EQ(standIn.release(hold), 1);
  ASSERT_TRUE(waitAnswer(held).job);
  EXPECT_FALSE(standIn.waitForJournal("hold-answer#" + std::to_string(hold), 0).empty());

  const int slow = standIn.fault("slow-answer ms=200 match=RUN");
  ASSERT_TRUE(waitAnswer(submit(programJob("/bin/echo"))).job);
  EXPECT_FALSE(standIn.waitForJournal("slow-answer#" + std::to_string(slow), 0).empty());

  standIn.fault("drop-answer");
  const std::string dropped = submit(programJob("/bin/echo"));
  ASSERT_FALSE(standIn.waitForJournal("answer dropped", 20000, pump).empty());
  ASSERT_TRUE(waitAnswer(submit(programJob("/bin/echo"))).job);
  EXPECT_TRUE(answers[dropped].empty());
  EXPECT_TRUE(standIn.lines("FAULTS").empty());
}

TEST_F(JobserverStandinTest, ADisconnectFaultClosesWhenTheMatchingJobArrives) {
  startIdentified();
  auto job = programJob("/bin/echo");
  standIn.fault("disconnect match=" + standin::percentEncode(job->getJobID().substr(0, 5)));
  submit(job);
  EXPECT_EQ(standIn.waitExit(20000, pump), 0);
  EXPECT_TRUE(standIn.waitForOutput("exit disconnected", 0));
  EXPECT_TRUE(hubtest::eventually(
      [&] {
        pump();
        return client() == nullptr;
      },
      10000));
}

TEST_F(JobserverStandinTest, IdentityAgainAndAFrameThatDoesNotDecipher) {
  const std::string log =
      plat::tempFolder() + "/hub-jobserver-standin-garbage-" + std::to_string(::getpid()) + ".log";
  DeleteFile(log);
  standIn.setOptions({"--log=" + log});
  startIdentified();
  standIn.fault("identity-again");
  // A second identity result; the program takes it as it took the first: ready again.
  auto count = [&](const std::string& part) {
    int n = 0;
    for (const auto& l : standIn.journal())
      if (journalContains(l, part)) ++n;
    return n;
  };
  ASSERT_TRUE(hubtest::eventually(
      [&] {
        pump();
        return count("out program - DATA_LINK_RESULT type=APPLICATION_IDENTITY") == 2 &&
               count("in program - SERVER_IS_READY") == 2;
      },
      10000));
  // A frame that does not decipher: the program drops the connection, the stand-in ends.
  const int garbage = standIn.fault("garbage-frame");
  EXPECT_GT(garbage, 0);
  EXPECT_EQ(standIn.waitExit(20000, pump), 0);
  EXPECT_TRUE(standIn.waitForOutput("exit closed", 0));
  std::string logText;
  ASSERT_TRUE(plat::readWholeFile(log, logText));
  DeleteFile(log);
  EXPECT_TRUE(journalContains(
      logText, "out program garbage-frame#" + std::to_string(garbage) + " undecipherable"))
      << logText;
}

}  // namespace
