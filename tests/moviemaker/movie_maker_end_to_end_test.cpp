// ReelwrightMaker making real movies as a process of its own, from 20-second sessions written
// by hub-make-session, read back by parsers that share no code with the maker or with each
// other: ffprobe and ffmpeg, mediainfo, a RIFF walk in Python, soxi. The movie's streams and
// headers (XVID, and uncompressed frames the right way up), the pictures and the beeps in step,
// the GSM file against the sound the stores hold, sessions across midnight and without sound,
// and the exit codes of runs that fail at each stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/movie_job_file.h"
#include "media/movie_storage_writer.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_storage_reader.h"
#include "moviemaker/support/memory_sound_store.h"
#include "moviemaker/support/merged_pcm_check.h"
#include "moviemaker/support/movie_files.h"
#include "moviemaker/support/movie_session.h"
#include "moviemaker/sound_store_record_source.h"
#include "plat/files.h"

namespace movietest {
namespace {

namespace fs = std::filesystem;

// A log that can't be read shows up as "<missing>" in the failure message, which tells it from an
// empty one.
std::string fileText(const std::string& name) {
  std::string text;
  return plat::readWholeFile(name, text) ? text : std::string("<missing>");
}

// The first record of the frame store.
std::vector<uint8_t> firstJpeg(const std::string& store, TDateTime* timestamp = nullptr) {
  TMovieStorageJpeg_reader reader(store);
  int32_t number = 0;
  TDateTime t = 0;
  std::vector<uint8_t> data;
  reader.readNextRecord(number, t, data);
  // The sound test asks for this time: the movie starts at its first picture, so the expected
  // sound is laid out from there.
  if (timestamp) *timestamp = t;
  return data;
}

// "pts_time" of each frame whose printed value passes the test, from a metadata=print file.
std::vector<std::pair<double, double>> metadataValues(const std::string& fileName,
                                                      const std::string& key) {
  // The file alternates a "frame:" line that carries the time with "key=value" lines, so the last
  // time seen belongs to the values after it. "frame:30 ... pts_time:2" followed by "key=235"
  // gives the pair (2, 235).
  std::vector<std::pair<double, double>> values;
  std::ifstream in(fileName);
  std::string line;
  double time = 0;
  while (std::getline(in, line)) {
    const size_t pts = line.find("pts_time:");
    // The 9 added below is the length of "pts_time:". The key is compared together with its "=",
    // so a longer key with the same beginning is not taken. A level printed as "-inf" is read by
    // atof as minus infinity and stays below the threshold.
    if (line.rfind("frame:", 0) == 0 && pts != std::string::npos)
      time = std::atof(line.c_str() + pts + 9);
    else if (line.rfind(key + "=", 0) == 0)
      values.emplace_back(time, std::atof(line.c_str() + key.size() + 1));
  }
  return values;
}

// The start of each run of values above the threshold.
std::vector<double> onsets(const std::vector<std::pair<double, double>>& values, double threshold) {
  // With a threshold of 200 the values 10, 235, 235, 10, 240 give two onsets, at the second and
  // the fifth. A value equal to the threshold is not above it, and a run that is already above at
  // the first value counts as starting there.
  std::vector<double> times;
  bool above = false;
  for (const auto& [t, v] : values) {
    const bool now = v > threshold;
    if (now && !above) times.push_back(t);
    above = now;
  }
  return times;
}

// Has ffmpeg decode the file to bare 16-bit little-endian samples without a header. Rate and
// channels are not converted, so the number of samples is that of the track itself.
std::vector<int16_t> decodedTrack(const std::string& fileName) {
  const std::string raw = hubtest::testTempPath("track.s16");
  const CommandResult r =
      runCommand("ffmpeg -v error -y -i " + movietest::quoted(fileName) + " -f s16le " + movietest::quoted(raw));
  // EXPECT and not ASSERT, as an ASSERT can't leave a function that returns a value. After a
  // failure the caller goes on with whatever was read.
  EXPECT_EQ(r.status, 0) << r.output;
  std::string bytes;
  plat::readWholeFile(raw, bytes);
  return hubtest::bytesToSamples(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// makeMovie writes a session, runs the maker on it and leaves the movie's name in `movie_`. Tests
// that change the session before the run call makeSession and runMaker themselves.
class MovieMakerEndToEnd : public MovieMakerProcessTest {
 protected:
  // A 20-second session and its movie, made with the given video handler.
  SessionFiles makeMovie(FOURCC handler, const SessionOptions& options = {}) {
    SessionFiles files = makeSession(root_ + "/session", options, handler);
    const int code = runMaker({"job=" + files["job"]});
    // A failure here does not stop the test, so the message carries the maker's output and the
    // job's log to explain the checks that fail after it.
    EXPECT_EQ(code, 0) << maker_.outputText() << fileText(files["out"] + "/log/movie.log");
    movie_ = files["out"] + "/movie.avi";
    return files;
  }
  // Replaces the last extension of the movie's name: movie.avi with ".audioonly.wav" gives
  // movie.audioonly.wav, one of the files the maker leaves beside the movie.
  std::string withExtension(const std::string& ext) const {
    return fs::path(movie_).replace_extension(ext).string();
  }

  // Set by makeMovie. A test that runs the maker itself must set it before it calls withExtension.
  std::string movie_;
};

TEST_F(MovieMakerEndToEnd, AnXvidMovieReadsTheSameToEveryParser) {
  SessionFiles files = makeMovie(mmioFOURCC('X', 'V', 'I', 'D'));
  const std::string log = fileText(files["out"] + "/log/movie.log");
  EXPECT_NE(log.find("\r\nNumber of bad video frames: 0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nVideo input file length (hours::mins:secs):  0:: 0::20\r\n"),
            std::string::npos) << log;
  // The jobs log holds this one run, so it equals the job's own log.
  EXPECT_EQ(fileText(settings_ + "logs/ReelwrightMakerJobs.log"), log);
  EXPECT_FALSE(FileExists(files["job"]));
  const int frames = 300;  // Round(20 s x 15)

  const nlohmann::json streams = probeStreams(movie_);
  // The order matters below: the sound is stream 0 and the pictures are stream 1.
  ASSERT_EQ(streams.size(), 2u) << streams.dump();
  EXPECT_EQ(streams[0]["codec_type"], "audio");
  EXPECT_EQ(streams[0]["codec_name"], "gsm_ms");
  EXPECT_EQ(streams[0]["sample_rate"], "8000");
  EXPECT_EQ(streams[0]["channels"], 1);
  EXPECT_EQ(streams[1]["codec_type"], "video");
  EXPECT_EQ(streams[1]["codec_tag_string"], "XVID");
  EXPECT_EQ(streams[1]["r_frame_rate"], "15/1");
  // ffprobe gets this number by reading the frames, not from the header, and gives it as a string.
  EXPECT_EQ(streams[1]["nb_read_frames"], std::to_string(frames));
  const CommandResult decode = runCommand("ffmpeg -v error -i " + movietest::quoted(movie_) + " -f null -");
  EXPECT_EQ(decode.status, 0);
  // At this log level ffmpeg prints errors and nothing less, so an empty output means that both
  // streams decoded without a complaint.
  EXPECT_EQ(decode.output, "");

  const nlohmann::json tracks = mediaInfoTracks(movie_);
  // mediainfo counts the container as a track of its own, in front of the video and the audio.
  ASSERT_EQ(tracks.size(), 3u) << tracks.dump();
  EXPECT_EQ(tracks[0]["Format"], "AVI");
  EXPECT_EQ(tracks[1]["@type"], "Video");
  EXPECT_EQ(tracks[1]["FrameRate"], "15.000");
  EXPECT_EQ(tracks[1]["FrameCount"], std::to_string(frames));
  EXPECT_EQ(tracks[2]["@type"], "Audio");
  EXPECT_EQ(tracks[2]["Format"].get<std::string>().rfind("GSM", 0), 0u) << tracks[2]["Format"];
  EXPECT_EQ(tracks[2]["SamplingRate"], "8000");
  EXPECT_EQ(tracks[2]["Channels"], "1");

  const nlohmann::json riff = riffWalk(movie_);
  ASSERT_EQ(riff["streams"].size(), 2u) << riff.dump();
  const nlohmann::json& audio = riff["streams"][0];
  const nlohmann::json& video = riff["streams"][1];
  EXPECT_EQ(audio["strh"]["type"], "auds");
  EXPECT_EQ(video["strh"]["type"], "vids");
  // 0x31 is the wave format tag of Microsoft GSM 6.10. One block of 65 bytes holds 320 samples,
  // which is 40 ms at 8000 Hz.
  EXPECT_EQ(audio["strf"]["tag"], 0x31);
  EXPECT_EQ(audio["strf"]["blockalign"], 65);
  EXPECT_EQ(audio["strf"]["samplesperblock"], 320);
  EXPECT_EQ(video["strh"]["handler"], "XVID");
  // The header may hold 15/1 as well as 15000/1000; what has to be right is the quotient.
  EXPECT_DOUBLE_EQ(video["strh"]["rate"].get<double>() / video["strh"]["scale"].get<double>(), 15.0);
  // Every 15th frame is a key frame, as the options file asks.
  const nlohmann::json keys = riff["idx1"]["01dc"]["keys"];
  // "01dc" names the compressed video chunks of stream 1 in the index. Two key frames are needed
  // for the checks below.
  ASSERT_GE(keys.size(), 2u) << riff["idx1"].dump();
  EXPECT_EQ(keys[0], 0);
  EXPECT_EQ(keys[1], 15);

  const nlohmann::json audioOnly = riffWalk(withExtension(".audioonly.avi"));
  ASSERT_EQ(audioOnly["streams"].size(), 1u) << audioOnly.dump();
  // Here rate over scale must be the sample rate, 8000, and not the number of GSM blocks a second,
  // which would be 8000 / 320 = 25.
  EXPECT_DOUBLE_EQ(audioOnly["streams"][0]["strh"]["rate"].get<double>() /
                       audioOnly["streams"][0]["strh"]["scale"].get<double>(),
                   8000.0);
  EXPECT_EQ(audioOnly["streams"][0]["strn"], "Audio");
}

TEST_F(MovieMakerEndToEnd, UncompressedFramesStayBottomUpAndShowTheFirstPictureUpright) {
  SessionFiles files = makeMovie(FOURCC_DIB);
  // The frames are checked before and after the sound is joined to them, since each of the two
  // files has stream headers of its own.
  for (const std::string& file : {withExtension(".videoonly.avi"), movie_}) {
    const nlohmann::json riff = riffWalk(file);
    const nlohmann::json* video = nullptr;
    for (const nlohmann::json& s : riff["streams"])
      if (s["strh"]["type"] == "vids") video = &s;
    // Without a video stream the pointer stays null and the checks below would dereference it.
    ASSERT_NE(video, nullptr) << file << riff.dump();
    EXPECT_EQ((*video)["strh"]["handler"], "DIB ") << file;
    EXPECT_EQ((*video)["strf"]["compression"], 0) << file;
    EXPECT_EQ((*video)["strf"]["bitcount"], 32) << file;
    // In a bitmap header a positive height means that the bottom row comes first; -240 would stand
    // for rows from the top down.
    EXPECT_EQ((*video)["strf"]["height"], 240) << file;
  }
  Picture movieFrame, reference;
  ASSERT_TRUE(firstPicture(movie_, movieFrame));
  const std::string jpeg = hubtest::testTempPath("first.jpg");
  // The reference comes straight from the frame store and is decoded by djpeg, so it does not
  // depend on the maker's own decoding.
  const std::vector<uint8_t> bytes = firstJpeg(files.at("video"));
  ASSERT_TRUE(plat::writeWholeFile(jpeg, std::string(bytes.begin(), bytes.end())));
  const std::string ppm = hubtest::testTempPath("first-djpeg.ppm");
  // -nosmooth turns off djpeg's smoothed chroma upsampling, and the float DCT is chosen. The
  // narrow limit below holds for a reference decoded this way; change these options and the limit
  // may no longer fit.
  ASSERT_EQ(runCommand("djpeg -nosmooth -dct float -ppm -outfile " + movietest::quoted(ppm) + " " + movietest::quoted(jpeg)).status, 0);
  ASSERT_TRUE(readPpm(ppm, reference));
  // Equal sizes must be certain before the loop, which indexes both pictures by the size of the
  // reference.
  ASSERT_EQ(movieFrame.width, reference.width);
  ASSERT_EQ(movieFrame.height, reference.height);
  // The largest difference over all colour values is kept, not an average, so one wrong pixel is
  // enough to fail.
  int worst = 0;
  for (size_t i = 0; i < reference.rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(movieFrame.rgb[i]) - int(reference.rgb[i])));
  EXPECT_LE(worst, 2);
}

TEST_F(MovieMakerEndToEnd, EveryFlashIsInStepWithItsBeep) {
  makeMovie(mmioFOURCC('X', 'V', 'I', 'D'));
  const std::string y = hubtest::testTempPath("y.txt"), a = hubtest::testTempPath("a.txt");
  // One ffmpeg run writes both files: the mean brightness of each video frame, and the RMS level
  // of each audio frame. reset=1 starts the statistics again at each frame; without it the level
  // would be an average since the beginning and the beeps would blur.
  const CommandResult r = runCommand(
      "ffmpeg -v error -i " + movietest::quoted(movie_) +
      " -vf signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=" + movietest::quoted(y) +
      " -af astats=metadata=1:reset=1,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=" +
      movietest::quoted(a) + " -f null -");
  ASSERT_EQ(r.status, 0) << r.output;
  // A flash is a frame with a mean brightness above 200 of 255, a beep an audio frame louder than
  // -12 dB.
  const std::vector<double> flashes = onsets(metadataValues(y, "lavfi.signalstats.YAVG"), 200);
  const std::vector<double> beeps = onsets(metadataValues(a, "lavfi.astats.Overall.RMS_level"), -12);
  // Flashes at 2, 4, ... 18 s of the session; the movie starts at its first picture, 0.5 s in.
  ASSERT_EQ(flashes.size(), 9u);
  // The loop uses one index for both lists, so their lengths have to agree first.
  ASSERT_EQ(beeps.size(), 9u);
  for (size_t i = 0; i < flashes.size(); ++i) {
    // For i = 0 the flash is due at 2.0 x 1 - 0.5 = 1.5 s, for i = 8 at 17.5 s. Both checks are
    // needed: pictures and sound that are late by the same amount would pass the second one.
    EXPECT_NEAR(flashes[i], 2.0 * double(i + 1) - 0.5, 0.107) << i;
    EXPECT_LE(std::abs(flashes[i] - beeps[i]), 0.107) << "flash " << flashes[i] << " beep " << beeps[i];
  }
}

TEST_F(MovieMakerEndToEnd, TheGsmFileCarriesTheMergedSoundOfTheStores) {
  SessionFiles files = makeMovie(mmioFOURCC('X', 'V', 'I', 'D'));
  const std::string wav = withExtension(".audioonly.wav");
  const CommandResult soxi = runCommand("soxi " + movietest::quoted(wav));
  EXPECT_NE(soxi.output.find("Sample Encoding: GSM"), std::string::npos) << soxi.output;
  EXPECT_NE(soxi.output.find("Sample Rate    : 8000"), std::string::npos) << soxi.output;
  EXPECT_NE(soxi.output.find("Channels       : 1"), std::string::npos) << soxi.output;

  // Filled by firstJpeg with the time of the first picture.
  TDateTime sync = 0;
  firstJpeg(files.at("video"), &sync);
  TSoundStoreRecordSource audioIn(files.at("audioIn")), audioOut(files.at("audioOut"));
  // The expected track is built from the incoming and the outgoing store, beginning at the first
  // picture's time, and so needs nothing the maker has written.
  const std::vector<int16_t> expected = hubtest::expectedSessionPcm(audioIn, audioOut, sync);
  // GSM loses detail, so the decoded samples can't equal the expected ones. The failure message
  // gives the two measures: the difference in length and the correlation of the envelopes.
  const hubtest::TrackComparison c = hubtest::compareTrack(expected, decodedTrack(wav), 8000);
  EXPECT_TRUE(c.matches()) << "length difference " << c.lengthDifference << ", correlation "
                           << c.envelopeCorrelation;
}

TEST_F(MovieMakerEndToEnd, ASessionAcrossMidnightMakesItsTwentySecondMovie) {
  SessionOptions options;
  // Ten seconds before midnight, so half of the session falls on the next day. Times compared
  // without their date would run backwards in the middle.
  options.start = "2026-12-19 23:59:50";
  makeMovie(mmioFOURCC('X', 'V', 'I', 'D'), options);
  const nlohmann::json streams = probeStreams(movie_);
  ASSERT_EQ(streams.size(), 2u) << streams.dump();
  // The same 20 x 15 = 300 frames as for a session within one day.
  EXPECT_EQ(streams[1]["nb_read_frames"], "300");
}

TEST_F(MovieMakerEndToEnd, ASessionWithoutSoundMakesASilentMovie) {
  // makeMovie would run the maker at once; here the sound stores have to be changed between the
  // session and the run.
  SessionFiles files = makeSession(root_ + "/session", {}, mmioFOURCC('X', 'V', 'I', 'D'));
  // Both sound stores replaced by stores without records.
  for (const char* which : {"audioIn", "audioOut"}) {
    // A writer closed without a record leaves a valid store that holds none. It is closed before
    // the rename, which puts it in the place of the session's store.
    TMovieStorageWav_writer writer(hubtest::monoPcm(), "silent", root_ + "/silent");
    writer.close();
    fs::rename(writer.fileName(), files[which]);
  }
  ASSERT_EQ(runMaker({"job=" + files["job"]}), 0) << maker_.outputText();
  movie_ = files["out"] + "/movie.avi";
  const std::string log = fileText(files["out"] + "/log/movie.log");
  EXPECT_NE(log.find("The audio streams hold no sound: the sound track is silence over the length "
                     "of the video stream."),
            std::string::npos)
      << log;
  const nlohmann::json streams = probeStreams(movie_);
  ASSERT_EQ(streams.size(), 2u) << streams.dump();
  // The frame store spans 19.9 s: Round(19.9 x 15) frames.
  EXPECT_EQ(streams[1]["nb_read_frames"], "298");
  const std::vector<int16_t> track = decodedTrack(withExtension(".audioonly.wav"));
  // Without sound records the length comes from the video: 19.9 x 8000 = 159200 samples, give or
  // take one GSM block of 320.
  EXPECT_NEAR(double(track.size()), 19.9 * 8000, 320);
  int peak = 0;
  for (int16_t s : track) peak = std::max(peak, std::abs(int(s)));
  EXPECT_LE(peak, 64);  // GSM codes silence as a faint hiss
}

// The session's frame store written again with the pictures `bad` chooses replaced by bytes
// that do not decode (each keeps its time).
void breakPictures(const std::string& store, const std::function<bool(int)>& bad) {
  // The whole store is read into memory first, because the new one takes its name at the end. The
  // inner braces close the reader before that happens.
  std::vector<std::pair<TDateTime, std::vector<uint8_t>>> records;
  {
    TMovieStorageJpeg_reader reader(store);
    while (!reader.getIsEOF()) {
      int32_t number = 0;
      TDateTime t = 0;
      std::vector<uint8_t> data;
      reader.readNextRecord(number, t, data);
      // `bad` gets the zero-based number of the picture, which is the count of records kept so
      // far. 64 equal bytes lack the marker a JPEG starts with, so they can't decode.
      if (bad(int(records.size()))) data.assign(64, 0x5A);
      records.emplace_back(t, std::move(data));
    }
  }
  // Written under another name in the same folder, so the rename stays within one file system. It
  // must follow close, when the file is complete.
  TMovieStorageJpeg_writer writer({320, 240, 10}, "broken", fs::path(store).parent_path().string() + "/broken");
  for (const auto& [t, data] : records) writer.addRecord(data.data(), int32_t(data.size()), t);
  writer.close();
  fs::rename(writer.fileName(), store);
}

TEST_F(MovieMakerEndToEnd, ABadPictureIsCountedAndMadeUpByTheNextOne) {
  SessionFiles files = makeSession(root_ + "/session", {}, mmioFOURCC('X', 'V', 'I', 'D'));
  // Picture 21 is the only one of frame 24; frame 25 shows picture 22, twice then.
  breakPictures(files["video"], [](int k) { return k == 21; });
  ASSERT_EQ(runMaker({"job=" + files["job"]}), 0) << maker_.outputText();
  movie_ = files["out"] + "/movie.avi";
  const std::string log = fileText(files["out"] + "/log/movie.log");
  EXPECT_NE(log.find("\r\nNumber of bad video frames: 1\r\n"), std::string::npos) << log;
  const nlohmann::json streams = probeStreams(movie_);
  ASSERT_EQ(streams.size(), 2u) << streams.dump();
  // The count stays at 300, because the next good picture is written for the bad frame as well as
  // for its own. Dropping the bad one would give 299 and shift the pictures after it against the
  // sound.
  EXPECT_EQ(streams[1]["nb_read_frames"], "300");
}

TEST_F(MovieMakerEndToEnd, EveryPictureButTheFirstBadStillMakesTheMovieAndItsSound) {
  // (With the first picture bad too the video format is unknown: refused at the compression.)
  SessionFiles files = makeSession(root_ + "/session", {}, mmioFOURCC('X', 'V', 'I', 'D'));
  breakPictures(files["video"], [](int k) { return k != 0; });
  ASSERT_EQ(runMaker({"job=" + files["job"]}), 0) << maker_.outputText();
  movie_ = files["out"] + "/movie.avi";
  const std::string log = fileText(files["out"] + "/log/movie.log");
  // Frame 0 shows the first picture; from frame 1 on every frame is bad, and no good picture
  // comes to make them up.
  EXPECT_NE(log.find("\r\nNumber of bad video frames: 299\r\n"), std::string::npos) << log;
  const nlohmann::json streams = probeStreams(movie_);
  ASSERT_EQ(streams.size(), 2u) << streams.dump();
  // Bad frames are made up when a good picture follows. Here none does, so of 300 frames just
  // frame 0 is in the stream.
  EXPECT_EQ(streams[1]["nb_read_frames"], "1");
  // The sound step ran after the frames: the GSM file holds the whole track.
  const std::vector<int16_t> track = decodedTrack(withExtension(".audioonly.wav"));
  // 19.5 x 8000 = 156000 samples, give or take one block. A sound track cut to the single frame's
  // 1/15 s would have about 533.
  EXPECT_NEAR(double(track.size()), 19.5 * 8000, 320);
}

// --- the exit codes of real runs on real sessions

class MovieMakerExitCodes : public MovieMakerProcessTest {
 protected:
  // A plain file with the folder's name keeps the folder from being made, whatever rights the user
  // has. The ASSERT leaves this helper but not the test that calls it.
  void blockLogsFolder() {
    fs::create_directories(settings_);
    ASSERT_TRUE(plat::writeWholeFile(settings_ + "logs", "a file where the folder belongs"));
  }
};

TEST_F(MovieMakerExitCodes, AMovieMadeWhoseLogsCannotBeWrittenEndsWithFour) {
  SessionFiles files = makeSession(root_ + "/session", {}, mmioFOURCC('X', 'V', 'I', 'D'));
  blockLogsFolder();
  EXPECT_EQ(runMaker({"job=" + files["job"]}), 4) << maker_.outputText();
  // Failed logging does not undo the work: the movie stays, and the job file is removed as after a
  // good run.
  EXPECT_TRUE(FileExists(files["out"] + "/movie.avi"));
  EXPECT_FALSE(FileExists(files["job"]));
}

TEST_F(MovieMakerExitCodes, AJobLogInAFolderThatIsMissingEndsWithFourAndTheJobsLogStillGrows) {
  SessionFiles files = makeSession(root_ + "/session", {}, mmioFOURCC('X', 'V', 'I', 'D'));
  // The maker does not create the folder of the job's own log, so this log fails while the jobs
  // log can still be written.
  fs::remove_all(files["out"] + "/log");
  // A fresh settings root: the jobs log's folder is the first thing made in it.
  EXPECT_EQ(runMaker({"job=" + files["job"]}), 4) << maker_.outputText();
  const std::string log = jobsLog();
  // Exactly one block: the failure of the other log must neither prevent the entry nor repeat it.
  EXPECT_EQ(count(log, JOB_BEGIN_BANNER), 1) << log;
  EXPECT_NE(log.find("Number of bad video frames: 0"), std::string::npos) << log;
  EXPECT_TRUE(FileExists(files["out"] + "/movie.avi"));
}

TEST_F(MovieMakerExitCodes, ABrokenStoreWithLogsThatCannotBeWrittenEndsWithTwo) {
  SessionFiles files = makeSession(root_ + "/session", {}, mmioFOURCC('X', 'V', 'I', 'D'));
  std::string bytes;
  ASSERT_TRUE(plat::readWholeFile(files["audioIn"], bytes));
  // XOR with a mask that is not zero changes the byte whatever it was, so the signature can't
  // match by chance.
  bytes[54] ^= 0x55;  // the first record header's signature
  ASSERT_TRUE(plat::writeWholeFile(files["audioIn"], bytes));
  blockLogsFolder();
  // Two stages fail here, making with 2 and logging with 4, and the making's code is the one
  // returned.
  EXPECT_EQ(runMaker({"job=" + files["job"]}), 2) << maker_.outputText();
  // The job's own log lies outside the blocked folder and still has to be written, so the cause
  // can be read there.
  const std::string log = fileText(files["out"] + "/log/movie.log");
  EXPECT_NE(log.find("EXCEPTION occurred while making movie(Exception), details: "
                     "(TMovieStorageBase_reader.readNextRecord) The signature in the header for "
                     "record number(0 does not match the expected value.  Is the record corrupt?"),
            std::string::npos)
      << log;
}

TEST_F(MovieMakerExitCodes, EachFailingStageEndsWithItsCodeAndOneLogBlock) {
  // `change` spoils one thing in a copy of a working job; `line` is the text the job's log must
  // then hold.
  struct Case {
    const char* name;
    std::function<void(TReelwrightMakerJobRec&)> change;
    std::string line;
  };
  // A text that ends with CR LF must end its line too. The first stops before the file name, which
  // differs from run to run, and the last pins down just the stage.
  const std::vector<Case> cases{
      {"store missing", [](TReelwrightMakerJobRec& j) { j.audioOutFileName += ".gone"; },
       "EXCEPTION occurred while making movie(Exception), details: "
       "(TfrmMain_moviemaker_.cmdTestClick) The audio-out source file does not exist: "},
      {"no audio options", [](TReelwrightMakerJobRec& j) { j.audioCompressorOptionsFileName.clear(); },
       "EXCEPTION occurred while making movie(Exception), details: "
       "(TfrmMain_moviemaker_.makeMovie) The audio compressor options file name is empty.\r\n"},
      {"no video options", [](TReelwrightMakerJobRec& j) { j.videoCompressorOptionsFileName.clear(); },
       "EXCEPTION occurred while making movie(Exception), details: "
       "(TfrmMain_moviemaker_.makeMovie) The video compressor options file name is empty.\r\n"},
      {"an options file missing", [](TReelwrightMakerJobRec& j) { j.videoCompressorOptionsFileName += ".gone"; },
       "EXCEPTION occurred while making movie"},
  };
  SessionFiles files = makeSession(root_ + "/session", {}, mmioFOURCC('X', 'V', 'I', 'D'));
  TReelwrightMakerJobRec job;
  TJvVigenereCipher cipher;
  // Loaded once, before the first run deletes the file; each case writes it again from its own
  // record.
  loadReelwrightMakerFromFile(&cipher, files["job"], job);
  int runs = 0;
  for (const Case& c : cases) {
    // A copy, so that one case's change does not reach the next.
    TReelwrightMakerJobRec changed = job;
    c.change(changed);
    // The body file is there to show that companion files are removed even when the making fails
    // and no delivery is tried.
    changed.emailBodyFileName = files["out"] + "/body.txt";
    ASSERT_TRUE(plat::writeWholeFile(changed.emailBodyFileName, "the body"));
    TReelwrightMakerJob().saveToFile(changed, files["job"]);
    EXPECT_EQ(runMaker({"job=" + files["job"]}), 2) << c.name << maker_.outputText();
    ++runs;
    EXPECT_FALSE(FileExists(files["job"])) << c.name;
    EXPECT_FALSE(FileExists(changed.emailBodyFileName)) << c.name;
    // The changes leave the log's name alone, so it can be taken from the loaded job.
    const std::string log = fileText(job.logFileName);
    EXPECT_NE(log.find(c.line), std::string::npos) << c.name << "\n" << log;
    // The jobs log grows over the cases, so after the third it must hold three BEGIN and three END
    // banners.
    EXPECT_EQ(count(jobsLog(), JOB_BEGIN_BANNER), runs) << c.name;
    EXPECT_EQ(count(jobsLog(), JOB_END_BANNER), runs) << c.name;
  }
}

}  // namespace
}  // namespace movietest

namespace movietest {
namespace {

// Long (label `long`, run by `ctest -C long -L long`; about 2.5 GB of disk for a while): a
// four-minute movie of uncompressed frames passes 1 GB and goes over to OpenDML.
TEST_F(MovieMakerEndToEnd, AFourMinuteUncompressedMoviePassesOneGigabyte) {
  if (!std::getenv("HUB_LONG_TESTS")) GTEST_SKIP() << "a long check: HUB_LONG_TESTS=1";
  SessionOptions options;
  // 240 s at 15 frames a second are 3600 frames. One frame of 320 x 240 pixels with 4 bytes each
  // takes 307200 bytes, so the pictures alone come to 1105920000 bytes, just above the 1073741824
  // of the check. A session much shorter would stay below it.
  options.seconds = 240;
  options.flashEvery = 60;
  makeMovie(FOURCC_DIB, options);
  EXPECT_GT(plat::getFileSize64(movie_), int64_t(1) << 30);
  const nlohmann::json streams = probeStreams(movie_);
  ASSERT_EQ(streams.size(), 2u) << streams.dump();
  EXPECT_EQ(streams[1]["nb_read_frames"], "3600");
  const nlohmann::json tracks = mediaInfoTracks(movie_);
  // tracks[0] is the container's entry and is read next, so the list must not be empty.
  ASSERT_FALSE(tracks.empty());
  EXPECT_NE(tracks[0].dump().find("OpenDML"), std::string::npos) << tracks[0].dump();
}

}  // namespace
}  // namespace movietest
