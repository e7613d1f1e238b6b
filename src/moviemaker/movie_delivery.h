#pragma once
// TMovieDelivery: how the movie maker delivers a made movie. By e-mail: the sound file and the
// movie attached to the HTML note body of the job's companion file, sent to the job's address
// through the job's SMTP settings (STARTTLS by the job's mode). By FTP: both files uploaded under
// their bare names to the movie maker's FTP server (AUTH TLS by its FTP mode), then the note
// service asked for a note with the thirteen fields of the FTP details and the job's
// start-recording request. Each transfer shows its progress on the form's bar; the first failure
// raises (the job run turns it into code 3).
//
// Threads: GUI thread only (the job run's); the transfers run on a worker while the form's loop
// goes on. Never: logs no password, token or body; keeps nothing of a job past its call (the FTP
// connection alone stays open for the next upload, as FTP clients keep it).
#include <memory>
#include <string>

#include "moviemaker/movie_delivery_settings.h"
#include "moviemaker/movie_job_ports.h"
#include "plat/thread_checker.h"

class TMovieDelivery : public IMovieDelivery {
 public:
  explicit TMovieDelivery(TMovieDeliverySettings settings);
  ~TMovieDelivery() override;

  void sendMovieViaEmail(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job,
                         const std::string& soundFileName) override;
  void sendMovieViaFtp(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job,
                       const std::string& soundFileName) override;

 private:
  // Connects and logs in (once; the connection is kept), then stores each file.
  void connectFtp();
  void uploadFile(TfrmMain_moviemaker_& form, const std::string& path, int64_t total);

  plat::ThreadChecker thread_;
  TMovieDeliverySettings settings_;
  void* ftp_ = nullptr;  // the FTP connection's handle (CURL*), kept between uploads
};

std::unique_ptr<IMovieDelivery> newMovieDelivery(const TMovieDeliverySettings& settings);
