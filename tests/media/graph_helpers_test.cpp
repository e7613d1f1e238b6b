// The graph's helper routines: reference times, the audio-parameter check, the latency's buffer
// size, the friendly-name match, and the drained-channel notice.
#include "media/graph_helpers.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "media/audio_filter_notification.h"

namespace {

TEST(GraphHelpers, ReferenceTimesAndBufferSizes) {
  // A reference time counts units of 100 ns, so 1.9 s becomes 1.9 x 10,000,000 = 19,000,000 units;
  // the next value is 1.9 units and keeps just the 1.
  EXPECT_EQ(secondsToReferenceTime(1.9), 19000000);
  EXPECT_EQ(secondsToReferenceTime(0.00000019), 1);  // truncated, not rounded
  // The fourth member is the average bytes per second, and the size follows from it: 16000 x 100
  // ms / 1000 = 1600 bytes. The stereo format doubles the rate to 32000 and so the size to 3200.
  const WAVEFORMATEX mono8k{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  EXPECT_EQ(bufferSizeForLatency(100, mono8k), 1600);
  EXPECT_EQ(bufferSizeForLatency(50, mono8k), 800);
  const WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
  EXPECT_EQ(bufferSizeForLatency(100, stereo), 3200);
  // A byte rate of 0 raises instead of giving a buffer of 0 bytes. The text carries the name
  // setBufferLatency although the size routine is called directly here.
  EXPECT_EQ(raisedMessage([] { bufferSizeForLatency(100, WAVEFORMATEX{1, 1, 8000, 0, 2, 16, 0}); }),
            "(setBufferLatency) The average bytes per second value for the given Media Type is 0.");
}

TEST(GraphHelpers, AudioParametersNameTheFirstZero) {
  // Each call fills in one more value, which fixes the order of the checks: sample rate, bits,
  // channels. The first argument becomes the prefix in parentheses.
  EXPECT_EQ(raisedMessage([] { validateAudioParameters("L", 0, 0, 0); }), "(L) The sample rate is 0.");
  EXPECT_EQ(raisedMessage([] { validateAudioParameters("L", 8000, 0, 0); }),
            "(L) The number of bits per sample is 0.");
  EXPECT_EQ(raisedMessage([] { validateAudioParameters("L", 8000, 16, 0); }),
            "(L) The number of channels is 0.");
  EXPECT_EQ(raisedMessage([] { validateAudioParameters("L", 8000, 16, 1); }), "<no exception>");
}

TEST(GraphHelpers, DevicesAreFoundByFriendlyName) {
  // The order matters, since the index is the result: "usb" lies inside entry 2 and is the whole
  // of entry 3, so the match type decides which is found.
  const std::vector<std::string> names = {"default", "pulse", "Webcam USB Audio", "usb",
                                          "hw:CARD=PCH,DEV=0"};
  struct Case {
    const char* name;
    int matchType;
    int found;
  };
  // Type 0 wants the whole name, type 1 its beginning ("efault" misses "default"), type 2 accepts
  // a hit in the middle, and the hits of type 3 lie at the end. Case is ignored, and -1 means no
  // match.
  const Case cases[] = {
      {"usb", 2, 2},  {"usb", 0, 3},     {"USB", 0, 3},      {"webcam", 1, 2},
      {"AUDIO", 3, 2}, {"DEV=0", 3, 4},  {"speaker", 2, -1}, {"efault", 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findMonikerByName(names, c.name, c.matchType), c.found) << c.name << " " << c.matchType;
  EXPECT_EQ(raisedMessage([&] { findMonikerByName(names, "usb", 4); }),
            "(findMonikerByName) Invalid match type.");
}

TEST(AudioFilterNotification, CarriesTheTrimmedStreamID) {
  IPtr<IAudioFilterNotification> notice(new TAudioFilterNotification("  MIC ", 0));
  EXPECT_EQ(notice->getStreamID(), "MIC");
  EXPECT_EQ(notice->getCode(), AUDIO_FILTER_NOTIFICATION_DRAINED);
  EXPECT_EQ(notice->getName(), "TAudioFilterNotification");
  // A stream ID of blanks is empty once trimmed and is refused at construction.
  EXPECT_EQ(raisedMessage([] { TAudioFilterNotification("  ", 0); }),
            "(TAudioFilterNotification.Create) The stream ID is empty.");
}

}  // namespace
