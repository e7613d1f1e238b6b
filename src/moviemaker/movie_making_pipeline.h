#pragma once
// TMovieMakingPipeline: the movie maker's making port (makeMovie). It turns one recorded
// session, a JPEG frame store and two sound stores, into one AVI movie: the pictures become a
// video stream of 15 frames a second on the session's virtual timeline, compressed as the video
// options file says; the two sound stores become one mixed track, written as the compressed
// sound file (GSM 6.10 WAV); the final mux copies both into the movie, sound as stream 0 and
// video as stream 1. The intermediate files (".videoonly.avi", ".audioonly.avi", ".wav" beside
// the movie) stay on disk. Every step reports through the main form's log, current-operation
// label and progress bar; the first failure raises.
//
// In the test run (no job) a missing options file is asked of the person through the
// compressor choice (compressor_choice.h), shown for the main form.
//
// Threads: GUI thread only (the job run's); the form's message loop runs at each log line and
// progress step. Never keeps the session's readers or files open past makeMovie, and never
// holds the form past a call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "moviemaker/movie_job_ports.h"
#include "plat/thread_checker.h"

class ISoundRecordSource;
class TMovieStorageJpeg_reader;
class TSoundStoreRecordSource;

// The largest absolute sample of a 16-bit sound store (0 for silence; 32768 is possible), the
// text shown as the current operation and the progress moved within each record. Raises
// "(maxAbsVolumeInAudioStream) The audio storage object is unassigned.", "... Only 16-bit
// sample audio data is allowed." or "... The number of bytes found in an audio storage record
// was not an even multiple of the bytes per sample value.".
int32_t maxAbsVolumeInAudioStream(TfrmMain_moviemaker_& form, const std::string& text,
                                  ISoundRecordSource* store);

class TMovieMakingPipeline : public IMovieMaking {
 public:
  TMovieMakingPipeline();
  ~TMovieMakingPipeline() override;

  // Returns the compressed sound file's name.
  std::string makeMovie(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job) override;

  // The final mux's progress: the bar moves when the percentage changes; always 0 (go on).
  int aviSaveProgress(TfrmMain_moviemaker_& form, int percent);

 private:
  std::string makeMovieSteps(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job);

  plat::ThreadChecker checker_;
  // The session's readers while a movie is made (the designed form fields).
  std::unique_ptr<TMovieStorageJpeg_reader> videoIn_;
  std::unique_ptr<TSoundStoreRecordSource> audioIn_;
  std::unique_ptr<TSoundStoreRecordSource> audioOut_;
  int lastSavePercent_ = 0;  // kept between runs
};

// The pipeline, for the program's main.
std::unique_ptr<IMovieMaking> newMovieMakingPipeline();
