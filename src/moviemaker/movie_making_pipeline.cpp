/*
 * Turns a job's picture store and two sound stores into one AVI movie. makeMovie guards the run
 * and controls how long the readers live, while makeMovieSteps does the work: it opens the stores,
 * settles the compressor options, merges the sound, derives the frame count, writes pictures and
 * sound through the AVI writer, and muxes the results. The first picture's timestamp is the common
 * starting point of the sound merge and the frame loop. The writer must be gone before the mux
 * reads its files. A failure travels as an exception through makeMovie, which drops the readers
 * and enables the test button again.
 */
#include "moviemaker/movie_making_pipeline.h"

#include <cstdlib>
#include <limits>
#include <vector>

#include "foundation/text/numbers_dates.h"
#include "media/avi_results.h"
#include "media/compressor_registry.h"
#include "media/movie_job_record.h"
#include "moviemaker/avi_final_mux.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/compressor_choice.h"
#include "moviemaker/gsm_wav_file.h"
#include "moviemaker/jpeg_frame_to_avi.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_frame_loop.h"
#include "moviemaker/movie_storage_reader.h"
#include "moviemaker/sound_track_merge.h"
#include "moviemaker/time_splits.h"
#include "moviemaker/sound_store_record_source.h"
#include "plat/files.h"
#include "plat/errors.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"

namespace {

// Prefix of most failure texts below, in job runs as well as test runs, so it does not tell which
// mode was active.
const std::string kTestClick = "TfrmMain_moviemaker_.cmdTestClick";
const std::string kMakeMovie = "TfrmMain_moviemaker_.makeMovie";

[[noreturn]] void raise(const std::string& where, const std::string& text) {
  throw Exception("(" + where + ") " + text);
}

// The source store must exist before its reader is made.
void checkSourceExists(const std::string& what, const std::string& fileName) {
  if (!FileExists(fileName))
    raise(kTestClick, "The " + what + " source file does not exist: " + fileName);
}

// Step 7's options of one kind: loaded from the job's file, or (test run) left for the person.
bool loadOptions(TfrmMain_moviemaker_& form, const std::string& kind, const std::string& fileName,
                 AVICOMPRESSOPTIONS& options) {
  // An empty name is an error in job mode, where the options have to come from the job; in a test
  // run the false result sends the caller to the compressor dialog, with options left untouched.
  if (!fileName.empty()) {
    if (loadCompressOptionsFromFile(fileName, options) != AVIERR_OK)
      raise(kTestClick, "Unable to load the " + kind + " compressor options from file: " + fileName);
    return true;
  }
  if (form.jobMode()) raise(kMakeMovie, "The " + kind + " compressor options file name is empty.");
  return false;
}

// The text of `Format("%2d", n)`.
std::string width2(int32_t n) {
  // Pads on the left and never cuts: 7 becomes " 7", 12 stays "12" and 123 stays "123".
  std::string s = IntToStr(int64_t(n));
  return s.size() < 2 ? std::string(2 - s.size(), ' ') + s : s;
}

}  // namespace

// Reads the whole store from its start and leaves it at the end, so a caller's read position is
// lost.
int32_t maxAbsVolumeInAudioStream(TfrmMain_moviemaker_& form, const std::string& text,
                                  ISoundRecordSource* store) {
  const std::string where = "(maxAbsVolumeInAudioStream) ";
  if (!store) throw Exception(where + "The audio storage object is unassigned.");
  const WAVEFORMATEX& format = store->waveFormat();
  if (format.wBitsPerSample != 16)
    throw Exception(where + "Only 16-bit sample audio data is allowed.");
  form.showCurrentOperation(text);
  store->rewind();
  int32_t peak = 0;
  TSoundRecord record;
  while (store->readNextRecord(record)) {
    if (record.data.empty()) continue;
    if (record.data.size() % 2 != 0)
      throw Exception(where +
                      "The number of bytes found in an audio storage record was not an even "
                      "multiple of the bytes per sample value.");
    const size_t count = record.data.size() / 2;
    const uint8_t* in = record.data.data();
    for (size_t k = 0; k < count; ++k) {
      // The bar restarts with each record. In a record of 800 samples it is set at k = 0, 100, 200
      // ... 700, giving 0, 12, 25 ... 87. The product is taken in 64 bits so that a large record
      // cannot overflow it.
      if (k % 100 == 0) form.showProgress(int(int64_t(k + 1) * 100 / int64_t(count)));
      // Joins two little-endian bytes into a signed sample and widens it before taking the
      // magnitude: bytes 00 80 give -32768, and its magnitude 32768 would not fit in 16 bits.
      const int32_t v = std::abs(int32_t(int16_t(uint16_t(in[2 * k] | (in[2 * k + 1] << 8)))));
      if (v > peak) peak = v;
    }
  }
  return peak;
}

// The constructor and destructor are defined here because the header only forward-declares the
// reader classes, and unique_ptr needs the complete type to delete one.
TMovieMakingPipeline::TMovieMakingPipeline() = default;

TMovieMakingPipeline::~TMovieMakingPipeline() = default;

int TMovieMakingPipeline::aviSaveProgress(TfrmMain_moviemaker_& form, int percent) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The last percentage survives from run to run and starts at 0, so a first report of 0 moves
  // nothing, nor does a run's first report when it equals the previous run's last.
  if (percent != lastSavePercent_) {
    form.showProgress(percent);
    lastSavePercent_ = percent;
  }
  return 0;
}

std::string TMovieMakingPipeline::makeMovie(TfrmMain_moviemaker_& form,
                                            const TReelwrightMakerJobRec& job) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The readers are this run's: a second run started from the message loop is refused before it
  // touches them, and they go whatever happens.
  if (videoIn_) raise(kTestClick, "The video-in object is already assigned.");
  if (audioIn_) raise(kTestClick, "The audio-in object is already assigned.");
  if (audioOut_) raise(kTestClick, "The audio-out object is already assigned.");
  // Keeps a click handled by the message loop from starting another test run. It comes after the
  // three checks, so a refused second run leaves the button as the active run set it.
  form.cmdTest->SetEnabled(false);
  try {
    std::string soundFileName = makeMovieSteps(form, job);
    videoIn_.reset();
    audioIn_.reset();
    audioOut_.reset();
    form.cmdTest->SetEnabled(true);
    return soundFileName;
  } catch (...) {
    // The same cleanup as on success, after which the original exception goes on unchanged. Files
    // already written to disk are not removed here.
    videoIn_.reset();
    audioIn_.reset();
    audioOut_.reset();
    form.cmdTest->SetEnabled(true);
    throw;
  }
}

std::string TMovieMakingPipeline::makeMovieSteps(TfrmMain_moviemaker_& form,
                                                 const TReelwrightMakerJobRec& job) {
  form.addLogLine("Making movie...");
  form.showCurrentOperation("Initializing...");

  const std::string videoInName = job.videoInFileName;
  const std::string outputName = job.outputMovieFileName;
  const std::string audioInName = job.audioInFileName;
  const std::string audioOutName = job.audioOutFileName;
  // The fields only display the job's names; the steps below take them from the job record in both
  // modes.
  if (form.jobMode()) {
    form.txtVideoInSource->SetText(videoInName);
    form.txtAudioInSource->SetText(audioInName);
    form.txtAudioOutSource->SetText(audioOutName);
  }

  checkSourceExists("video-in", videoInName);
  videoIn_ = std::make_unique<TMovieStorageJpeg_reader>(videoInName);
  if (videoIn_->getCountRecords() < 1)
    raise(kTestClick, "The video file is empty (contains no JPEG frames): " + videoInName);
  checkSourceExists("audio-in", audioInName);
  audioIn_ = std::make_unique<TSoundStoreRecordSource>(audioInName);
  checkSourceExists("audio-out", audioOutName);
  audioOut_ = std::make_unique<TSoundStoreRecordSource>(audioOutName);
  TSoundStoreRecordSource& audioIn = *audioIn_;
  TSoundStoreRecordSource& audioOut = *audioOut_;

  // Held by pointer so that it can be destroyed partway through this function, before the mux.
  auto writer = std::make_unique<TAviWriterWithCompression>(outputName, audioIn.waveFormat(), 0);

  int32_t number = 0;
  TDateTime syncTime = 0;
  std::vector<uint8_t> firstPicture;
  // This timestamp becomes the sync time for both the sound merge and the frame loop. The picture
  // itself is only checked for being empty; the loop reads it again after the rewind.
  videoIn_->readNextRecord(number, syncTime, firstPicture);
  if (firstPicture.empty())
    raise(kTestClick,
          "The first JPEG frame in the video file is empty (no data bytes): " + videoInName);
  firstPicture = {};

  AVICOMPRESSOPTIONS audioOptions, videoOptions;
  const bool audioOptionsLoaded =
      loadOptions(form, "audio", job.audioCompressorOptionsFileName, audioOptions);
  const bool videoOptionsLoaded =
      loadOptions(form, "video", job.videoCompressorOptionsFileName, videoOptions);
  // The audio question comes before the long volume scans. The video one has to wait until the
  // picture format has been read from the store.
  if (!audioOptionsLoaded) {
    const HRESULT r =
        chooseAudioCompressor(*writer, form.Handle(), audioIn.waveFormat(), audioOptions);
    checkAviResult(kTestClick, r, "Error querying the user for the desired audio compressor");
  }

  const int32_t audioInPeak = maxAbsVolumeInAudioStream(
      form, "Scanning the audio input stream for the peak volume value.", &audioIn);
  // This peak is not kept, but the scan still refuses a store that is not 16-bit or has a record
  // with an odd number of bytes.
  maxAbsVolumeInAudioStream(form, "Scanning the audio output stream for the peak volume value.",
                            &audioOut);

  TMovieMixAudioStreamPair pair(&audioIn, syncTime, &audioOut);
  form.addLogLine("Creating audio only AVI file.");
  form.showCurrentOperation("Creating audio only AVI file.");
  std::vector<uint8_t> merged;
  TDateTime audioInEnd = 0, audioOutEnd = 0;
  const TMovieStorageJpegHeader& frames = videoIn_->header();
  // The merged track is held in memory as a whole. The call also fills audioInEnd, from which the
  // movie's length is taken below.
  pair.mergeAudioStreamsOrSilence(&merged, audioInEnd, audioOutEnd, audioInPeak, 0,
                                  frames.firstRecordTime, frames.lastRecordTime,
                                  [&form](const std::string& line) { form.addLogLine(line); });
  if (merged.empty()) raise(kMakeMovie, "The merged audio data stream is empty.");

  const TDateTime inFirst = audioIn.firstRecordTime();
  const TDateTime inLast = audioIn.lastRecordTime();
  int64_t movieMs = 0;
  // A zero first or last record time in the audio-in store means its span cannot be used, so the
  // picture store's header times give the length. Otherwise the movie runs from the first audio-in
  // record to the end found by the merge.
  if (inFirst == 0 || inLast == 0) {
    movieMs = diffMilliseconds(frames.firstRecordTime, frames.lastRecordTime);
  } else {
    if (!(audioInEnd > inFirst))
      raise(kTestClick,
            "The calculated ending timestamp for the audio input stream was less than or equal to "
            "the first timestamp for that stream");
    movieMs = diffMilliseconds(inFirst, audioInEnd);
  }
  // For example, 10050 ms give 150.75, so 151 frames, and the spread below becomes 151000 / 15 =
  // 10066.67, rounded to 10067 ms. A length of 33 ms or less rounds to no frames at all.
  const int32_t frameCount = movieFrameCount(movieMs);
  // The frames are spread at exactly 15 a second from the sync time, as the sound track runs
  // from it: spread over the sound's own span (the sync time to the last record's start, 0.6 s
  // short of the track in a session stamped as the server stamps it) the pictures would drift
  // ahead of the sound by 3 %.
  const int64_t spreadMs = roundDivHalfEven(__int128(frameCount) * 1000, kMovieFramesPerSecond);
  if (videoIn_->getCountRecords() < 1)
    raise(kTestClick, "The video input file header reports zero frames: " + videoInName);

  BITMAPINFOHEADER videoFormat = videoIn_->getResult_firstrecord_();
  // A negative height marks a top-down bitmap; the sign is dropped so that the compressor is set
  // up with a positive height.
  videoFormat.biHeight = std::abs(videoFormat.biHeight);
  if (!videoOptionsLoaded) {
    const HRESULT r = chooseVideoCompressor(*writer, form.Handle(), videoFormat, videoOptions,
                                            kMovieFrameScale, kMovieFrameRate);
    checkAviResult(kTestClick, r, "Error querying the user for the desired video compressor");
  }
  // Only options loaded from a file are set here and in the video step below; in a test run the
  // chooser was handed the writer instead.
  if (audioOptionsLoaded)
    checkAviResult(kTestClick, writer->setAudioCompression(audioOptions, audioIn.waveFormat()),
                   "Unable to set the AVI audio compression");

  int32_t hours = 0, minutes = 0, seconds = 0;
  // The narrowing to 32 bits holds for lengths up to about 24.8 days and affects this log line
  // only. A length of 3725000 ms is logged as " 1:: 2:: 5".
  millisecondsToHoursMinutesSeconds(int32_t(movieMs), hours, minutes, seconds);
  form.addLogLine("Video input file length (hours::mins:secs): " + width2(hours) + "::" +
                  width2(minutes) + "::" + width2(seconds));
  if (videoOptionsLoaded)
    checkAviResult(kTestClick,
                   writer->setVideoCompression(videoOptions, videoFormat, kMovieFrameScale,
                                               kMovieFrameRate),
                   "Unable to set the AVI video compression");
  {
    ICINFO info;
    // Looks the compressor up by the handler code in the options, so the log names the one in use
    // whether it was loaded or chosen.
    writer->getVideoCompressorInfo(videoOptions.fccHandler, info);
    form.addLogLine("Using video compressor: " + wideFieldToString(info.szName, 16) + " - " +
                    wideFieldToString(info.szDescription, 128));
  }

  form.addLogLine("Converting raw JPEG frames to AVI video file.  Output file:");
  form.addLogLine("    " + outputName);
  form.showCurrentOperation("Converting raw JPEG frames to AVI video file");
  // The first picture was already read for its timestamp; without this the loop would start at the
  // second one.
  videoIn_->rewind();
  form.resetProgress();
  TMovieFrameLoopResult loop;
  {
    // The block ends the converter's life, and that of the hooks referring to it, before the
    // writer it was built on is destroyed.
    TJpegFrameToAvi converter(frames.adjustments, *writer, kMovieFrameScale, kMovieFrameRate);
    TMovieFrameLoopHooks hooks;
    // A failed result becomes an exception here, which the frame loop counts as a bad frame; for a
    // make-up copy it ends the whole run. Repeats of a picture arrive with the same serial.
    hooks.addFrame = [&converter](const TMovieFramePicture& picture, bool makeUp) {
      checkAviResult(kTestClick, converter.addJpegFrame(picture.serial, picture.data),
                     makeUp ? "Unable add make-up video frame" : "Unable add video frame");
    };
    hooks.progress = [&form](int32_t percent) { form.showProgress(percent); };
    loop = runMovieFrameLoop(*videoIn_, frameCount, spreadMs, syncTime, hooks);
  }

  // The writer takes a 32-bit byte count, so a larger track is refused before the cast could cut
  // it: 4294967296 bytes would turn into 0.
  if (merged.size() > std::numeric_limits<uint32_t>::max())
    raise(kTestClick, "Unable to add merged audio stream to the audio-only WAV file.: the merged "
                      "sound is larger than 4 GB");
  checkAviResult(kTestClick,
                 writer->addAudioData(pair.waveFormat(), merged.data(), uint32_t(merged.size())),
                 "Unable to add merged audio stream to the audio-only WAV file.");

  // Both names must be fetched while the writer still exists.
  const std::string videoOnlyName = writer->getVideoOnlyFileName();
  const std::string audioOnlyName = writer->getAudioOnlyFileName();
  // The intermediate files are complete once their writer is gone.
  writer.reset();
  // Only the last extension changes: clip.audioonly.avi gives clip.audioonly.wav in the same
  // folder.
  const std::string soundFileName = ChangeFileExt(audioOnlyName, ".wav");
  // DeleteFile only answers yes or no, so a fixed file-write code is passed on to raise the
  // failure in the same form as the AVI errors.
  if (FileExists(soundFileName) && !DeleteFile(soundFileName))
    checkAviResult(kTestClick, AVIERR_FILEWRITE,
                   "Unable to delete audio only Wav file before rewrite");
  // The merged samples are used a second time here: they already went into the audio-only AVI, and
  // now go into the GSM file whose name is returned.
  writeGsmWavFile(soundFileName, pair.waveFormat(), merged.data(), merged.size());
  // Swapping with an empty temporary frees the buffer before the long mux; clear() would keep its
  // capacity.
  std::vector<uint8_t>().swap(merged);

  form.addLogLine("Mixing compressed audio and video files to the final output AVI file.");
  form.addLogLine("    Please be patient this could take as long as 30 minutes.");
  form.showCurrentOperation("Mixing compressed audio and video files to the final output AVI file.");
  const TAviSaveProgress progress = [this, &form](int percent) {
    return aviSaveProgress(form, percent);
  };
  HRESULT mixed = AVIERR_OK;
  if (form.jobMode()) {
    // A job mixes the GSM file, whereas a test run mixes the audio-only AVI. If a job's audio-only
    // file has no bytes, the video-only file is copied as the movie; FALSE lets the copy replace
    // an existing output.
    if (plat::getFileSize64(audioOnlyName) != 0) {
      mixed = mixVideoAndWavFileToFinal(videoOnlyName, soundFileName, outputName, progress);
    } else if (!CopyFile(videoOnlyName, outputName, FALSE)) {
      RaiseLastOSError();
    }
  } else {
    mixed = mixVideoAndWavFileToFinal(videoOnlyName, audioOnlyName, "", progress);
  }
  // After a plain copy the result is still AVIERR_OK, so one check serves all the branches.
  checkAviResult(kMakeMovie, mixed, "Unable to mix video and audio together to create the final AVI");

  form.addLogLine("Output AVI file created.  Output file name:");
  form.addLogLine("    " + outputName);
  // Bad frames do not fail the run, so their number is reported in the log.
  form.addLogLine("Number of bad video frames: " + IntToStr(int64_t(loop.badFrames)));
  form.showStatusText("Done!", clBlack);
  form.showCurrentOperation("Done!");
  return soundFileName;
}

std::unique_ptr<IMovieMaking> newMovieMakingPipeline() {
  return std::make_unique<TMovieMakingPipeline>();
}
