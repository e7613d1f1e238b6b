#pragma once
// The fixture of the server's session-recording checks (and the stop-to-launch bench): a call
// events fixture with the robot's client stand-in of the guest "alice" in a call the program
// answered, the remote requesters' pipe key saved, fake robot streams on the main form and a
// program folder of the test's own, where a fake movie maker (a shell script in its own process)
// notes its arguments in "arguments" as it starts, waits for the test's "go" and ends with the
// code it was made with. The recording commands go as a remote user's packages while the
// program file is taken to be in that folder, so that a stop starts the fake. Test thread only;
// it never lets the fake run on past the test (the tear-down lets it go).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rtl/variant.h"
#include "server/support/call_events_fixture.h"
#include "server/support/dispatch_fixture.h"

namespace servertest {

inline const std::string kRecordingGuest = "alice";

using RecordingParams = std::vector<std::pair<std::string, Variant>>;

// A start request as the driving screen sends it: every field, no delivery unless overridden.
RecordingParams recordingRequest(const RecordingParams& overrides = {});

class MovieRecordingFixture : public CallEventsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The fake movie maker: notes its arguments, waits for the test's go and ends with the code.
  void installFakeMovieMaker(int exitCode);
  void configureRecording(bool emailTested);
  static void testedEmailSettings();
  // The command as a remote user's package; its answers. The movie maker a stop starts is the
  // fake in the test's program folder: the program file is taken to be there while the command
  // runs (beside a program file of the test program's name, so the settings stay the test's).
  std::vector<Reply> send(PipeRequester& requester, const std::string& command,
                          const RecordingParams& params = {});
  // The movie maker was started on the job and waits for the go.
  bool movieMakerStarted();
  // The go for a waiting fake; then the recording's end (the movie maker's exit) is awaited.
  void letMovieMakerEnd();
  // The go file the fake waits for, and the file it notes its arguments in.
  std::string goFile() const { return programFolder_ + "/go"; }
  std::string argumentsFile() const { return programFolder_ + "/arguments"; }

  FakeStreams streams_;
  std::string programFolder_;
  int32_t callID_ = -1;
};

}  // namespace servertest
