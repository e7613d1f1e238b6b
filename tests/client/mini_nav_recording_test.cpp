// The driving screen's recording controls against the fake server end, on the virtual clock:
// RECORD sends the start and the display starts only on the server's answer, the note size
// meter after 30 s, STOP RECORDING shows "Stopping…" and resets the controls only on the
// server's answer (or its error, or the time-out), a stop the busy rule dropped leaves STOP
// RECORDING showing, and the end of a call resets them for the next session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/support/mini_nav_fixture.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/enumeration_texts.h"
#include "plat/messages.h"
#include "foundation/text/pipe_cipher.h"
#include "transport/pipe_message_kinds.h"
#include "transport/skype_records.h"

namespace mininavtest {
namespace {

class MiniNavRecording : public MiniNavTest {
 protected:
  void SetUp() override {
    MiniNavTest::SetUp();
    if (HasFatalFailure()) return;
    connectWithoutMachine();
  }
  TMiniNavRecording& rec() { return form_->recording(); }
  void click(TControl* control) {
    ASSERT_TRUE(control->click()) << control->Name();
    hubtest::pumpUntilIdle();
  }
  void answerError(const Written& command, const std::string& text) {
    std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
    answerFrame(command.requestID,
                encodePipeMessage_errorObjAsResult(
                    cipher.get(), command.requestID,
                    IPtr<IErrorObject>(new TErrorObject(text, "GENERAL_ERROR", false, false, "",
                                                        nullptr))));
  }
  // RECORD with a request of this user level; the server answers the start.
  void startRecording(int32_t userStatus) {
    rec().vsi_GetEvernoteNoteDetails = [](const std::string&) {};
    rec().vsi_BuildStartRecordingReelwright = [userStatus] {
      IPtr<IStartRecordingReelwright> r(new TStartRecordingReelwright());
      r->setUserStatus(userStatus);
      return r;
    };
    click(rec().cmdRecord);
    rec().noteDetailsClosed(true);
    hubtest::pumpUntilIdle();
    ASSERT_EQ(sentCommands().back(), "START_RECORDING_REELWRIGHT");
    // Not before the server's answer.
    EXPECT_FALSE(rec().isRecording());
    EXPECT_FALSE(rec().cmdStopRecording->Visible());
    answerSimple(lastWritten("START_RECORDING_REELWRIGHT"), "Movie recording has begun.");
    ASSERT_TRUE(rec().isRecording());
  }
  bool showsRecord() const {
    return form_->recording().cmdRecord->Visible() &&
           !form_->recording().cmdStopRecording->Visible();
  }
};

TEST_F(MiniNavRecording, TheNoteSizeMeterFollowsTheRecordingTime) {
  form_->session().setCompressionRatioMBperSec(0.5);
  startRecording(0);  // Free: 25 MB
  EXPECT_EQ(rec().noteSizeLimitMB(), 25);
  EXPECT_EQ(rec().imgEvernoteTint->Hint(), "User status: Free");
  EXPECT_EQ(rec().peakEvernoteNoteLimit->Hint(), "Maximum note size for Free users is: 25 MB");
  EXPECT_TRUE(rec().cmdStopRecording->Visible());
  EXPECT_FALSE(rec().cmdRecord->Visible());
  advanceSeconds(30);
  EXPECT_EQ(rec().peakEvernoteNoteLimit->Position(), 60);
  EXPECT_EQ(rec().frameRecordingTime1->segSeconds_recording->Text(), "30");
  // Capped at the meter's maximum.
  advanceSeconds(100);
  EXPECT_EQ(rec().peakEvernoteNoteLimit->Position(), 100);
  EXPECT_TRUE(hasLine(form_->memoSessionLog, "Started recording: START_RECORDING_REELWRIGHT"));
}

TEST_F(MiniNavRecording, StopResetsTheControlsOnlyOnTheServersAnswer) {
  enum Answer { kSimple, kError, kTimeOut };
  const struct {
    const char* name;
    Answer answer;
  } cases[] = {{"simple result", kSimple}, {"error", kError}, {"time-out", kTimeOut}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startRecording(1);  // Premium: 50 MB
    EXPECT_EQ(rec().noteSizeLimitMB(), 50);
    click(rec().cmdStopRecording);
    EXPECT_EQ(sentCommands().back(), "STOP_RECORDING_REELWRIGHT");
    EXPECT_TRUE(hasLine(form_->memoSessionLog, "Stopping recording: STOP_RECORDING_REELWRIGHT"));
    // Until the answer: "Stopping…", still recording.
    EXPECT_EQ(rec().cmdStopRecording->Caption(), "Stopping\x85");
    EXPECT_FALSE(rec().cmdStopRecording->Enabled());
    EXPECT_TRUE(rec().isRecording());
    const Written stop = lastWritten("STOP_RECORDING_REELWRIGHT");
    if (c.answer == kSimple)
      answerSimple(stop, "Movie recording has halted.");
    else if (c.answer == kError)
      answerError(stop, "A movie recording is not in progress so the request to stop recording "
                        "a movie was not executed.");
    else
      advanceSeconds(11);
    EXPECT_FALSE(rec().isRecording());
    EXPECT_TRUE(showsRecord());
    EXPECT_EQ(rec().peakEvernoteNoteLimit->Position(), 0);
    EXPECT_TRUE(hasLine(form_->memoSessionLog,
                        "Recording controls have been reset for the next session."));
  }
}

TEST_F(MiniNavRecording, AStopDroppedByTheBusyRuleLeavesStopRecordingShowing) {
  startRecording(0);
  press(form_->cmdUpButton);  // move_forward outstanding: the next command is dropped
  click(rec().cmdStopRecording);
  EXPECT_NE(sentCommands().back(), "STOP_RECORDING_REELWRIGHT");
  EXPECT_TRUE(rec().isRecording());
  EXPECT_TRUE(rec().cmdStopRecording->Visible());
  EXPECT_TRUE(rec().cmdStopRecording->Enabled());
  EXPECT_EQ(rec().cmdStopRecording->Caption(), "STOP RECORDING");
  release(form_->cmdUpButton);
  acknowledge(lastWritten("move_forward"));
  // A second press goes out.
  click(rec().cmdStopRecording);
  EXPECT_EQ(sentCommands().back(), "STOP_RECORDING_REELWRIGHT");
}

TEST_F(MiniNavRecording, TheEndOfACallResetsTheControlsAndRecordWorksAgain) {
  startRecording(0);
  form_->session().callFinished();
  hubtest::pumpUntilIdle();
  EXPECT_FALSE(rec().isRecording());
  EXPECT_TRUE(showsRecord());
  const int32_t frozen = rec().frameRecordingTime1->getElapsedSeconds();
  advanceSeconds(5);
  EXPECT_EQ(rec().frameRecordingTime1->getElapsedSeconds(), frozen);
  // The next call: RECORD starts a new recording.
  connectWithoutMachine();
  startRecording(0);
  EXPECT_EQ(rec().frameRecordingTime1->getElapsedSeconds(), 0);
}

TEST_F(MiniNavRecording, WithoutANoteDetailsFormRecordAsksForAMovieKeptOnTheServer) {
  click(rec().cmdRecord);
  EXPECT_EQ(sentCommands().back(), "START_RECORDING_REELWRIGHT");
  const Written start = lastWritten("START_RECORDING_REELWRIGHT");
  EXPECT_EQ(start.parameters.find("EMAIL_DELIVERY_REQUESTED=True"), std::string::npos)
      << start.parameters;
  // A cancelled note details form sends nothing.
  rec().vsi_GetEvernoteNoteDetails = [](const std::string&) {};
  const size_t sent = sentCommands().size();
  rec().noteDetailsClosed(false);
  EXPECT_EQ(sentCommands().size(), sent);
}

// The note details form answers the driving screen with message 1167 posted to its window:
// wParam 1 sends the start with the form's request, 0 sends nothing.
TEST_F(MiniNavRecording, TheNoteDetailsFormsAnswerReachesTheFormAsAWindowMessage) {
  int built = 0;
  rec().vsi_BuildStartRecordingReelwright = [&built] {
    ++built;
    IPtr<IStartRecordingReelwright> r(new TStartRecordingReelwright());
    r->setUserStatus(eusFree);
    r->setEmailDeliveryRequested(true);
    r->setDestEmailAddress("notes@example.org");
    return r;
  };
  struct Case {
    WPARAM confirmed;
    int starts;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    const size_t sent = sentCommands().size();
    std::string asked = "none";
    rec().vsi_GetEvernoteNoteDetails = [&](const std::string& userName) {
      asked = userName;
      ASSERT_TRUE(PostMessage(form_->Handle(), WM_EVERNOTE_NOTE_DETAILS_DONE, c.confirmed, 0));
    };
    click(rec().cmdRecord);
    EXPECT_NE(asked, "none") << c.confirmed;
    EXPECT_EQ(sentCommands().size(), sent + size_t(c.starts)) << c.confirmed;
    EXPECT_EQ(built, c.starts) << c.confirmed;
  }
  EXPECT_EQ(sentCommands().back(), "START_RECORDING_REELWRIGHT");
  EXPECT_NE(lastWritten("START_RECORDING_REELWRIGHT").parameters.find("notes@example.org"),
            std::string::npos);
}

}  // namespace
}  // namespace mininavtest
