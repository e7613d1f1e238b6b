// The media graph's types and pin routines: wave media types and their checks, the formats a
// filter's pins offer, finding and connecting pins with the errors that name them, input lines
// and the buffer size a latency suggests.
#include "media/pin_helpers.h"

#include <gtest/gtest.h>

#include "foundation/audio/audio_formats.h"
#include "media/stock_filters.h"

namespace {

// The builder takes the bits before the rate, the reverse of this helper's order. pcm(1, 8000)
// gives 2-byte blocks and 16000 bytes per second, the numbers the tests below count on.
WAVEFORMATEX pcm(int channels, int rate, int bits = 16) {
  WAVEFORMATEX f{};
  waveFormatExBuilder(channels, bits, rate, f);
  return f;
}

// A filter with two output pins of different types and two input lines.
class TwoPinDevice final : public TBaseFilter {
 public:
  TwoPinDevice() : TBaseFilter("Two Pin Device") {
    // First offers two 8 kHz types and gets no stream configuration, while Second offers a single
    // 44.1 kHz type and has one. The tests tell the pins apart by these differences.
    addPin("First", PINDIR_OUTPUT)->mediaTypes = {*createWaveMediaType(pcm(1, 8000)),
                                                  *createWaveMediaType(pcm(2, 8000))};
    TPin* second = addPin("Second", PINDIR_OUTPUT);
    second->mediaTypes = {*createWaveMediaType(pcm(1, 44100))};
    second->hasStreamConfig = true;
    for (const char* line : {"Mic Volume", "Line Volume"}) {
      TPin* in = addPin(line, PINDIR_INPUT);
      in->hasInputMixer = true;
    }
    // Just this line is switched on, so the search for enabled lines has one right answer although
    // two lines exist.
    FindPin("Line Volume")->enabled = true;
  }
};

TEST(MediaTypes, WaveTypesAreBuiltCheckedAndFound) {
  auto type = createWaveMediaType(pcm(1, 8000));
  EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
  EXPECT_EQ(type->subtype, MEDIASUBTYPE_PCM);
  // The format block is a whole WAVEFORMATEX: seven packed members of 2+2+4+4+2+2+2 = 18 bytes.
  // The sample size below is one block, 1 channel x 16 bits / 8 = 2 bytes.
  EXPECT_EQ(type->format.size(), 18u);
  EXPECT_EQ(type->lSampleSize, 2u);
  EXPECT_TRUE(type->bFixedSizeSamples);
  EXPECT_FALSE(type->bTemporalCompression);
  // Only the first 32 bits of the format type count.
  TMediaType other = *type;
  other.formattype.D2 = 0x1234;
  EXPECT_TRUE(isWaveFormat(&other));
  other.formattype.D1 = 0;
  EXPECT_FALSE(isWaveFormat(&other));
  WAVEFORMATEX back{};
  // The copy now fails the wave check, so reading its format raises instead of filling the
  // structure from bytes of another kind.
  EXPECT_THROW(getWaveFormat(&other, back), Exception);
  getWaveFormat(type.get(), back);
  EXPECT_EQ(back.nAvgBytesPerSec, 16000u);
  // A null type is an error here, not merely a type that is no wave format.
  EXPECT_THROW(isWaveFormat(nullptr), Exception);

  TEnumMediaType list;
  // Stereo goes in first, so the search for mono has to pass over an entry of equal rate and bits.
  // The results are compared as pointers: the finders return the list's own entry, not a copy.
  list.Add(*createWaveMediaType(pcm(2, 8000)));
  list.Add(*type);
  EXPECT_EQ(findMediaTypeByFormat(&list, 8000, 16, 1), list.Items(1));
  EXPECT_EQ(findMediaTypeByFormat(&list, 8000, 8, 1), nullptr);
  // The name is compared with the entry's description without regard to case.
  EXPECT_EQ(findMediaTypeByName(&list, "audio: pcm, 8000 hz, 16 bits, STEREO"), list.Items(0));
  try {
    // A zero parameter raises under the finder's own name, which keeps a bad request apart from
    // the nullptr of a search that finds nothing.
    findMediaTypeByFormat(&list, 8000, 0, 1);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(findMediaTypeByFormat) The number of bits per sample is 0.");
  }
}

TEST(GraphPins, TheLastPinsTypesWinAndFormatsAreSetOnEveryPin) {
  TwoPinDevice device;
  TEnumMediaType types;
  doGetAudioMediaTypes(&device, &types, PINDIR_OUTPUT);
  // First offers two types and Second one. A count of 1 shows that each pin's types replace those
  // gathered before instead of being added to them.
  ASSERT_EQ(types.Count(), 1);
  EXPECT_EQ(types.Items(0)->description(), "Audio: PCM, 44100 Hz, 16 bits, mono");
  EXPECT_NE(findOutputAudioMediaType(&device, 44100, 16, 1), nullptr);
  // First does offer 8000 Hz mono, yet the search misses it, because Second's types have taken the
  // place of First's by then.
  EXPECT_EQ(findOutputAudioMediaType(&device, 8000, 16, 1), nullptr);
  try {
    // The two pin directions have the values 0 and 1, so 2 is neither, and the call raises before
    // any type is looked for.
    doFindAudioMediaTypeExt(&device, 8000, 16, 1, 2);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(doFindAudioMediaTypeExt) Invalid pin direction.");
  }
  // The first pin has no stream configuration: the setting raises.
  auto type = createWaveMediaType(pcm(1, 44100));
  EXPECT_THROW(setOutputPinsAudMediaType(&device, type.get()), EDirectShowError);
  // Second can be read because its stream configuration is present, and it reports the one type it
  // offers. First, asked below, lacks the interface and raises.
  EXPECT_EQ(getMediaFormatForPinAsStr(device.FindPin("Second")),
            "Audio: PCM, 44100 Hz, 16 bits, mono");
  try {
    getMediaFormatForPinAsStr(device.FindPin("First"));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(getMediaFormatForPinAsStr) The pin does not support the IAMStreamConfig interface.");
  }
}

TEST(GraphPins, ConnectingNamesThePinsThatFailed) {
  TFilterGraph graph;
  TSampleGrabber source("source");
  TSampleGrabber middle("middle");
  TWavDestFilter sink;
  auto mono = createWaveMediaType(pcm(1, 8000));
  source.FindPin("Output")->mediaTypes = {*mono};
  for (TBaseFilter* f : {static_cast<TBaseFilter*>(&source), static_cast<TBaseFilter*>(&middle),
                         static_cast<TBaseFilter*>(&sink)})
    graph.AddFilter(f);
  graph.setActive(true);
  // No pin names are given, so free pins are chosen. This uses up the source's single output,
  // which the next attempt depends on.
  connectFilters(&graph, &source, &middle);
  // The source's only output is taken now.
  try {
    connectFilters(&graph, &source, &sink);
    ADD_FAILURE();
  } catch (const EDS_InvalidPinName& e) {
    // As no pin was asked for by name, the error carries this phrase in place of one, along with
    // the filter that was searched.
    EXPECT_EQ(e.pinName, "(any available output pin)");
    EXPECT_EQ(e.errorCode(), VFW_E_NOT_FOUND);
    EXPECT_EQ(e.filter, &source);
  }
  // A grabber set to stereo refuses mono: the connection error names both pins.
  TSampleGrabber stereo("stereo");
  stereo.setMediaType(createWaveMediaType(pcm(2, 8000)).get());
  graph.AddFilter(&stereo);
  try {
    // The middle filter's input is taken but its output is still free, so a pin is found on both
    // sides and the failure is one of connection, not of lookup.
    connectFilters(&graph, &middle, &stereo);
    ADD_FAILURE();
  } catch (const EDS_InvalidPinConnection& e) {
    EXPECT_EQ(e.Message,
              "Unable to connect the output pin named(Output) to the input pin named(Input).");
    EXPECT_EQ(e.outputPinInfo.filterName, "middle");
    EXPECT_EQ(e.inputPinInfo.filterName, "stereo");
  }
  // A name that matches no pin raises, while an empty name, as in the next line, selects the
  // sink's input pin.
  EXPECT_THROW(findPinInFilter(&sink, "Nope"), EDS_InvalidPinName);
  EXPECT_EQ(findPinInFilter_input(&sink, ""), sink.FindPin("In"));
  // The filters are locals declared after the graph and are therefore destroyed before it.
  // Clearing the graph first makes it let go of them while they still exist.
  graph.ClearGraph();
}

TEST(GraphPins, InputLinesAndTheBufferLatency) {
  TwoPinDevice device;
  std::vector<std::string> enabled;
  getEnabledInputLineNames(&device, enabled);
  EXPECT_EQ(enabled, std::vector<std::string>{"Line Volume"});
  std::string found;
  // A line that is not there gives false, whereas the blank name further down raises. On success
  // the text receives the pin's own spelling, "Mic Volume", not the one that was asked for.
  EXPECT_FALSE(findAndEnableInputLineByName("Aux", &device, found, 0));
  EXPECT_TRUE(findAndEnableInputLineByName("mic volume", &device, found, 0));
  EXPECT_EQ(found, "Mic Volume");
  EXPECT_THROW(findAndEnableInputLineByName("  ", &device, found, 0), Exception);
  // "Mic Volume" was added to the device before "Line Volume", so it is the first input line met.
  EXPECT_TRUE(findAndEnableFirstInputLineFound(&device, found));
  EXPECT_EQ(found, "Mic Volume");

  TPin* pin = device.FindPin("Second");
  pin->hasBufferNegotiation = true;
  auto mono = createWaveMediaType(pcm(1, 8000));
  setBufferLatency(pin, 100, mono.get());
  // 16000 bytes per second for 100 ms make 1600 bytes. The -1 below is DirectShow's way of stating
  // no preference, here for the number of buffers.
  EXPECT_EQ(pin->suggested.cbBuffer, 1600);
  EXPECT_EQ(pin->suggested.cBuffers, -1);
  TMediaType silent = *mono;
  // The rate is zeroed inside the copied format block, so the type still counts as a wave format
  // and the failure comes from the size calculation.
  reinterpret_cast<WAVEFORMATEX*>(silent.format.data())->nAvgBytesPerSec = 0;
  try {
    setBufferLatency(pin, 100, &silent);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(setBufferLatency) The average bytes per second value for the given Media Type is "
              "0.");
  }
}

}  // namespace
