#pragma once
// The two seams of the movie maker's job run that the program's main wires: making the movie
// (the pipeline) and delivering it by e-mail or FTP. Until those are built, main wires the
// stand-ins made here, which raise: a job then ends with the code of the stage that failed
// (2 for the movie, 3 for a delivery) and the stage's line in both logs.
//
// Threads: GUI thread only (the job run's); an implementation may let the message loop run
// through the form it is handed. Never: an implementation keeps nothing of the form or of the
// job past its call.
#include <memory>
#include <string>

class TfrmMain_moviemaker_;
struct TReelwrightMakerJobRec;

class IMovieMaking {
 public:
  virtual ~IMovieMaking() = default;
  // Makes the job's movie, reporting through the form; returns the name of the compressed sound
  // file. Raises on the first failure.
  virtual std::string makeMovie(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job) = 0;
};

class IMovieDelivery {
 public:
  virtual ~IMovieDelivery() = default;
  // Each raises when the delivery failed.
  virtual void sendMovieViaEmail(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job,
                                 const std::string& soundFileName) = 0;
  virtual void sendMovieViaFtp(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job,
                               const std::string& soundFileName) = 0;
};

// Raises "(TfrmMain_moviemaker_.makeMovie) movie making is not in this build".
std::unique_ptr<IMovieMaking> newMovieMakingNotInThisBuild();
// Each delivery raises "delivery is not in this build".
std::unique_ptr<IMovieDelivery> newMovieDeliveryNotInThisBuild();
