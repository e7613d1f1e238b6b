// Voice commands end to end on the virtual clock: spoken phrases (espeak-ng, two voices, brought
// to 8 kHz by sox) played by the fake capture device as the local microphone broadcaster, routed
// to the speech listener, recognised by the speech server stand-in on the recognition thread
// within the context {MOVE_FORWARD, TURN_LEFT, GO_HOME, STOP}, and the Test Voice Command dialog
// that enables OK only when what it heard is the phrase typed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "media/audio_scene_manager.h"
#include "media/fake_sound_devices.h"
#include "media/microphone_broadcaster.h"
#include "media/reco_thread.h"
#include "media/support/speech_fixture.h"
#include "media/test_voice_command_form.h"
#include "vcl/dialog_script.h"

namespace {

// Matches what sox writes for the takes: 8000 Hz, 16 bits, one channel. The routing and the
// microphone broadcaster are both given it.
const TAudioFormatSimple k8k{8000, 16, 1};
// Lower case with spaces, as a user types them; the recogniser answers in the context form, so
// "turn left" comes back as "TURN_LEFT".
const std::vector<std::string> kContext = {"move forward", "turn left", "go home", "stop"};

// A copy of what the dialog showed, so that the tests can check it after the form and the
// recognition thread are gone.
struct Outcome {
  std::string recognized;
  bool okEnabled = false;
  std::string status;
  std::string help;
};

// Types the phrase into the dialog, presses Test, then plays the take as the microphone until
// the dialog has its result (at most 10 s of virtual time).
Outcome testVoiceCommand(const std::string& typed, const std::string& take) {
  // Declared first and so destroyed last, after the objects below that run on this clock.
  hubtest::VirtualTime time;
  // The device list is global to the program. The name "Microphone" has to be the one the
  // broadcaster opens below, and the list is cleared again before returning.
  setSoundDevices(std::make_shared<TFakeSoundDevices>(
      std::vector<TFakeCaptureDevice>{{"Microphone", take}}, std::vector<TFakeRenderer>{}));
  TAudioConnectionManager routing;
  routing.addStreamingBroadcaster(BROADCASTER_LOCAL_MICROPHONE, k8k);
  TVolumeThresholds thresholds;
  // The three levels come out as 300, 600 and 900.
  for (int i = 0; i < 3; ++i) thresholds.thresholds[i] = {300 * (i + 1), true};
  routing.setBroadcasterVolumeThresholds(BROADCASTER_LOCAL_MICROPHONE, thresholds);
  TRecoSyncCalls calls;
  const std::string folder = mediatest::makeEngineFolder();
  TSphinxLink link(folder, folder + "/config-sphinx.txt", mediatest::speechLibrary());
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(link.loadLibrary());
  link.openSphinx();
  Outcome outcome;
  {
    // The inner scope ends the thread, the scene and the microphone while the link, the routing
    // and the calls they were given still exist.
    TRecoThread reco(link, calls, routing, LISTENER_SPEECH_RECOGNITION_ENGINE);
    TAudioSceneManager scene(routing, reco, calls, hubtest::testTempPath("program"));
    auto form = std::make_unique<TfrmTestVoiceCommand>(nullptr);
    form->configure("", TVoicePhrasesInUse{}, kContext, &scene, &calls, &routing);
    form->edtVoiceCommand->SetText(typed);
    form->btnTest->Click();
    // Checked before any virtual time passes, so these are the effects of the click alone.
    EXPECT_EQ(form->lblStatus->Caption(), "Beginning recognition...");
    EXPECT_EQ(form->helpPage(), TEST_VOICE_COMMAND_HELP_LISTEN);
    EXPECT_TRUE(scene.isListening());
    // Created only after Test was pressed, so the scene is already listening when the first
    // samples of the take arrive.
    TMicrophoneBroadcaster mic(routing, BROADCASTER_LOCAL_MICROPHONE, "Microphone", k8k, 100);
    bool blinked = false;
    // At most 100 steps of 100 ms, ending early once the scene stops listening. The LED is sampled
    // in each step because its blinking may be over by the end.
    for (int step = 0; step < 100 && scene.isListening(); ++step) {
      time->advance(100);
      blinked = blinked || form->frameLED->isBlinking();
    }
    EXPECT_TRUE(blinked);
    mic.stop();
    outcome = {form->recognizedText(), form->btnOK->Enabled(), form->lblStatus->Caption(),
               form->helpPage()};
    // The form goes first, as it holds pointers to the scene, the calls and the routing; then the
    // thread is shut down before the scope destroys it.
    form.reset();
    reco.shutDown();
  }
  setSoundDevices(nullptr);
  return outcome;
}

// Two voices times four phrases give 8 takes. Recognition may miss one of them, but a missed take
// must still leave OK disabled.
TEST(VoiceCommand, SpokenPhrasesOfTwoVoicesAreRecognisedAndEnableOk) {
  int matched = 0, takes = 0;
  for (const std::string voice : {"en-us", "en-us+m3"}) {
    for (const std::string& phrase : kContext) {
      const std::string take = mediatest::spokenTake(phrase, voice);
      ASSERT_FALSE(take.empty()) << phrase << " " << voice;
      const Outcome o = testVoiceCommand(phrase, take);
      ++takes;
      std::string expected = phrase;
      // "go home" becomes "GO_HOME". The cast to unsigned char is needed because toupper is
      // undefined for negative values.
      for (char& c : expected) c = c == ' ' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
      if (o.recognized == expected) {
        ++matched;
        EXPECT_TRUE(o.okEnabled) << phrase;
        EXPECT_EQ(o.status, "Recognized text: " + expected);
        EXPECT_EQ(o.help, TEST_VOICE_COMMAND_HELP_SUCCESS);
      } else {
        EXPECT_FALSE(o.okEnabled) << phrase << " heard as " << o.recognized;
      }
      std::printf("take %-14s %-9s heard %s\n", phrase.c_str(), voice.c_str(),
                  o.recognized.c_str());
    }
  }
  EXPECT_EQ(takes, 8);
  EXPECT_GE(matched, 7);
}

TEST(VoiceCommand, APhraseOutsideTheContextIsNotReturnedAndAnotherPhraseDoesNotEnableOk) {
  const std::string hello = mediatest::spokenTake("hello there", "en-us");
  ASSERT_FALSE(hello.empty());
  const Outcome o = testVoiceCommand("move forward", hello);
  // Some other text may have been heard; only the four context phrases are ruled out.
  for (const char* phrase : {"MOVE_FORWARD", "TURN_LEFT", "GO_HOME", "STOP"})
    EXPECT_NE(o.recognized, phrase);
  EXPECT_FALSE(o.okEnabled);
  EXPECT_EQ(o.help, TEST_VOICE_COMMAND_HELP_FAIL);

  const std::string stop = mediatest::spokenTake("stop", "en-us");
  // Here recognition itself succeeds, and OK stays disabled only because "STOP" is not the typed
  // "turn left".
  const Outcome other = testVoiceCommand("turn left", stop);
  EXPECT_EQ(other.recognized, "STOP");
  EXPECT_EQ(other.status, "Recognized text: STOP");
  EXPECT_FALSE(other.okEnabled);
}

TEST(VoiceCommand, TheDialogRefusesEmptyAndUsedPhrasesWithItsTexts) {
  hubtest::VirtualTime time;
  // Records the message boxes instead of showing them; the previous service is put back at the
  // end.
  auto script = std::make_shared<vcl::DialogScript>();
  auto previous = vcl::setDialogService(script);
  TfrmTestVoiceCommand form(nullptr);
  EXPECT_EQ(form.Caption(), "Test Voice Command");
  EXPECT_EQ(form.helpPage(), TEST_VOICE_COMMAND_HELP_TYPE);
  // No scene, calls or routing are needed, since each phrase below is refused before any listening
  // begins.
  form.configure("wave", TVoicePhrasesInUse{{"turn left"}, {}, {}}, {}, nullptr, nullptr, nullptr);
  EXPECT_EQ(form.edtVoiceCommand->Text(), "WAVE");
  form.edtVoiceCommand->SetText("go home");
  EXPECT_EQ(form.edtVoiceCommand->Text(), "GO HOME");  // shown upper case
  const std::pair<std::string, std::string> cases[] = {
      {"?!.", "The voice command you have entered is empty (or contains only punctuation).\r\n\r\n"
              "Please try a different voice command."},
      {"wave!", "The voice command you have entered is the same as the old one.Please try a "
                "different voice command, or change the old voice command first."},
      {"Turn left", "You are already using that voice command for one of the Robosapien remote "
                    "control functions."},
  };
  // The same form takes all three in turn, so the newest entry of the script is the one that
  // belongs to the current phrase.
  for (const auto& [typed, text] : cases) {
    form.edtVoiceCommand->SetText(typed);
    form.btnTest->Click();
    ASSERT_FALSE(script->shown().empty());
    EXPECT_EQ(script->shown().back().request.text, text);
    EXPECT_FALSE(form.btnOK->Enabled());
  }
  vcl::setDialogService(previous);
}

}  // namespace
