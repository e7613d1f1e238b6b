// The driving screen's sound settings against the fake server end: a fresh installation's
// values, the commands and parameters of each control, the values kept in the settings file,
// a change by the user stored and sent, nothing sent while no Rovio is connected, and "Reset
// Volumes" storing and sending the defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/support/mini_nav_fixture.h"
#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "rtl/sysutils.h"

namespace mininavtest {
namespace {

// Adds short access to the sound settings of the form that the base fixture opens.
class MiniNavAudioSettings : public MiniNavTest {
 protected:
  TMiniNavAudioSettings& audio() { return form_->audioSettings(); }
  // Reads a value back from the settings file. The fallback of -1 is none of the expected values,
  // so a missing key fails the comparison instead of passing as a default.
  static int stored(const char* section, const std::string& key) {
    return quickLoadIniVar_integer(section, key, -1);
  }
};

TEST_F(MiniNavAudioSettings, AFreshInstallationLoadsTheDefaultsAndEachControlSendsItsParameter) {
  EXPECT_EQ(audio().trkbarMicrophoneVolume->Position(), 15);
  EXPECT_EQ(audio().trkbarSpeakerVolume->Position(), 31);
  EXPECT_EQ(audio().trkbarAutoMuteVolume_audioin->Position(), 3);
  EXPECT_EQ(audio().zknobTalkDetectionThreshold->Position(), 35);
  // The microphone bar at 15 sends 15/31 and the speaker bar at 31 sends 31/31 = 1, so a bar's
  // position is sent as a fraction of 31. The knob at 35 sends 11468.
  const struct {
    TControl* control;
    std::string command, parameter;
  } cases[] = {
      {audio().trkbarMicrophoneVolume, "CHANGE_MICROPHONE_VOLUME_MULTIPLIER",
       "volume=" + FloatToStr(15.0 / 31.0)},
      {audio().trkbarSpeakerVolume, "CHANGE_SPEAKER_VOLUME_MULTIPLIER", "volume=1"},
      {audio().zknobTalkDetectionThreshold, "CHANGE_TALK_DETECTION_THRESHOLD",
       "volume_threshold=11468"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const TMiniNavSettingCommand details = audio().settingsControlToDetails(c.control);
    EXPECT_EQ(details.command, c.command);
    EXPECT_EQ(details.parameters, std::vector<std::string>{c.parameter});
  }
  // Checked apart from the table because only the start of its parameter is compared, not the
  // number.
  const TMiniNavSettingCommand autoMute =
      audio().settingsControlToDetails(audio().trkbarAutoMuteVolume_audioin);
  EXPECT_EQ(autoMute.command, "CHANGE_AUTOMUTE_VOLUME");
  ASSERT_EQ(autoMute.parameters.size(), 1u);
  EXPECT_EQ(autoMute.parameters[0].rfind("volume=", 0), 0u);
  // A control that is no sound setting raises an error instead of giving an empty command.
  EXPECT_EQ(raisedMessage([&] { audio().settingsControlToDetails(form_->cmdConnect); }),
            "(TfrmMiniNav.settingsControlToDetails) Unknown windows control. No details "
            "information available.");
}

TEST_F(MiniNavAudioSettings, AChangeIsStoredAndSentOnlyWhileConnected) {
  connectWithoutMachine();
  form_->session().setRovioConnected(false);  // the page still shown, the Rovio gone
  audio().trkbarSpeakerVolume->SetPosition(20);
  // Releasing the mouse stands for the user letting go of the bar. The position is stored although
  // no Rovio is connected, while nothing is sent.
  ASSERT_TRUE(audio().trkbarSpeakerVolume->mouseUp(mbLeft, {}, 1, 1));
  EXPECT_EQ(stored("TRACKBARS", "trkbarSpeakerVolume_position"), 20);
  EXPECT_TRUE(sentCommands().empty());

  form_->session().setRovioConnected(true);
  // The knob needs no mouse release: setting its position is enough to store and send it.
  audio().zknobTalkDetectionThreshold->SetPosition(50);
  hubtest::pumpUntilIdle();
  EXPECT_EQ(stored("Brannick Knobs", "zknobTalkDetectionThreshold_value"), 50);
  // Stops the test here if nothing was sent, since back() on an empty vector is undefined.
  ASSERT_FALSE(sentCommands().empty());
  EXPECT_EQ(sentCommands().back(), "CHANGE_TALK_DETECTION_THRESHOLD");
  EXPECT_EQ(lastWritten("CHANGE_TALK_DETECTION_THRESHOLD").parameters, "volume_threshold=16384");
}

TEST_F(MiniNavAudioSettings, ResetVolumesStoresTheDefaultsAndSendsThem) {
  connectWithoutMachine();
  // While disconnected, moving the bars stores 7 for each but sends nothing. The first command
  // seen later therefore comes from the reset.
  form_->session().setRovioConnected(false);
  for (TTrackBar* bar : {audio().trkbarMicrophoneVolume, audio().trkbarSpeakerVolume,
                         audio().trkbarAutoMuteVolume_audioin}) {
    bar->SetPosition(7);
    ASSERT_TRUE(bar->mouseUp(mbLeft, {}, 1, 1));
  }
  // Confirms that a value other than the default was stored, so the 31 read after the reset must
  // have been written by it.
  EXPECT_EQ(stored("TRACKBARS", "trkbarSpeakerVolume_position"), 7);
  form_->session().setRovioConnected(true);
  ASSERT_TRUE(audio().cmdResetVolumes->click());
  // Lets the queued sending finish before the commands are examined.
  hubtest::pumpUntilIdle();
  EXPECT_EQ(audio().trkbarMicrophoneVolume->Position(), 15);
  EXPECT_EQ(stored("TRACKBARS", "trkbarMicrophoneVolume_position"), 15);
  EXPECT_EQ(stored("TRACKBARS", "trkbarSpeakerVolume_position"), 31);
  EXPECT_EQ(stored("TRACKBARS", "trkbarAutoMuteVolume_audioin_position"), 3);
  EXPECT_EQ(stored("Brannick Knobs", "zknobTalkDetectionThreshold_value"), 35);
  // One command at a time: the first goes out, the busy rule drops (and logs) the others.
  ASSERT_FALSE(sentCommands().empty());
  EXPECT_EQ(sentCommands().front(), "CHANGE_MICROPHONE_VOLUME_MULTIPLIER");
  EXPECT_EQ(lastWritten("CHANGE_MICROPHONE_VOLUME_MULTIPLIER").parameters,
            "volume=" + FloatToStr(15.0 / 31.0));
}

}  // namespace
}  // namespace mininavtest
