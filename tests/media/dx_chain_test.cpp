// The audio chains and their capture component on the fake devices and the virtual clock: the
// build failures with their texts, the graphs each configuration builds, one capture feeding two
// chains under one master channel, the files they write, the capture callback's rules (equal
// sample times, the stereo-only device mixed down, input lines) and many starts and stops.
#include "media/dx_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundation/audio/audio_formats.h"
#include "foundation/text/text_filters.h"
#include "media/dx_capture_filter.h"
#include "media/support/sound_devices_fixture.h"
#include "rtl/exception.h"

namespace {

using mediatest::SoundDevicesFixture;

// Runs the call and returns the message of the Exception it raises, or a fixed text when it
// returns normally. Exceptions of other types are not caught and fail the test.
std::string raisedText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "(nothing raised)";
}

// Gives the tests components that are set up but not yet active, so a test can set its vsi_
// properties before setActive builds the graph. The components are created with owner_ and the
// tests do not delete them.
class Chains : public SoundDevicesFixture {
 protected:
  TDXCaptureFilterComponent* makeCapture(const std::string& name = "DXCaptureFilterComponent1") {
    auto* c = new TDXCaptureFilterComponent(owner_);
    c->SetName(name);
    // No form loads this component, so Loaded is called by hand, after the name is set.
    c->Loaded();
    return c;
  }
  TDXChainComponent_wavaudio* makeChain(const std::string& name, TDXCaptureFilterComponent* c) {
    auto* chain = new TDXChainComponent_wavaudio(owner_);
    chain->SetName(name);
    // The chain only refers to the capture here. Before activation a test still has to ask for an
    // output, such as a file, a renderer or a sample grabber, or the build is refused.
    chain->vsi_DXCaptureFilterComponent = c;
    return chain;
  }
  // Both stop in the designed order: the capture first, then the chains.
  void stopAll(TDXCaptureFilterComponent* c, std::vector<TDXChainComponent_wavaudio*> chains) {
    // A chain refuses to stop while its capture is active, so reversing these two steps would
    // raise an exception.
    c->setActive(false);
    for (auto* chain : chains) chain->setActive(false);
  }
};

// Goes through the refusals in the order a caller meets them: first the capture's state, then the
// chain's configuration, then the render device, and last the calls and stops made at the wrong
// time.
TEST_F(Chains, BuildFailuresRaiseTheirTexts) {
  TDXCaptureFilterComponent* capture = makeCapture();
  TDXChainComponent_wavaudio* chain = makeChain("DXChain1", capture);
  // Asking for a file makes the configuration itself valid, so the inactive capture is the only
  // thing left to refuse.
  chain->vsi_OutputToFile = true;
  EXPECT_EQ(raisedText([&] { chain->setActive(true); }),
            "(TDXChainComponent_wavaudio.setActive) The capture filter component is not active.");
  chain->vsi_DXCaptureFilterComponent = nullptr;
  EXPECT_EQ(raisedText([&] { chain->setActive(true); }),
            "(TDXChainComponent_wavaudio.setActive) The capture filter component property is "
            "unassigned.");
  chain->vsi_DXCaptureFilterComponent = capture;
  // From here the capture is active, which lets the cases below get past the first checks and
  // reach the build.
  capture->setActive(true);

  struct Case {
    bool compressor, file, renderer;
    std::string renderName;
    std::string text;
  };
  const Case cases[] = {
      {true, false, false, "",
       "(TDXChain_wavaudio.Create) A compressor was requested without a file writer being also "
       "requested."},
      {false, false, false, "",
       "(TDXChain_wavaudio.Create) The chain's configuration currently does not have an output "
       "path."},
      {false, false, true, "No Such Speakers",
       "(TDXChain_wavaudio.buildFilterGraph) "
       "(TDXChain_wavaudio.Create::configureRenderFilter) Unable to find a render device named: "
       "No Such Speakers"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new component with its own name is made for each case, so no setting carries over from the
    // failure before it.
    TDXChainComponent_wavaudio* failing = makeChain("failing" + std::to_string(index++), capture);
    failing->vsi_Compressor = c.compressor;
    failing->vsi_OutputToFile = c.file;
    failing->vsi_RenderDevice = c.renderer;
    // The device name is not a property: activation asks for it through this callback, which fills
    // in the info record.
    failing->vsi_OnGetRenderDeviceInfo = [&](TDXChain_wavaudio*, TFilterConfigInfo& info) {
      info.filterName = c.renderName;
    };
    const std::string text = raisedText([&] { failing->setActive(true); });
    // The render step runs outside the build wrapper: its text comes without the prefix.
    const std::string expected =
        c.renderer ? c.text.substr(std::string("(TDXChain_wavaudio.buildFilterGraph) ").size())
                   : c.text;
    EXPECT_EQ(text, expected);
    // A failed build must leave the component inactive and not half started.
    EXPECT_FALSE(failing->isActive());
  }
  // Nothing reaches an inactive chain.
  EXPECT_EQ(raisedText([&] { chain->addData("robot", "\0\0", 2, false); }),
            "(TDXChainComponent_wavaudio.addData) The filter graph is not active.");
  EXPECT_THROW(
      {
        TBufStorCountExtendedRec r;
        chain->getBufStorCountExtended(r);
      },
      ENotActive);
  chain->setActive(true);
  // The refused stop leaves the chain active, so stopAll below can still stop both in the proper
  // order.
  EXPECT_EQ(raisedText([&] { chain->setActive(false); }),
            "(TDXChainComponent_wavaudio.setActive) The capture filter component is still "
            "active.");
  stopAll(capture, {chain});
}

TEST_F(Chains, AnEmptyRendererNameNeedsAPreferredOutputAndMatchTypesFindRenderers) {
  TDXCaptureFilterComponent* capture = makeCapture();
  capture->setActive(true);
  TDXChainComponent_wavaudio* chain = makeChain("DXChain1", capture);
  chain->vsi_RenderDevice = true;
  std::string chosen;
  chain->vsi_OnGetRenderDeviceInfo = [&](TDXChain_wavaudio*, TFilterConfigInfo& info) {
    info.filterName = "usb";
    // With this match type "usb" finds "Other Speakers (USB)", so part of the name is enough and
    // case does not matter.
    info.matchType = 2;
  };
  chain->setActive(true);
  // The info record keeps the name that was asked for, while the renderer reports the device that
  // was found.
  EXPECT_EQ(chain->renderDeviceInfo().filterName, "usb");
  EXPECT_EQ(chain->chain()->renderer()->name(), "Other Speakers (USB)");
  stopAll(capture, {chain});

  // Without a callback no name is given, so the system's preferred output is used and its name is
  // written into the info record.
  chain->vsi_OnGetRenderDeviceInfo = nullptr;
  capture->setActive(true);
  chain->setActive(true);
  EXPECT_EQ(chain->renderDeviceInfo().filterName, "Fake Speakers");
  stopAll(capture, {chain});

  // Replaces the fake devices by one microphone and no outputs. The capture can still start, so
  // the failure comes from the render step alone.
  install({{"Fake Microphone", micFile_, false}}, {});
  capture->setActive(true);
  EXPECT_EQ(raisedText([&] { chain->setActive(true); }),
            "(TDXChain_wavaudio.Create::configureRenderFilter) A render device name was not given "
            "and the system does not have a preferred audio output device.");
  // The chain never became active, so only the capture has to be stopped.
  capture->setActive(false);
}

// Compares the links of the built graph, written as "from -> to", with the designed ones. A tee
// appears where the sound goes both to a renderer and to a file, and the compressor sits between
// the grabber and the WAV stage.
TEST_F(Chains, EachConfigurationBuildsItsDesignedGraph) {
  TDXCaptureFilterComponent* capture = makeCapture();
  capture->setActive(true);
  struct Case {
    const char* name;
    bool grabber, renderer, file, compressor;
    std::vector<std::string> graph;
  };
  const std::string p = " (_ Push Source Filter (Dependent))";
  const Case cases[] = {
      // The server's robot-microphone-to-speakers chain.
      {"rovmic2spkr", false, true, true, false,
       {"rovmic2spkr__FPushSrcFilter" + p + " -> rovmic2spkr__FTeeFilter (Infinite Pin Tee Filter)",
        "rovmic2spkr__FTeeFilter (Infinite Pin Tee Filter) -> rovmic2spkr__FRenderFilter (Fake "
        "Speakers)",
        "rovmic2spkr__FTeeFilter (Infinite Pin Tee Filter) -> rovmic2spkr__FWavDestFilter (WAV "
        "Dest)",
        "rovmic2spkr__FWavDestFilter (WAV Dest) -> rovmic2spkr__FFileWriter (File writer)"}},
      // The PC-microphone-to-robot chain and the two of the call form: grabber and file.
      {"mic2Rovspkr", true, false, true, false,
       {"mic2Rovspkr__FPushSrcFilter" + p + " -> mic2Rovspkr__FSampleGrabber (SampleGrabber)",
        "mic2Rovspkr__FSampleGrabber (SampleGrabber) -> mic2Rovspkr__FWavDestFilter (WAV Dest)",
        "mic2Rovspkr__FWavDestFilter (WAV Dest) -> mic2Rovspkr__FFileWriter (File writer)"}},
      {"compressed", true, false, true, true,
       {"compressed__FPushSrcFilter" + p + " -> compressed__FSampleGrabber (SampleGrabber)",
        "compressed__FSampleGrabber (SampleGrabber) -> compressed__FCompressorFilter (GSM 6.10)",
        "compressed__FWavDestFilter (WAV Dest) -> compressed__FFileWriter (File writer)",
        "compressed__FCompressorFilter (GSM 6.10) -> compressed__FWavDestFilter (WAV Dest)"}},
      {"renderOnly", true, true, false, false,
       {"renderOnly__FPushSrcFilter" + p + " -> renderOnly__FSampleGrabber (SampleGrabber)",
        "renderOnly__FSampleGrabber (SampleGrabber) -> renderOnly__FRenderFilter (Fake "
        "Speakers)"}},
      {"grabberOnly", true, false, false, false,
       {"grabberOnly__FPushSrcFilter" + p + " -> grabberOnly__FSampleGrabber (SampleGrabber)"}},
  };
  std::vector<TDXChainComponent_wavaudio*> chains;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDXChainComponent_wavaudio* chain = makeChain(c.name, capture);
    // Assigning the callback is what requests a sample grabber; an empty one is enough to put it
    // in the graph.
    if (c.grabber) chain->vsi_OnSampleGrabberBuffer = [](void*, double, void*, int32_t) {};
    chain->vsi_RenderDevice = c.renderer;
    chain->vsi_OutputToFile = c.file;
    chain->vsi_Compressor = c.compressor;
    chain->setActive(true);
    std::vector<std::string> graph = chain->chain()->describeGraph();
    std::vector<std::string> expected = c.graph;
    // Both lists are sorted, so the order in which the graph reports its links does not matter.
    std::sort(graph.begin(), graph.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(graph, expected);
    // The chains stay active while the next ones are built, so this also shows five different
    // graphs attached to one capture.
    chains.push_back(chain);
  }
  stopAll(capture, chains);
}

TEST_F(Chains, OneCaptureFeedsTwoChainsUnderOneMasterChannelAndTheirFilesAreFinished) {
  TDXCaptureFilterComponent* capture = makeCapture();
  capture->vsi_AcceptStereoAsMonoIfNeeded = true;
  capture->setActive(true);
  // The ID can only be read while the capture is active, and it is compared below with the master
  // channel of both chains.
  const std::string master = capture->getCaptureFilterID();

  // The PC microphone to the robot: heard, grabbed and recorded.
  TDXChainComponent_wavaudio* toRobot = makeChain("DXChainComponent_mic2Rovspkr_", capture);
  // Lets the captured sound be heard in this chain. The second chain leaves this unset, and so its
  // file holds only what is added by addData.
  toRobot->vsi_CaptureDevice = true;
  toRobot->vsi_OutputToFile = true;
  // The grabber callback runs on another thread than the test, so both vectors are guarded, also
  // when they are checked at the end.
  std::mutex lock;
  std::vector<int16_t> grabbed;
  std::vector<double> times;
  toRobot->vsi_OnSampleGrabberBuffer = [&](void*, double t, void* b, int32_t n) {
    std::lock_guard<std::mutex> g(lock);
    const auto* s = static_cast<const int16_t*>(b);
    // The length is in bytes and a sample has two, hence n / 2. The samples are copied out and the
    // pointer is not kept.
    grabbed.insert(grabbed.end(), s, s + n / 2);
    times.push_back(t);
  };
  // The robot's microphone to the speakers: the capture is muted, the robot's sound is added.
  TDXChainComponent_wavaudio* toSpeakers = makeChain("DXChainComp_rovmic2spkr_", capture);
  toSpeakers->vsi_RenderDevice = true;
  toSpeakers->vsi_OutputToFile = true;
  toSpeakers->vsi_BlockStyle = bsbsEnoughData;
  toRobot->setActive(true);
  toSpeakers->setActive(true);
  EXPECT_EQ(capture->getDXChainComponentCount(), 2);

  // 800 samples at 8000 a second last 100 ms, the same as one step of the clock, so the robot's
  // channel gets just as much sound as time passes. Twenty steps make 2 seconds.
  std::vector<int16_t> robot(800, 1234);
  for (int step = 0; step < 20; ++step) {
    toSpeakers->addData("ROVIO_MIC", robot.data(), int32_t(robot.size() * 2), false);
    time_->advance(100);
  }
  // The collection holds its IDs in normalized form, so the capture's ID has to be normalized
  // before the two can be compared.
  EXPECT_EQ(toRobot->chain()->pushSource()->collection().masterBufferID(),
            TBufferStorageCollection::normalizeBufferID(master));
  EXPECT_EQ(toSpeakers->chain()->pushSource()->collection().masterBufferID(),
            TBufferStorageCollection::normalizeBufferID(master));
  TBufStorCountExtendedRec counts;
  toSpeakers->getBufStorCountExtended(counts);
  // The two buffers are the capture's master channel and the one that addData filled under
  // "ROVIO_MIC".
  EXPECT_EQ(counts.numActiveDataBuffers, 2);

  const std::string robotFile = toRobot->outputFileInfo().outputFileName;
  const std::string speakerChainFile = toSpeakers->outputFileInfo().outputFileName;
  // The files are read only after this stop, which finishes them.
  stopAll(capture, {toRobot, toSpeakers});

  {
    std::lock_guard<std::mutex> g(lock);
    // 1600-byte samples, the microphone's ramp in order.
    ASSERT_GE(grabbed.size(), 800u * 15);
    EXPECT_EQ(grabbed.size() % 800, 0u);
    for (size_t i = 0; i < grabbed.size(); ++i)
      ASSERT_EQ(grabbed[i], mediatest::rampSample(i)) << i;
    // The sample times advance by the length of a block: 800 / 8000 = 0.1 seconds.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.1, 1e-9);
  }
  int32_t rate = 0;
  std::vector<int16_t> written;
  std::string error;
  ASSERT_TRUE(readWavFirstChannel(robotFile, rate, written, error)) << error;
  EXPECT_EQ(rate, 8000);
  // The file holds exactly as many samples as the grabber saw, so stopping neither loses nor adds
  // a block.
  EXPECT_EQ(written.size(), grabbed.size());
  ASSERT_TRUE(readWavFirstChannel(speakerChainFile, rate, written, error)) << error;
  ASSERT_FALSE(written.empty());
  // Only the robot's sound: the capture channel is muted in this chain.
  EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](int16_t s) { return s == 1234; }));
  ASSERT_TRUE(readWavFirstChannel(speakerFile_, rate, written, error)) << error;
  EXPECT_FALSE(written.empty());
  // The device counts bytes and the file is read as 16-bit samples, hence the factor of 2.
  EXPECT_EQ(devices_->bytesRendered.load(), int64_t(written.size() * 2));
}

// Both runs use the same two components, which shows that they can be started again and that each
// activation gets a new master ID and a new file.
TEST_F(Chains, TwoActivationsWriteTwoFilesAndTheCompressorWritesGsm) {
  TDXCaptureFilterComponent* capture = makeCapture();
  TDXChainComponent_wavaudio* chain = makeChain("DXChain_rec", capture);
  chain->vsi_OutputToFile = true;
  // A compressor is accepted only together with a file, which the line above asks for.
  chain->vsi_Compressor = true;
  std::vector<std::string> files;
  std::vector<std::string> masters;
  for (int run = 0; run < 2; ++run) {
    capture->setActive(true);
    masters.push_back(capture->getCaptureFilterID());
    chain->setActive(true);
    EXPECT_EQ(chain->compressorInfo().filterName, "GSM 6.10");
    time_->advance(500);
    files.push_back(chain->outputFileInfo().outputFileName);
    stopAll(capture, {chain});
  }
  // Had both runs used one name, the loop below would check the same file twice and tell nothing
  // about the first run.
  ASSERT_NE(files[0], files[1]);
  EXPECT_NE(masters[0], masters[1]);
  for (const std::string& f : files) {
    // The component's name goes into the file name in encoded form, so the expected text is passed
    // through the same encoder.
    EXPECT_NE(f.find("/recordings/" + encodeNonAlphaNumericChars("DXChain_rec") + " -- "),
              std::string::npos)
        << f;
    EXPECT_EQ(f.substr(f.size() - 4), ".wav");
    int32_t rate = 0;
    std::vector<int16_t> samples;
    std::string error;
    ASSERT_TRUE(readWavFirstChannel(f, rate, samples, error)) << f << ": " << error;
    EXPECT_EQ(rate, 8000);
    // 500 ms are five blocks of 800 samples; three are required, which leaves room for sound not
    // yet written at the stop.
    EXPECT_GE(samples.size(), 800u * 3);
  }
}

// Takes over the helpers of Chains and only gives the capture component's tests a suite name of
// their own.
class Capture : public Chains {};

TEST_F(Capture, BlocksWithTheSameSampleTimeAreDroppedUnlessKept) {
  TDXCaptureFilterComponent* capture = makeCapture();
  EXPECT_EQ(raisedText([&] { capture->getCaptureFilterID(); }),
            "(TDXCaptureFilterComponent.getCaptureFilterID) We are not active so the capture "
            "filter has not been created yet.");
  std::vector<double> used;
  capture->vsi_OnSampleGrabberBuffer = [&](void*, double t, void*, int32_t) { used.push_back(t); };
  capture->setActive(true);
  std::vector<uint8_t> block(1600);
  // The device's own stream ends here; only the calls below are counted.
  TDXCaptureFilter* filter = capture->captureFilter();
  // The graph is stopped but the component stays active, so the callback still works and the test
  // alone decides which blocks arrive. Clearing the list before this stop could let a late block
  // in.
  filter->graph().Stop();
  used.clear();
  // The times 5.0, 5.0, 5.1 give two calls: the second block has the time of the one before it and
  // is dropped.
  filter->OnSampleGrabberBuffer(nullptr, 5.0, block.data(), 1600);
  filter->OnSampleGrabberBuffer(nullptr, 5.0, block.data(), 1600);
  filter->OnSampleGrabberBuffer(nullptr, 5.1, block.data(), 1600);
  EXPECT_EQ(used, (std::vector<double>{5.0, 5.1}));
  // The property is read for each block and needs no restart: the next block repeats 5.1 and is
  // now passed on as the third.
  capture->vsi_KeepBuffersWithZeroDiffSampleTimes = true;
  filter->OnSampleGrabberBuffer(nullptr, 5.1, block.data(), 1600);
  EXPECT_EQ(used.size(), 3u);
  capture->setActive(false);
}

TEST_F(Capture, AStereoOnlyDeviceIsMixedDownWhenAcceptedAndRefusedOtherwise) {
  TDXCaptureFilterComponent* capture = makeCapture();
  capture->vsi_OnGetCaptureDeviceInfo = [](TDXCaptureFilter*, TFilterConfigInfo& info) {
    info.filterName = "Fake Stereo Microphone";
  };
  // The device offers no mono pin and mixing down has not been allowed yet, so the build is
  // refused and the component stays inactive.
  EXPECT_EQ(raisedText([&] { capture->setActive(true); }),
            "(TDXChain_wavaudio.buildFilterGraph) (TDXCaptureFilter.Create::initializeCaptureFilter) "
            "The audio input device's output pins does not support the given WAV format: \r\n"
            "(Device name: Fake Stereo Microphone, Sample Rate: 8000, Bits Per Sample: 16, Number "
            "of Channels: 1)\r\n");
  EXPECT_FALSE(capture->isActive());

  capture->vsi_AcceptStereoAsMonoIfNeeded = true;
  std::vector<int32_t> lengths;
  std::vector<int16_t> first;
  capture->vsi_OnSampleGrabberBuffer = [&](void*, double, void* b, int32_t n) {
    // Only the first block is kept, since its samples can be compared with the start of the ramp;
    // for the others the length is enough.
    if (first.empty()) first.assign(static_cast<int16_t*>(b), static_cast<int16_t*>(b) + n / 2);
    lengths.push_back(n);
  };
  capture->vsi_BufferLatency_ms = 40;  // 640 stereo bytes per block
  capture->setActive(true);
  EXPECT_TRUE(capture->captureFilter()->forceMono());
  time_->advance(200);
  capture->setActive(false);
  ASSERT_FALSE(lengths.empty());
  // 640 bytes hold 160 stereo frames of 4 bytes. Mixed down to one 2-byte sample per frame they
  // become 320 bytes, the length the callback must report.
  EXPECT_TRUE(std::all_of(lengths.begin(), lengths.end(), [](int32_t n) { return n == 320; }));
  ASSERT_EQ(first.size(), 160u);
  // The two channels are added and not averaged, so equal channels give twice the ramp, held
  // within the 16-bit range.
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i], int16_t(std::clamp(2 * mediatest::rampSample(i), -32768, 32767)));
}

TEST_F(Capture, TheDownmixSaturatesAndChecksItsBlock) {
  TDXCaptureFilterComponent* capture = makeCapture();
  capture->setActive(true);
  int16_t frames[] = {30000, 30000, -30000, -30000, 100, -300};
  // The mix is written over the start of the same block, and the new length is returned: three
  // frames of 12 bytes become 6 bytes.
  EXPECT_EQ(capture->captureFilter()->downmixStereoToMono(frames, 12), 6);
  // 30000 + 30000 = 60000 is held at 32767, -60000 at -32768, and 100 - 300 gives -200 without
  // halving.
  EXPECT_EQ(frames[0], 32767);
  EXPECT_EQ(frames[1], -32768);
  EXPECT_EQ(frames[2], -200);
  // 6 bytes are one and a half frames. The length has to be a multiple of 4, or the last left
  // sample would have no partner.
  EXPECT_EQ(raisedText([&] { capture->captureFilter()->downmixStereoToMono(frames, 6); }),
            "(TDXCaptureFilter.downmixStereoToMono) We are forcing stereo data to mono yet the "
            "buffer length of the new audio frame is not an even multiple of 4 (2 bytes per "
            "sample).");
  capture->setActive(false);
}

TEST_F(Capture, InputLinesAreFoundByNameOrTheFirstIsEnabled) {
  TDXCaptureFilterComponent* capture = makeCapture();
  std::string line;
  capture->vsi_OnGetCaptureDeviceInfo = [&](TDXCaptureFilter*, TFilterConfigInfo& info) {
    // The variable is captured by reference, so each activation below sees the value it has at
    // that moment.
    info.inputLineName = line;
  };
  line = "Aux";
  EXPECT_EQ(raisedText([&] { capture->setActive(true); }),
            "(TDXChain_wavaudio.buildFilterGraph) (TDXCaptureFilter.Create::initializeCaptureFilter) "
            "Unable to find the input line named (Aux) for the audio input device named: Fake "
            "Microphone\r\n");
  line = "Line In";
  // The same component starts normally after the refusal, so a failed start leaves nothing behind
  // that blocks the next one.
  capture->setActive(true);
  EXPECT_EQ(capture->captureFilter()->enabledInputLine(), "Line In");
  capture->setActive(false);
  line = "";
  capture->setActive(true);
  EXPECT_EQ(capture->captureFilter()->enabledInputLine(), "Microphone");
  TDXChainComponent_wavaudio* chain = makeChain("c", capture);
  capture->registerDXChainComponent(chain);
  // Registering the same chain again does not add a second entry. The count stays 1, and since
  // indexes start at 0, index 1 is already out of range.
  capture->registerDXChainComponent(chain);
  EXPECT_EQ(capture->getDXChainComponentCount(), 1);
  EXPECT_EQ(raisedText([&] { capture->getDXChainComponent(1); }),
            "(TDXCaptureFilterComponent.getDXChainComponent) Invalid index.");
  capture->setActive(false);
}

TEST_F(Capture, WithoutDevicesTheStartFailsWithTheDesignedText) {
  // With neither inputs nor outputs there is no preferred device to fall back on when no name is
  // given.
  install({}, {});
  TDXCaptureFilterComponent* capture = makeCapture();
  EXPECT_EQ(raisedText([&] { capture->setActive(true); }),
            "(TDXChain_wavaudio.buildFilterGraph) (TDXCaptureFilter.Create::configureCaptureFilter) "
            "A capture device name was not given and the system does not have a preferred audio "
            "input device.\r\n");
  EXPECT_FALSE(capture->isActive());
}

// Starts and stops every 200 ms, fifty times, with the capture thread, two posting threads,
// two streaming threads and the GUI thread all at work; every file is finished.
TEST_F(Chains, FiftyStartsAndStopsFinishEveryFile) {
  TDXCaptureFilterComponent* capture = makeCapture();
  TDXChainComponent_wavaudio* grabbed = makeChain("grabbed", capture);
  // Atomic because the callback counts on another thread than the one that reads the total.
  std::atomic<int> samples{0};
  grabbed->vsi_OnSampleGrabberBuffer = [&](void*, double, void*, int32_t) { ++samples; };
  grabbed->vsi_OutputToFile = true;
  grabbed->vsi_CaptureDevice = true;
  TDXChainComponent_wavaudio* rendered = makeChain("rendered", capture);
  rendered->vsi_RenderDevice = true;
  rendered->vsi_OutputToFile = true;
  rendered->vsi_BlockStyle = bsbsEnoughData;
  std::vector<std::string> files;
  std::vector<int16_t> robot(800, 77);
  for (int cycle = 0; cycle < 50; ++cycle) {
    capture->setActive(true);
    grabbed->setActive(true);
    rendered->setActive(true);
    rendered->addData("robot", robot.data(), 1600, false);
    time_->advance(100);
    // Each addData call brings 1600 bytes, or 100 ms of sound, so the two calls cover the 200 ms
    // of the cycle.
    rendered->addData("robot", robot.data(), 1600, false);
    time_->advance(100);
    // The names are collected in every cycle, because the next activation replaces them.
    files.push_back(grabbed->outputFileInfo().outputFileName);
    files.push_back(rendered->outputFileInfo().outputFileName);
    stopAll(capture, {grabbed, rendered});
  }
  // This asks for an average of one grabbed block per cycle, a low bound that does not depend on
  // how the threads are scheduled.
  EXPECT_GE(samples.load(), 50);
  // Fifty cycles with two chains give 100 names. A file left unfinished by its stop would show up
  // here as one that cannot be read.
  for (const std::string& f : files) {
    int32_t rate = 0;
    std::vector<int16_t> s;
    std::string error;
    ASSERT_TRUE(readWavFirstChannel(f, rate, s, error)) << f << ": " << error;
  }
}

}  // namespace
