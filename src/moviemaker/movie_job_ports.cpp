/*
 * Implements both job ports by raising on every call, so that a job run can be wired up and reach
 * its failure handling without making a movie or sending anything.
 */
#include "moviemaker/movie_job_ports.h"

#include "rtl/exception.h"

namespace {

class TMovieMakingNotInThisBuild : public IMovieMaking {
 public:
  std::string makeMovie(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec&) override {
    throw Exception("(TfrmMain_moviemaker_.makeMovie) movie making is not in this build");
  }
};

class TMovieDeliveryNotInThisBuild : public IMovieDelivery {
 public:
  void sendMovieViaEmail(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec&,
                         const std::string&) override {
    notInThisBuild();
  }
  void sendMovieViaFtp(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec&,
                       const std::string&) override {
    notInThisBuild();
  }

 private:
  // Both deliveries end in this one throw, so e-mail and FTP fail with the same text; it needs no
  // object state and never returns to its caller.
  [[noreturn]] static void notInThisBuild() { throw Exception("delivery is not in this build"); }
};

}  // namespace

std::unique_ptr<IMovieMaking> newMovieMakingNotInThisBuild() {
  return std::make_unique<TMovieMakingNotInThisBuild>();
}

std::unique_ptr<IMovieDelivery> newMovieDeliveryNotInThisBuild() {
  return std::make_unique<TMovieDeliveryNotInThisBuild>();
}
