// The kit's LEDs and meters on the web face's page: a snapshot carries their state, a change of
// what they show gives one change of their state.
#include "shellkit/kit_state_describers.h"

#include <gtest/gtest.h>

#include "shellkit/led_with_status_frame.h"
#include "shellkit/peak_meter.h"
#include "shellkit/segment_display.h"
#include "shellkit/socket_status_frame.h"
#include "webui/control_description.h"
#include "webui/support/face_fixture.h"

namespace {

using nlohmann::json;

// Connects a page to a form that holds an LED frame, a socket status frame and a peak meter, and
// checks what the page is told about them. SetUp places the controls before connecting, so the
// first text received is the snapshot that describes them. Later tests act on a control, gather
// what then reaches the page with changesAfter, and narrow it to one control with changesOf.
// Blinking is driven by advancing time_, so the expected number of changes per tick is exact.
class KitStateDescribersTest : public webuitest::FaceTest {
 protected:
  void SetUp() override {
    // The describers are registered before the base fixture is set up and before the page
    // connects, so the snapshot already carries the controls' state. The form itself exists only
    // after the base SetUp.
    addKitStateDescribers();
    FaceTest::SetUp();
    TForm* form = all_->form;
    led_ = new TframeLEDWithStatus(form);
    led_->SetName("frmLedStatus");
    led_->SetParent(form);
    led_->SetBounds(400, 300, 120, 40);
    socket_ = new TframeSocketStatus(form);
    socket_->SetName("frmSocket");
    socket_->SetParent(form);
    socket_->SetBounds(400, 350, 200, 120);
    meter_ = new TPeakMeter(form);
    meter_->SetName("pmVolume");
    meter_->SetParent(form);
    // The snapshot test expects this range and position, so a change here has to be made there
    // too.
    meter_->SetRange(0, 255);
    meter_->SetPosition(40);
    page_ = connect();
    // The snapshot is kept for the tests and the page is then emptied, so that later reads find
    // only changes.
    snapshot_ = page_->texts.front();
    page_->clear();
  }
  void TearDown() override {
    // The face goes first and the describers after it, the reverse of SetUp, so none is removed
    // while the face may still use it.
    FaceTest::TearDown();
    webui::clearStateDescribers();
  }
  // The changes of the control of this name.
  std::vector<json> changesOf(const std::vector<json>& changes, const std::string& name) {
    std::vector<json> mine;
    for (const json& c : changes)
      if (c["id"] == idOf(name)) mine.push_back(c);
    return mine;
  }

  TframeLEDWithStatus* led_ = nullptr;
  TframeSocketStatus* socket_ = nullptr;
  TPeakMeter* meter_ = nullptr;
};

TEST_F(KitStateDescribersTest, TheSnapshotCarriesTheStateOfLedsAndMeters) {
  const json led = webuitest::findControl(snapshot_, "frmLedStatus");
  EXPECT_EQ(led["kind"], "TframeLEDWithStatus");
  // The whole state object is compared, so a member added to the state makes this fail until it is
  // listed here.
  EXPECT_EQ(led["state"], json::parse(R"({"led":{"colorIndex":0,"colorName":"red",
      "color":"#ff0000","lit":false,"blinking":false,"blinkSpeed":2}})"));
  // The socket status frame is an LED frame in its own colour; its read-outs are drawn from
  // their texts.
  const json socket = webuitest::findControl(snapshot_, "frmSocket");
  EXPECT_EQ(socket["kind"], "TframeSocketStatus");
  EXPECT_EQ(socket["state"]["led"]["colorIndex"], SOCKET_STATUS_LED_COLOR);
  EXPECT_EQ(socket["state"]["led"]["colorName"],
            TframeLEDWithStatus::colorNameOf(SOCKET_STATUS_LED_COLOR));
  EXPECT_EQ(socket["state"]["led"]["color"],
            webui::cssColor(TframeLEDWithStatus::litColorOf(SOCKET_STATUS_LED_COLOR)));
  EXPECT_EQ(socket["state"]["led"]["blinking"], false);
  // The search starts from the socket's own node, which shows that the frame's children are nested
  // under it in the snapshot.
  EXPECT_EQ(webuitest::findControl(socket, "imgLED")["kind"], "TImage");
  const json readout = webuitest::findControl(socket, "segNumSendOperations");
  EXPECT_EQ(readout["kind"], "TSegmentDisplay");
  EXPECT_EQ(readout["text"], "0");

  const json meter = webuitest::findControl(snapshot_, "pmVolume");
  EXPECT_EQ(meter["kind"], "TPeakMeter");
  // SetUp sets no colour positions, so 60 and 80 are the meter's defaults.
  EXPECT_EQ(meter["state"], json::parse(R"({"min":0,"max":255,"position":40,
      "color2Position":60,"color3Position":80,"vertical":false})"));
}

TEST_F(KitStateDescribersTest, EachChangeOfWhatTheyShowGivesOneChangeOfTheirState) {
  struct Case {
    const char* what;
    const char* control;
    std::function<void()> act;
    const char* pointer;  // a member of the new state
    json value;
  };
  // The cases run in order on the same controls and build on each other. Blinking at speed 0 ticks
  // every 100 ms, so advancing 250 ms covers two ticks: the first shows OFF as before and sends
  // nothing, the second lights the LED, which is the one change expected. The next case recolours
  // the LED while it still blinks, and the one after stops it while lit.
  const Case cases[] = {
      {"LED colour", "frmLedStatus", [&] { led_->setLEDColor(3); }, "/led/colorName", "green"},
      {"blinking", "frmLedStatus", [&] { led_->setBlinking(true); }, "/led/blinking", true},
      {"blink speed", "frmLedStatus", [&] { led_->setBlinkSpeed(0); }, "/led/blinkSpeed", 0},
      {"a tick lights it", "frmLedStatus", [&] { time_->advance(250); }, "/led/lit", true},
      {"colour while blinking", "frmLedStatus", [&] { led_->setLEDColor(4); }, "/led/color",
       "#ffff00"},
      {"stopped", "frmLedStatus", [&] { led_->setBlinking(false); }, "/led/lit", false},
      {"meter position", "pmVolume", [&] { meter_->SetPosition(200); }, "/position", 200},
      {"meter range", "pmVolume", [&] { meter_->SetRange(0, 1000); }, "/max", 1000},
      {"meter orientation", "pmVolume", [&] { meter_->SetOrientation(pmVertical); }, "/vertical",
       true},
  };
  for (const Case& c : cases) {
    const auto mine = changesOf(changesAfter(*page_, c.act), c.control);
    ASSERT_EQ(mine.size(), 1u) << c.what << ": " << json(mine).dump();
    // at() throws when the pointer names no member, so a state that lacks the member fails the
    // test as well.
    EXPECT_EQ(mine[0]["state"].at(json::json_pointer(c.pointer)), c.value) << c.what;
  }
}

TEST_F(KitStateDescribersTest, ShowingWhatTheLedShowsAlreadySendsNothing) {
  // (Each step waits for its changes to reach the page, so none arrives late for the next.)
  changesAfter(*page_, [&] { led_->setLEDColor(2); });
  // The colour is 2 already, so the second call leaves the state equal and nothing is sent.
  EXPECT_TRUE(
      changesOf(changesAfter(*page_, [&] { led_->setLEDColor(2); }), "frmLedStatus").empty());
  // Blinking: the first tick shows OFF as it was (nothing to tell), then each tick changes the
  // phase, one change each.
  changesAfter(*page_, [&] {
    led_->setBlinkSpeed(0);  // 100 ms
    led_->setBlinking(true);
  });
  EXPECT_TRUE(
      changesOf(changesAfter(*page_, [&] { time_->advance(100); }), "frmLedStatus").empty());
  for (int tick = 1; tick <= 4; ++tick) {
    const auto mine = changesOf(changesAfter(*page_, [&] { time_->advance(100); }), "frmLedStatus");
    ASSERT_EQ(mine.size(), 1u) << tick;
    // The silent tick before the loop was an OFF phase, so the odd ticks light the LED and the
    // even ones darken it.
    EXPECT_EQ(mine[0]["state"]["led"]["lit"], tick % 2 == 1) << tick;
  }
}

TEST_F(KitStateDescribersTest, AConnectedSocketsFrameBlinksInOneChange) {
  TClientSocketDeluxeStatisticsRec statistics;
  statistics.name = "Rovio \xe9";
  statistics.state = wsConnected;
  statistics.numSendOperations = 17;
  const auto changes = changesAfter(*page_, [&] { socket_->showStatistics(statistics); });
  // The blinking belongs to the frame's own state and must come as one change, whatever else
  // showStatistics sets. The count of send operations is shown by a child control and arrives
  // separately, as a change of that control's Text property.
  const auto mine = changesOf(changes, "frmSocket");
  ASSERT_EQ(mine.size(), 1u) << json(changes).dump();
  EXPECT_EQ(mine[0]["state"]["led"]["blinking"], true);
  const auto readout = changesOf(changes, "segNumSendOperations");
  ASSERT_EQ(readout.size(), 1u);
  EXPECT_EQ(readout[0]["p"], "Text");
  EXPECT_EQ(readout[0]["v"], "17");
}

}  // namespace
