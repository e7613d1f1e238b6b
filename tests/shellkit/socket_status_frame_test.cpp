// The socket status frame: its LED colour and speed, the nine state texts with the LED blinking
// only while connected, every field of a statistics record, and clearing.
#include "shellkit/socket_status_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "common/virtual_time.h"
#include "rtl/datetime.h"
#include "support/led_pictures.h"
#include "vcl/application.h"

namespace {

using servertest::shownPicture;

// Feeds statistics records to a socket status frame and reads the outcome back from its controls.
// A test fills a record, hands it to showStatistics and compares the texts, the segment displays
// and the LED with what went in. The LED is read as an index into the frame's own image list, and
// its blinking runs on virtual time, which the tests advance by hand. The clock is declared before
// the frame, so it is constructed before it and destroyed after it.
class SocketStatusFrameTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the frame still exists while the
  // application is reset.
  void TearDown() override { vcl::resetApplication(); }
  int shown() { return shownPicture(*frame.imgLED, *frame.imglstLEDs); }

  hubtest::VirtualTime clock_;
  TframeSocketStatus frame{nullptr};
};

TEST_F(SocketStatusFrameTest, IsABlueSlowLEDInTheSocketStatusGroup) {
  EXPECT_EQ(frame.getLEDColor(), 3);
  EXPECT_EQ(frame.getBlinkSpeed(), 2);
  // Picture 6 is the LED at rest; picture 7 is its lit partner, seen further down while it blinks.
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(frame.grpSocketStatus->Caption(), "Socket Status");
  EXPECT_EQ(frame.lblCurrentStatus->Parent(), frame.grpSocketStatus);
  EXPECT_EQ(frame.txtSocketName->Parent(), frame.grpSocketStatus);
}

TEST_F(SocketStatusFrameTest, EachStateHasItsTextAndOnlyConnectedBlinks) {
  // The index into this array is the numeric state, so its order must follow TSocketState from 0
  // to 8.
  const char* const texts[] = {
      "Invalid state", "Opened",    "Bound",     "Connecting", "(SOCKS) Connected",
      "Connected",     "Accepting", "Listening", "Closed"};
  TClientSocketDeluxeStatisticsRec statistics;
  for (int state = 0; state <= 8; ++state) {
    SCOPED_TRACE(state);
    statistics.state = TSocketState(state);
    frame.showStatistics(statistics);
    EXPECT_EQ(frame.getStatusText(), texts[state]);
    EXPECT_EQ(frame.isBlinking(), state == wsConnected);
    EXPECT_EQ(frame.timBlinker->Enabled(), state == wsConnected);
  }
  statistics.state = wsConnected;
  frame.showStatistics(statistics);
  clock_->advance(2000);  // OFF at 1 s, ON at 2 s
  EXPECT_EQ(shown(), 7);
  // The LED is lit at this moment, so closing must bring back picture 6 and not merely stop the
  // timer on picture 7.
  statistics.state = wsClosed;
  frame.showStatistics(statistics);
  EXPECT_EQ(shown(), 6);
}

TEST_F(SocketStatusFrameTest, ShowsEveryFieldOfTheRecord) {
  TClientSocketDeluxeStatisticsRec statistics;
  // 0xE9 opens a three-byte UTF-8 sequence that is cut short here, so the name has to come through
  // byte for byte.
  statistics.name = "Robot audio \xE9\x80";
  statistics.state = wsListening;
  // Larger than 4294967295, so a count narrowed to 32 bits on its way to the display would fail.
  statistics.bufferedByteCountToSend = 5000000000LL;
  // Throughputs are shown as whole numbers: 1234.5 becomes 1235, where rounding halves to even
  // would give 1234, and 99.4 becomes 99.
  statistics.avgSendThroughput = 1234.5;
  statistics.pendingByteCountToReceive = 77;
  statistics.avgReceiveThroughput = 99.4;
  statistics.timeOfLastReceipt = EncodeDateTime(2026, 3, 4, 5, 6, 7, 0);
  statistics.timeOfLastSend = EncodeDateTime(2026, 3, 4, 5, 6, 8, 0);
  statistics.numSendOperations = 12;
  statistics.numReceiveCalls = 34;
  frame.showStatistics(statistics);
  EXPECT_EQ(frame.txtSocketName->Text(), "Robot audio \xE9\x80");
  EXPECT_EQ(frame.getStatusText(), "Listening");
  EXPECT_EQ(frame.segBufferedByteCountToSend->Text(), "5000000000");
  EXPECT_EQ(frame.segAvgSendThroughput->Text(), "1235");
  EXPECT_EQ(frame.segPendingByteCountToReceive->Text(), "77");
  EXPECT_EQ(frame.segAvgReceiveThroughput->Text(), "99");
  EXPECT_EQ(frame.lblTimeOfLastReceipt->Caption(), DateTimeToStr(statistics.timeOfLastReceipt));
  EXPECT_EQ(frame.lblTimeOfLastSend->Caption(), DateTimeToStr(statistics.timeOfLastSend));
  // The two times differ by one second; if their texts were equal, swapped labels would pass the
  // checks above.
  EXPECT_NE(frame.lblTimeOfLastReceipt->Caption(), frame.lblTimeOfLastSend->Caption());
  EXPECT_EQ(frame.segNumSendOperations->Text(), "12");
  EXPECT_EQ(frame.segNumReceiveCalls->Text(), "34");
}

TEST_F(SocketStatusFrameTest, ClearingShowsNoneAndStopsTheLED) {
  TClientSocketDeluxeStatisticsRec statistics;
  statistics.name = "link";
  statistics.state = wsConnected;
  statistics.numReceiveCalls = 5;
  statistics.avgSendThroughput = 10;
  statistics.timeOfLastSend = EncodeDateTime(2026, 3, 4, 5, 6, 8, 0);
  frame.showStatistics(statistics);
  frame.clearStatistics();
  EXPECT_EQ(frame.txtSocketName->Text(), "(none)");
  EXPECT_EQ(frame.getStatusText(), "Invalid state");
  EXPECT_FALSE(frame.isBlinking());
  EXPECT_FALSE(frame.timBlinker->Enabled());
  EXPECT_EQ(shown(), 6);
  for (TSegmentDisplay* display :
       {frame.segBufferedByteCountToSend, frame.segAvgSendThroughput,
        frame.segPendingByteCountToReceive, frame.segAvgReceiveThroughput,
        frame.segNumSendOperations, frame.segNumReceiveCalls})
    EXPECT_EQ(display->Text(), "0") << display->Name();
  // A cleared time is not blank: the label shows the text of date value 0.
  EXPECT_EQ(frame.lblTimeOfLastSend->Caption(), DateTimeToStr(0));
  EXPECT_EQ(frame.lblTimeOfLastReceipt->Caption(), DateTimeToStr(0));
}

}  // namespace
