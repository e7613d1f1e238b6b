// The sensor maps: the colour rule and the references as a table (a quality array to the 16
// electrodes' colours), the designed refusals, the shipped picture installed and loaded at the
// frame's start-up (its absence the designed error), and a live EmoState line of the engine
// stand-in repainting the map and the wrapper's meters.
#include "headset/frame_emotiv_sensor_map.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/shipped_graphics.h"
#include "headset_test_folder.h"
#include "plat/files.h"
#include "plat/windows.h"
#include "shellkit/web_colors.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

using hubtest::HeadsetTestFolder;

// A TColor keeps red in its lowest byte, then green, then blue. So 255 is pure red, 65280
// (0x00FF00) is pure green and 65535 (0x00FFFF) is red plus green, yellow.
const TColor kBlack = clBlack, kRed = TColor(255), kOrange = webColorNameToColor("orange"),
             kYellow = TColor(65535), kLime = TColor(65280);

// The position of a value in the list is its index in the array, which is the contact ID a
// location is matched by. The cast checks no range, so a wrong number goes through as it is.
TDynamicEEGContactQuality qualities(std::initializer_list<int> values) {
  TDynamicEEGContactQuality q;
  for (int v : values) q.push_back(EE_EEG_ContactQuality_enum(v));
  return q;
}

TEST(SensorMapColors, EachQualityHasItsFillAndOutline) {
  struct Row {
    int quality;
    TColor fill, outline;
  };
  // The outlines given as numbers are shades of the fill: 65501 is 0x00FFDD, full green with red
  // 221, and 32768 is 0x008000, half green.
  const Row rows[] = {
      {0, kBlack, kBlack},
      {1, kRed, webColorNameToColor("darkred")},
      {2, kOrange, webColorNameToColor("darkorange")},
      {3, kYellow, TColor(65501)},
      {4, kLime, TColor(32768)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(contactQualityToColor(r.quality), r.fill) << r.quality;
    EXPECT_EQ(contactQualityToOutlineColor(r.quality), r.outline) << r.quality;
  }
  // The table compares one lookup of a colour name with another, so a lookup that gave black for
  // "darkred" could pass there unnoticed. This line rules that out.
  EXPECT_NE(webColorNameToColor("darkred"), kBlack);
  // The two values just outside the valid range of 0 to 4.
  for (int bad : {5, -1})
    EXPECT_EQ(raisedMessage([&] { contactQualityToColor(bad); }),
              "(contactQualityToColor) Invalid contact quality.");
}

// Quality array -> the colour each of the 16 electrodes is filled with.
TEST(SensorMapColors, AQualityArrayColoursTheSixteenElectrodes) {
  const TDynamicSensorMapLocationArray map = buildSensorMap();
  ASSERT_EQ(map.size(), 16u);
  struct Case {
    const char* what;
    TDynamicEEGContactQuality q;
    std::map<std::string, TColor> expected;  // names not listed: black
  };
  std::map<std::string, TColor> allGood;
  for (const TSensorMapLocation& l : map) allGood[l.name] = kLime;
  // The arrays hold 17 entries, indices 0 to 16. Index 3 is ED_AF3 and index 16 is ED_AF4. The two
  // references follow no entry of their own: they are lime as soon as some entry from index 3 on
  // is not zero, and black otherwise. The first case has 4 at indices 0 to 2 and still expects
  // black references.
  const Case cases[] = {
      {"all zero from index 3: every electrode black, the references no signal",
       qualities({4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       {}},
      {"one entry of 1: that electrode red, both references good",
       qualities({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
       {{"ED_AF4", kRed}, {"ED_REF_1", kLime}, {"ED_REF_2", kLime}}},
      {"every quality on its electrode",
       qualities({0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       {{"ED_AF3", kRed},
        {"ED_F7", kOrange},
        {"ED_F3", kYellow},
        {"ED_FC5", kLime},
        {"ED_REF_1", kLime},
        {"ED_REF_2", kLime}}},
      {"all good", qualities({4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}), allGood},
      {"a short array: what it lacks is no signal", qualities({0, 0, 0, 0, 0, 3}),
       {{"ED_F3", kYellow}, {"ED_REF_1", kLime}, {"ED_REF_2", kLime}}},
  };
  // Every case checks all 16 electrodes, so an electrode coloured by mistake fails just as a
  // missing colour does.
  for (const Case& c : cases) {
    for (const TSensorMapLocation& l : map) {
      const auto it = c.expected.find(l.name);
      const TColor want = it == c.expected.end() ? kBlack : it->second;
      EXPECT_EQ(contactQualityToColor(sensorMapDrawnQuality(l, c.q)), want)
          << c.what << ": " << l.name;
    }
  }
}

TEST(SensorMapLocations, FindingByContactIDAndByName) {
  const TDynamicSensorMapLocationArray map = buildSensorMap();
  // The contact ID is the index into the quality array; the sensorID on the next line is a
  // separate number of the same record.
  EXPECT_EQ(findSensorMapLocationByContactID(map, 16).name, "ED_AF4");
  EXPECT_EQ(findSensorMapLocationByName(map, "ED_O1").sensorID, 9);
  // An empty array has its own message, so a map that was never built can be told from a contact
  // that is not in it.
  EXPECT_EQ(raisedMessage([&] { findSensorMapLocationByContactID({}, 3); }),
            "(findSensorMapLocationByContactID) The sensor map location array is empty.");
  EXPECT_EQ(raisedMessage([&] { findSensorMapLocationByName({}, "ED_O1"); }),
            "(findSensorMapLocationByName) The sensor map location array is empty.");
  // Contact 2 lies within the quality array but has no electrode on the map, so a search for it
  // raises instead of returning some default record.
  EXPECT_EQ(raisedMessage([&] { findSensorMapLocationByContactID(map, 2); }),
            "(findSensorMapLocationByContactID) Unable to find the correct sensor map location "
            "record.");
  EXPECT_EQ(raisedMessage([&] { findSensorMapLocationByName(map, "ED_CMS"); }),
            "(findSensorMapLocationByName) Unable to find the correct sensor map location "
            "record.");
}

TEST(SensorMapMeters, WirelessSignalAndBattery) {
  EXPECT_EQ(TframeEmotivSensorMap2_::wirelessSignalToMeter(0), 0);
  EXPECT_EQ(TframeEmotivSensorMap2_::wirelessSignalToMeter(1), 25);
  EXPECT_EQ(TframeEmotivSensorMap2_::wirelessSignalToMeter(2), 100);
  EXPECT_EQ(raisedMessage([] { TframeEmotivSensorMap2_::wirelessSignalToMeter(3); }),
            "(TframeEmotivSensorMapPlus.WMEmoPublishLine) Invalid wireless signal strength ID.");
  // The meter is charge * 100 / maximum in whole numbers: 3 of 4 gives 75, and 2 of 3 gives 66,
  // cut off and not rounded. A maximum of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(TframeEmotivSensorMap2_::batteryToMeter(3, 4), 75);
  EXPECT_EQ(TframeEmotivSensorMap2_::batteryToMeter(2, 3), 66);
  EXPECT_EQ(TframeEmotivSensorMap2_::batteryToMeter(3, 0), 0);
}

// Runs the sensor map inside its wrapper on a form, with virtual time and a test folder. Members
// are built in the order declared and destroyed in reverse, so the clock and the folder exist
// before SetUp and outlive the error list.
class SensorMapFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    Application->CreateForm(mainForm);
    mainForm->SetName("frmMain");
    ForceDirectories(getSettingsFolder());
  }
  // The wrapper is still null when a test stops before makeWrapper. It is freed before the global
  // Emotiv objects, because its windows subscribe to the publisher among them. Collecting stops
  // last, while loopErrors still exists to be written to.
  void TearDown() override {
    if (wrapper) wrapper->Free();
    finalizeGlobalEmotivObjects();
    hubtest::stopCollectingLoopErrors();
  }
  // The frames load the picture and build their electrodes on a posted start-up message, so
  // nothing is there until the queue has been pumped. Install pictures and write the script before
  // calling this.
  void makeWrapper() {
    wrapper = new TframeEmotivSensorMap2_(mainForm);
    wrapper->SetName("frameEmotivSensorMap2_1");
    wrapper->SetParent(mainForm);
    postFrameStartUpMessage(mainForm);
    hubtest::pumpUntilIdle();
  }
  // Goes by the map's own locations, so without a picture the result is empty and a loop over it
  // checks nothing. Assert the number of locations first.
  std::map<std::string, TColor> fills() const {
    std::map<std::string, TColor> out;
    for (const TSensorMapLocation& l : wrapper->frameEmotivSensorMap1->locations())
      out[l.name] = wrapper->frameEmotivSensorMap1->electrode(l.name)->fillColor();
    return out;
  }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TForm* mainForm = nullptr;
  TframeEmotivSensorMap2_* wrapper = nullptr;
  std::vector<std::string> loopErrors;
};

TEST_F(SensorMapFrameTest, AMissingPictureIsTheDesignedErrorAndLeavesTheMapEmpty) {
  makeWrapper();
  const std::string path = getSettingsFolder() + "graphics/sensor-mini-map.bmp";
  // The whole list is compared, so a second error raised during start-up would fail here too.
  EXPECT_EQ(loopErrors, (std::vector<std::string>{
                            "(TframeEmotivSensorMap.WMInitialize) Could not find the sensor "
                            "bitmap file: " + path}));
  loopErrors.clear();
  EXPECT_TRUE(wrapper->frameEmotivSensorMap1->locations().empty());
  // With no locations loaded there are no electrodes, and asking for one by name gives null
  // instead of raising.
  EXPECT_EQ(wrapper->frameEmotivSensorMap1->electrode("ED_AF3"), nullptr);
  // The wrapper itself started: its "Act" shows, checked.
  EXPECT_TRUE(wrapper->chkActive->Visible());
  EXPECT_TRUE(wrapper->chkActive->Checked());
}

TEST_F(SensorMapFrameTest, TheShippedPictureIsLoadedAndALiveLineRepaints) {
  EXPECT_EQ(installShippedGraphics(), 1);
  EXPECT_EQ(installShippedGraphics(), 0);  // a file already there stays
  // The bare "at 200" sets the time for the state line after it. Of the 17 cq values the last two
  // matter most: index 15 (ED_F8) is 2 and index 16 (ED_AF4) is 1.
  folder.script(
      "user-added user=0\nat 200\n"
      "state signal=1 battery=3/4 cq=0,0,0,4,4,4,4,4,4,4,4,4,4,4,4,2,1");
  makeWrapper();
  ASSERT_TRUE(loopErrors.empty()) << loopErrors.front();
  TframeEmotivSensorMap* map = wrapper->frameEmotivSensorMap1;
  ASSERT_NE(map->backgroundBitmap(), nullptr);
  EXPECT_EQ(map->backgroundBitmap()->Width(), 125);
  EXPECT_EQ(map->Image1->Picture()->Width(), 125);
  // Stops the test if the map is empty, as the loop over fills() below would then pass without
  // comparing anything.
  ASSERT_EQ(map->locations().size(), 16u);
  // All zero at start-up: every electrode black.
  for (const auto& [name, fill] : fills()) EXPECT_EQ(fill, kBlack) << name;
  // Each electrode sits at its location (the frame is the picture's size).
  const TSensorMapLocation& af3 = findSensorMapLocationByName(map->locations(), "ED_AF3");
  EXPECT_EQ(map->electrode("ED_AF3")->BoundsRect(), Rect(af3.X1, af3.Y1, af3.X2, af3.Y2));

  // The engine's line reaches the map through the publisher.
  getGlobalEmoStatePublisher()->getWorkerThread(0);
  // Goes past the state line at 200 ms, so that it has been published and the map repainted before
  // the colours are read.
  clock_->advance(400);
  std::map<std::string, TColor> f = fills();
  EXPECT_EQ(f["ED_F8"], kOrange);
  EXPECT_EQ(f["ED_AF4"], kRed);
  EXPECT_EQ(map->electrode("ED_AF4")->outlineColor(), webColorNameToColor("darkred"));
  EXPECT_EQ(f["ED_O1"], kLime);
  EXPECT_EQ(f["ED_REF_1"], kLime);
  // Index 15 is the 2 of the script, the same entry that made ED_F8 orange above.
  EXPECT_EQ(wrapper->getContactQualities()[15], EEG_CQ_POOR);
  // Signal 1 shows as 25, and battery 3/4 as 3 * 100 / 4 = 75.
  EXPECT_EQ(wrapper->meterWirelessSignal->Position(), 25);
  EXPECT_EQ(wrapper->meterBatteryPower->Position(), 75);
  EXPECT_TRUE(loopErrors.empty());

  // Shut down: the windows leave the publisher and "Act" clears.
  wrapper->notifyShutdown();
  map->notifyShutdown();
  EXPECT_FALSE(map->isSubscribed());
  EXPECT_FALSE(wrapper->chkActive->Checked());
}

}  // namespace
