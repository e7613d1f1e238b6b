// The AVI writer and the final mux, read back by parsers that share no code with them (a RIFF
// walk in Python, ffprobe, ffmpeg, mediainfo): the intermediate files' names, the error state,
// uncompressed frames bottom-up with a positive height and every frame a key frame, the
// compressors' handlers, key-frame intervals and frame rates, the sound's rates and name, and
// the movie's stream order with the compressed sound's format.
#include "moviemaker/avi_writer_with_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/temp_root.h"
#include "media/avi_duration.h"
#include "media/avi_results.h"
#include "moviemaker/avi_final_mux.h"
#include "moviemaker/support/movie_files.h"
#include "plat/paths.h"

namespace {

using namespace movietest;

// The size shared by the written frames and the checks that read them back; the sampled pixel
// positions are derived from it.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The AVICOMPRESSF_KEYFRAMES flag is what makes dwKeyFrameEvery count. Quality runs to 10000, so
// the default 7500 is three quarters of the scale.
AVICOMPRESSOPTIONS videoOptions(const char* handler, uint32_t keyFrameEvery = 0,
                                uint32_t quality = 7500) {
  AVICOMPRESSOPTIONS o;
  o.fccType = streamtypeVIDEO;
  o.fccHandler = stringToFOURCC(handler);
  o.dwKeyFrameEvery = keyFrameEvery;
  o.dwQuality = quality;
  o.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  return o;
}

// A movie path of the test's own.
std::string moviePath() { return hubtest::testTempPath("movie.avi"); }

// Writes `frames` synthetic frames (through `handler`, or uncompressed without one) and
// `samples` samples of tone, then destroys the writer.
void writeIntermediates(const std::string& movie, const char* handler, int frames, int samples,
                        uint32_t keyFrameEvery = 0) {
  // A local object on purpose: its destructor finishes both files on return, and the callers read
  // them only after that.
  TAviWriterWithCompression writer(movie, pcmFormat(), 0);
  const BITMAPINFOHEADER header = frameHeader(kWidth, kHeight);
  AVICOMPRESSOPTIONS audio;
  audio.fccType = streamtypeAUDIO;
  // A fatal assertion here leaves only this helper, so the calling test goes on with whatever
  // files were written.
  ASSERT_EQ(writer.setAudioCompression(audio, pcmFormat()), AVIERR_OK);
  // With a null handler no video compression is set at all, which is a different path from asking
  // for "DIB ".
  if (handler) {
    ASSERT_EQ(writer.setVideoCompression(videoOptions(handler, keyFrameEvery), header, 1000, 15),
              AVIERR_OK);
  }
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> frame = syntheticFrame(kWidth, kHeight, i);
    ASSERT_EQ(writer.addVideoFrame(header, header.biSizeImage, 1000, 15, frame.data()), AVIERR_OK)
        << "frame " << i;
  }
  if (samples > 0) {
    std::vector<int16_t> sound = tone(samples);
    // The length is in bytes: 16-bit mono takes two per sample, so 16000 samples make 32000 bytes.
    ASSERT_EQ(writer.addAudioData(pcmFormat(), sound.data(), uint32_t(samples * 2)), AVIERR_OK);
  }
}

// The movie: the video-only file with the GSM WAV of the same sound.
std::string makeMovie(const std::string& movie, int samples) {
  // The extension is changed twice: "movie.avi" becomes "movie.audioonly.avi" and then
  // "movie.audioonly.wav". The video-only file must already be complete on disk, so
  // writeIntermediates has to run first.
  const std::string wav = ChangeFileExt(ChangeFileExt(movie, ".audioonly.avi"), ".wav");
  EXPECT_TRUE(writeGsmWav(wav, tone(samples)));
  EXPECT_EQ(mixVideoAndWavFileToFinal(ChangeFileExt(movie, ".videoonly.avi"), wav, movie, {}),
            AVIERR_OK);
  return movie;
}

// The picture's upper half red, its lower half blue: the right way up.
void expectRightWayUp(const std::string& movie, int tolerance) {
  Picture p;
  // Stops here when no picture could be decoded, as the pixel reads below need one of the expected
  // size.
  ASSERT_TRUE(firstPicture(movie, p)) << movie;
  ASSERT_EQ(p.width, kWidth);
  ASSERT_EQ(p.height, kHeight);
  // Rows 10 and 110 lie in the upper half and 130 and 230 in the lower, each 10 rows clear of an
  // edge or of the colour border. An upside-down picture would swap red (byte 0) and blue (byte
  // 2).
  for (int y : {10, kHeight / 2 - 10}) {
    const uint8_t* px = p.at(kWidth - 20, y);
    EXPECT_NEAR(px[0], 255, tolerance) << movie << " row " << y;
    EXPECT_NEAR(px[2], 0, tolerance) << movie << " row " << y;
  }
  for (int y : {kHeight / 2 + 10, kHeight - 10}) {
    const uint8_t* px = p.at(kWidth - 20, y);
    EXPECT_NEAR(px[0], 0, tolerance) << movie << " row " << y;
    EXPECT_NEAR(px[2], 255, tolerance) << movie << " row " << y;
  }
}

void expectDecodesCleanly(const std::string& movie) {
  // The null output decodes everything and keeps nothing. With "-v error" only errors are printed,
  // so the output has to be empty too: ffmpeg can report decoding errors and still exit with 0.
  const CommandResult r = runCommand("ffmpeg -v error -i " + quoted(movie) + " -f null -");
  EXPECT_EQ(r.status, 0) << movie;
  EXPECT_EQ(r.output, "") << movie;
}

// The video stream's header and format of an uncompressed movie.
void expectBottomUpDib(const nlohmann::json& stream, const std::string& file) {
  EXPECT_EQ(stream["strh"]["type"], "vids") << file;
  EXPECT_EQ(stream["strh"]["handler"], "DIB ") << file;
  // Only the quotient is compared, so 15/1 and 15000/1000 would both pass as 15 frames a second.
  EXPECT_EQ(stream["strh"]["rate"].get<double>() / stream["strh"]["scale"].get<double>(), 15.0)
      << file;
  // 40 bytes is a plain BITMAPINFOHEADER with no colour table or extra data after it, and
  // compression 0 is BI_RGB.
  EXPECT_EQ(stream["strf"]["size"], 40) << file;
  EXPECT_EQ(stream["strf"]["chunksize"], 40) << file;
  EXPECT_EQ(stream["strf"]["compression"], 0) << file;
  EXPECT_EQ(stream["strf"]["bitcount"], 32) << file;
  EXPECT_EQ(stream["strf"]["width"], kWidth) << file;
  EXPECT_EQ(stream["strf"]["height"], kHeight) << file;  // positive: bottom-up rows
}

// Every entry of the chunk id in the legacy index is a key frame.
void expectAllKeyFrames(const nlohmann::json& walk, const std::string& chunk, int count) {
  // Checked first because the walk is const, and indexing a const JSON object with an absent key
  // is not allowed.
  ASSERT_TRUE(walk["idx1"].contains(chunk)) << walk.dump();
  EXPECT_EQ(walk["idx1"][chunk]["count"], count);
  // The keys list holds the positions of the key frames, so being as long as the frame count means
  // that no frame lacks the flag.
  EXPECT_EQ(walk["idx1"][chunk]["keys"].size(), size_t(count));
}

TEST(AviWriterWithCompressionTest, IntermediateAndMixedNamesFollowTheMoviePath) {
  const std::string movie = moviePath();
  {
    // The writer lives in its own block so that the video-only file is finished before the mux
    // below reads it.
    TAviWriterWithCompression writer(movie, pcmFormat(), 7);
    EXPECT_EQ(writer.getVideoOnlyFileName(), hubtest::testTempPath("movie.videoonly.avi"));
    EXPECT_EQ(writer.getAudioOnlyFileName(), hubtest::testTempPath("movie.audioonly.avi"));
    // Nothing has been added yet: the constructor alone creates both files.
    EXPECT_TRUE(std::filesystem::exists(writer.getVideoOnlyFileName()));
    EXPECT_TRUE(std::filesystem::exists(writer.getAudioOnlyFileName()));
    std::vector<uint8_t> frame = syntheticFrame(kWidth, kHeight, 0);
    const BITMAPINFOHEADER header = frameHeader(kWidth, kHeight);
    ASSERT_EQ(writer.addVideoFrame(header, header.biSizeImage, 1000, 15, frame.data()), AVIERR_OK);
  }
  // A mux without an output name on the video-only file.
  const std::string wav = hubtest::testTempPath("movie.audioonly.wav");
  ASSERT_TRUE(writeGsmWav(wav, tone(800)));
  // With an empty output name the result is put beside the video-only file, its ".avi" replaced by
  // ".mixed.avi".
  ASSERT_EQ(mixVideoAndWavFileToFinal(hubtest::testTempPath("movie.videoonly.avi"), wav, "", {}),
            AVIERR_OK);
  EXPECT_TRUE(std::filesystem::exists(hubtest::testTempPath("movie.videoonly.mixed.avi")));
  // A file that cannot be made raises with the code's text.
  EXPECT_EQ(raisedMessage([] {
              TAviWriterWithCompression(hubtest::testTempPath("none/movie.avi"), pcmFormat(), 0);
            }),
            "(TAviWriterWithCompression.Create) AviFileOpen of the video-only file failed with "
            "the error message: AVIERR_FILEOPEN: disk error while opening file");
}

// One operation and what it answers, then whether the writer is left in its error state.
struct StateCase {
  const char* name;
  std::function<HRESULT(TAviWriterWithCompression&)> before;  // runs first, must answer 0
  std::function<HRESULT(TAviWriterWithCompression&)> operation;
  HRESULT answer;
  // True when the failure is final, so that later calls are refused however valid they are.
  bool errorState;
};

// The defaults describe a frame that the writer accepts; a case changes just the argument it is
// about. The pixels are made to the given size, so a 160 by 120 frame is consistent in itself.
HRESULT addFrame(TAviWriterWithCompression& w, int width = kWidth, int height = kHeight,
                 int32_t scale = 1000, int32_t rate = 15) {
  std::vector<uint8_t> pixels = syntheticFrame(width, height, 0);
  const BITMAPINFOHEADER header = frameHeader(width, height);
  return w.addVideoFrame(header, header.biSizeImage, scale, rate, pixels.data());
}

// The tone of 400 samples fills 800 bytes, so 800 is the valid count. The cases pass 0 or 801 to
// have the count itself refused.
HRESULT addSound(TAviWriterWithCompression& w, uint32_t bytes, WAVEFORMATEX format = pcmFormat()) {
  std::vector<int16_t> sound = tone(400);
  return w.addAudioData(format, sound.data(), bytes);
}

// The handler is a parameter so that a case can ask for a compressor that is not available, or for
// a second one after the first.
HRESULT setVideo(TAviWriterWithCompression& w, const char* handler = "XVID", int32_t scale = 1000) {
  return w.setVideoCompression(videoOptions(handler), frameHeader(kWidth, kHeight), scale, 15);
}

HRESULT setAudio(TAviWriterWithCompression& w) {
  return w.setAudioCompression(AVICOMPRESSOPTIONS{}, pcmFormat());
}

// Refusals come in two kinds. A call made too late, made twice or given nothing usable is answered
// with a code and leaves the writer working; a failure while a stream is being set up or written
// puts it in the error state for good.
TEST(AviWriterWithCompressionTest, OperationsAnswerTheirCodesAndAFailedStreamStepIsFinal) {
  // For the cases that need no preparation: it satisfies the check that the first step answers
  // AVIERR_OK.
  auto nothing = [](TAviWriterWithCompression&) { return AVIERR_OK; };
  // The two broken formats end differently: zero channels gives AVIERR_BADFORMAT and the writer
  // goes on, while zero bytes per second gives AVIERR_BADPARAM and is final.
  WAVEFORMATEX noChannels = pcmFormat();
  noChannels.nChannels = 0;
  WAVEFORMATEX noRate = pcmFormat();
  noRate.nAvgBytesPerSec = 0;
  const StateCase cases[] = {
      {"video compression after the first frame", [](auto& w) { return addFrame(w); },
       [](auto& w) { return setVideo(w); }, AVIERR_ERROR, false},
      {"audio compression after the first sound", [](auto& w) { return addSound(w, 800); },
       [](auto& w) { return setAudio(w); }, AVIERR_ERROR, false},
      {"an odd byte count of 16-bit sound", nothing, [](auto& w) { return addSound(w, 801); },
       AVIERR_BADPARAM, true},
      {"no sound bytes", nothing, [](auto& w) { return addSound(w, 0); }, AVIERR_BADPARAM, false},
      {"sound of 0 channels", nothing, [&](auto& w) { return addSound(w, 800, noChannels); },
       AVIERR_BADFORMAT, false},
      {"a sound format that fails its check", nothing,
       [&](auto& w) { return addSound(w, 800, noRate); }, AVIERR_BADPARAM, true},
      {"a video scale of 0", nothing, [](auto& w) { return addFrame(w, kWidth, kHeight, 0); },
       AVIERR_BADPARAM, true},
      {"a video rate of 0", nothing,
       [](auto& w) { return addFrame(w, kWidth, kHeight, 1000, 0); }, AVIERR_BADPARAM, true},
      {"a compressor this build lacks", nothing, [](auto& w) { return setVideo(w, "cvid"); },
       AVIERR_NOCOMPRESSOR, true},
      {"video compression set twice", [](auto& w) { return setVideo(w); },
       [](auto& w) { return setVideo(w, "MJPG"); }, AVIERR_COMPRESSOR, false},
      {"audio compression set twice", [](auto& w) { return setAudio(w); },
       [](auto& w) { return setAudio(w); }, AVIERR_COMPRESSOR, false},
      {"a frame of another size", [](auto& w) { return addFrame(w); },
       [](auto& w) { return addFrame(w, 160, 120); }, AVIERR_BADFORMAT, true},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new writer for each case, so that an error state cannot carry over. The path is reused,
    // the previous writer being destroyed at the end of its pass.
    TAviWriterWithCompression writer(moviePath(), pcmFormat(), 0);
    ASSERT_EQ(c.before(writer), AVIERR_OK);
    EXPECT_EQ(c.operation(writer), c.answer);
    if (c.errorState) {
      // All three calls use arguments that a fresh writer accepts, so the AVIERR_ERROR can come
      // only from the state left behind.
      EXPECT_EQ(addSound(writer, 800), AVIERR_ERROR);
      EXPECT_EQ(addFrame(writer), AVIERR_ERROR);
      EXPECT_EQ(setAudio(writer), AVIERR_ERROR);
    } else {
      // After a harmless refusal both streams must still take data, not only the one that the
      // refused call was about.
      EXPECT_EQ(addSound(writer, 800), AVIERR_OK);
      EXPECT_EQ(addFrame(writer), AVIERR_OK);
    }
  }
}

TEST(AviWriterWithCompressionTest, AnOddByteCountWritesNoSound) {
  const std::string movie = moviePath();
  {
    TAviWriterWithCompression writer(movie, pcmFormat(), 0);
    // This failure is final, so no later call could add sound before the file is closed.
    ASSERT_EQ(addSound(writer, 801), AVIERR_BADPARAM);
  }
  const nlohmann::json walk = riffWalk(ChangeFileExt(movie, ".audioonly.avi"));
  // The stream itself is there, with a header of length 0 and no "00wb" entry in the index: it was
  // set up before the data was refused.
  ASSERT_EQ(walk["streams"].size(), 1u) << walk.dump();
  EXPECT_EQ(walk["streams"][0]["strh"]["length"], 0);
  EXPECT_FALSE(walk["idx1"].contains("00wb")) << walk.dump();
}

// Uncompressed frames, as the "DIB " options file asks for them and as frames without any
// compression set are written.
class UncompressedFramesTest : public ::testing::TestWithParam<const char*> {};

// The sizes are chosen to last equally long: 30 frames at 15 a second and 16000 samples at 8000 a
// second are both 2 seconds.
TEST_P(UncompressedFramesTest, StayBottomUpKeyFramesInBothFiles) {
  const std::string movie = moviePath();
  constexpr int kFrames = 30;
  constexpr int kSamples = 16000;
  writeIntermediates(movie, GetParam(), kFrames, kSamples);
  const std::string videoOnly = ChangeFileExt(movie, ".videoonly.avi");
  const std::string audioOnly = ChangeFileExt(movie, ".audioonly.avi");

  const nlohmann::json v = riffWalk(videoOnly);
  ASSERT_EQ(v["streams"].size(), 1u) << v.dump();
  expectBottomUpDib(v["streams"][0], videoOnly);
  EXPECT_EQ(v["streams"][0]["strh"]["length"], kFrames);
  // The digits of a chunk id are the stream number: the pictures are stream 0 in this file, hence
  // "00dc", and stream 1 in the movie, hence "01dc".
  expectAllKeyFrames(v, "00dc", kFrames);
  // No tolerance, since uncompressed pixels must come back exactly.
  expectRightWayUp(videoOnly, 0);
  EXPECT_NEAR(double(getAviDurationSecs(videoOnly)), kFrames / 15.0, 1e-9);

  const nlohmann::json a = riffWalk(audioOnly);
  ASSERT_EQ(a["streams"].size(), 1u) << a.dump();
  const nlohmann::json& sound = a["streams"][0];
  EXPECT_EQ(sound["strh"]["type"], "auds");
  EXPECT_EQ(sound["strh"]["rate"].get<double>() / sound["strh"]["scale"].get<double>(), 8000.0);
  EXPECT_EQ(sound["strn"], "Audio");
  // Format tag 1 is PCM, and a block of 2 bytes is one 16-bit mono sample.
  EXPECT_EQ(sound["strf"]["tag"], 1);
  EXPECT_EQ(sound["strf"]["blockalign"], 2);
  EXPECT_EQ(sound["strf"]["bits"], 16);
  EXPECT_NEAR(double(getAviDurationSecs(audioOnly)), 2.0, 1e-9);

  const std::string final = makeMovie(movie, kSamples);
  const nlohmann::json m = riffWalk(final);
  ASSERT_EQ(m["streams"].size(), 2u) << m.dump();
  // The mux puts the sound first, so the pictures are looked for in stream 1 from here on.
  EXPECT_EQ(m["streams"][0]["strh"]["type"], "auds");
  expectBottomUpDib(m["streams"][1], final);
  expectAllKeyFrames(m, "01dc", kFrames);
  expectRightWayUp(final, 0);
  expectDecodesCleanly(final);
  const nlohmann::json probe = probeStreams(final);
  ASSERT_EQ(probe.size(), 2u) << probe.dump();
  EXPECT_EQ(probe[1]["codec_name"], "rawvideo");
  // ffprobe gives this count as a string, which is why the number is converted. It counts frames
  // actually read, not the length claimed in the header.
  EXPECT_EQ(probe[1]["nb_read_frames"], std::to_string(kFrames));
  EXPECT_EQ(probe[1]["r_frame_rate"], "15/1");
}

INSTANTIATE_TEST_SUITE_P(AviWriterWithCompressionTest, UncompressedFramesTest,
                         ::testing::Values(nullptr, "DIB "),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // parameter "DIB ", with its space, cannot serve as one; the null
                           // pointer needs a name as well.
                           return std::string(info.param ? "DibOptions" : "NoCompressionSet");
                         });

// The movie with each compressor: the stream order, the compressed sound's format copied from
// the WAV file, the handler of the options and its key-frame interval.
struct CompressorCase {
  const char* handler;
  uint32_t keyFrameEvery;
  const char* codec;
  const char* tag;  // the format's compression tag
  // Left empty, the positions are not compared.
  std::vector<int> keys;  // of the movie's 20 frames
};

// The handler must be kept as the options spell it, so "xvid" stays in lower case in the stream
// header, while the format's compression tag reads "XVID" for both spellings.
TEST(AviWriterWithCompressionTest, CompressedMoviesCarryTheOptionsHandlerAndKeyFrames) {
  constexpr int kFrames = 20;
  // 20 frames at 15 a second last 1.333 seconds; the integer division gives 10666 samples, which
  // is the same to within one sample.
  constexpr int kSamples = 8000 * 4 / 3;  // as long as the pictures
  // The key frames follow from the interval, counted from frame 0: every 5th of 20 gives 0, 5, 10
  // and 15, and every 8th gives 0, 8 and 16.
  const CompressorCase cases[] = {
      {"XVID", 5, "mpeg4", "XVID", {0, 5, 10, 15}},
      {"xvid", 8, "mpeg4", "XVID", {0, 8, 16}},
      {"MJPG", 0, "mjpeg", "MJPG", {}},
  };
  for (const CompressorCase& c : cases) {
    SCOPED_TRACE(c.handler);
    // File names compare without regard to case: one movie per case number.
    const std::string movie =
        hubtest::testTempPath("movie-" + std::to_string(&c - cases) + ".avi");
    writeIntermediates(movie, c.handler, kFrames, kSamples, c.keyFrameEvery);
    const std::string videoOnly = ChangeFileExt(movie, ".videoonly.avi");
    const std::string final = makeMovie(movie, kSamples);
    for (const std::string& file : {videoOnly, final}) {
      const nlohmann::json walk = riffWalk(file);
      ASSERT_TRUE(walk.contains("streams")) << walk.dump();
      // Taking the last stream finds the pictures in both files: the only stream of the video-only
      // file and the second one of the movie.
      const nlohmann::json& video = walk["streams"][walk["streams"].size() - 1];
      EXPECT_EQ(video["strh"]["handler"], c.handler) << file;
      EXPECT_EQ(video["strh"]["rate"].get<double>() / video["strh"]["scale"].get<double>(), 15.0);
      const std::string chunk = file == final ? "01dc" : "00dc";
      ASSERT_TRUE(walk["idx1"].contains(chunk)) << walk.dump();
      EXPECT_EQ(walk["idx1"][chunk]["count"], kFrames);
      if (!c.keys.empty()) {
        EXPECT_EQ(walk["idx1"][chunk]["keys"].get<std::vector<int>>(), c.keys);
      }
      // Lossy compression shifts the colours, so each channel may be off by up to 40; red and blue
      // swapped would still be far outside that.
      expectRightWayUp(file, 40);
      expectDecodesCleanly(file);
    }
    const nlohmann::json walk = riffWalk(final);
    ASSERT_EQ(walk["streams"].size(), 2u) << walk.dump();
    const nlohmann::json& sound = walk["streams"][0];
    EXPECT_EQ(sound["strh"]["type"], "auds");
    // 0x31 is the tag of GSM 6.10. Its blocks of 65 bytes each hold 320 samples, which is 40 ms at
    // 8000 Hz; these values come from the WAV file and must survive the mux.
    EXPECT_EQ(sound["strf"]["tag"], 0x31);
    EXPECT_EQ(sound["strf"]["channels"], 1);
    EXPECT_EQ(sound["strf"]["rate"], 8000);
    EXPECT_EQ(sound["strf"]["blockalign"], 65);
    EXPECT_EQ(sound["strf"]["samplesperblock"], 320);
    const nlohmann::json probe = probeStreams(final);
    ASSERT_EQ(probe.size(), 2u) << probe.dump();
    EXPECT_EQ(probe[0]["codec_type"], "audio");
    EXPECT_EQ(probe[0]["codec_name"], "gsm_ms");
    EXPECT_EQ(probe[0]["sample_rate"], "8000");
    EXPECT_EQ(probe[0]["channels"], 1);
    EXPECT_EQ(probe[1]["codec_type"], "video");
    EXPECT_EQ(probe[1]["codec_name"], c.codec);
    EXPECT_EQ(probe[1]["codec_tag_string"], c.tag);
    EXPECT_EQ(probe[1]["r_frame_rate"], "15/1");
    EXPECT_EQ(probe[1]["nb_read_frames"], std::to_string(kFrames));
  }
}

TEST(AviWriterWithCompressionTest, MediaInfoReadsTheMovieAsTheWriterMeantIt) {
  constexpr int kFrames = 30;
  const std::string movie = moviePath();
  // The interval of 15 means one key frame a second at this frame rate.
  writeIntermediates(movie, "XVID", kFrames, 16000, 15);
  makeMovie(movie, 16000);
  const nlohmann::json tracks = mediaInfoTracks(movie);
  ASSERT_TRUE(tracks.is_array()) << tracks.dump();
  std::map<std::string, nlohmann::json> byType;
  // Indexed by type because the order of the tracks is not what this test is about. A missing type
  // yields an empty entry below, so its checks fail instead of crashing.
  for (const nlohmann::json& t : tracks) byType[t["@type"]] = t;
  EXPECT_EQ(byType["General"]["Format"], "AVI");
  EXPECT_EQ(byType["Video"]["FrameRate"], "15.000");
  EXPECT_EQ(byType["Video"]["FrameCount"], std::to_string(kFrames));
  EXPECT_EQ(byType["Audio"]["Format"], "GSM 6.10");
  EXPECT_EQ(byType["Audio"]["SamplingRate"], "8000");
  EXPECT_EQ(byType["Audio"]["Channels"], "1");
}

// Missing inputs raise an exception, whereas a cancelled mux and a sound file without sound are
// answered with codes.
TEST(AviWriterWithCompressionTest, TheMuxRefusesMissingInputsAndCanBeCancelled) {
  const std::string movie = moviePath();
  // 15 frames and 8000 samples: one second of each.
  writeIntermediates(movie, nullptr, 15, 8000);
  const std::string videoOnly = ChangeFileExt(movie, ".videoonly.avi");
  const std::string audioOnly = ChangeFileExt(movie, ".audioonly.avi");
  const std::string missing = hubtest::testTempPath("missing.avi");
  EXPECT_EQ(raisedMessage([&] { mixVideoAndWavFileToFinal(missing, audioOnly, "", {}); }),
            "(TAviWriterWithCompression.mixVideoAndWavFileToFinal) The video-only AVI file does "
            "not exist: " + missing);
  EXPECT_EQ(raisedMessage([&] { mixVideoAndWavFileToFinal(videoOnly, missing, "", {}); }),
            "(TAviWriterWithCompression.mixAudioAndWavFileToFinal) The audio-only AVI file does "
            "not exist: " + missing);

  // The test run's mux: the uncompressed sound of the audio-only file, with the progress.
  std::vector<int> seen;
  // The callback's answer steers the mux: 0 lets it go on, and the 1 returned further down stops
  // it with AVIERR_USERABORT.
  ASSERT_EQ(mixVideoAndWavFileToFinal(videoOnly, audioOnly, "", [&](int percent) {
              seen.push_back(percent);
              return 0;
            }),
            AVIERR_OK);
  // Has to be fatal, since back() on an empty vector is undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  // Equal neighbours are allowed: the percentage may repeat but must not fall.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  const nlohmann::json probe = probeStreams(ChangeFileExt(videoOnly, ".mixed.avi"));
  ASSERT_EQ(probe.size(), 2u);
  // The sound was copied as PCM: the mux keeps the format of the sound file it is given and does
  // not compress it.
  EXPECT_EQ(probe[0]["codec_name"], "pcm_s16le");

  EXPECT_EQ(mixVideoAndWavFileToFinal(videoOnly, audioOnly, hubtest::testTempPath("c.avi"),
                                      [](int) { return 1; }),
            AVIERR_USERABORT);
  // A sound file without sound.
  EXPECT_EQ(mixVideoAndWavFileToFinal(videoOnly, videoOnly, hubtest::testTempPath("n.avi"), {}),
            AVIERR_NODATA);
}

}  // namespace
