/*
 * Delivers a made movie and its sound file by one of two routes, both of which check the job's
 * data, files and sizes before opening a connection, so a job refused by those checks sends
 * nothing. The e-mail route makes one transfer with both files attached. The FTP route logs in on
 * a libcurl handle, uploads the two files over that handle and then posts the note request, which
 * names the uploaded files. Progress is measured against the two file sizes added together.
 */
#include "moviemaker/movie_delivery.h"

#include <cstdio>

#include "foundation/settings/files_folders.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/text_splitting.h"
#include "media/movie_job_companion_files.h"
#include "media/movie_job_record.h"
#include "moviemaker/ftp_details.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/note_request.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/sysutils.h"
#include "shellkit/easy_smtp.h"
#include "transport/skype_records.h"

namespace {

constexpr const char* kEmail = "(TfrmMain_moviemaker_.sendMovieViaEmail) ";
constexpr const char* kFtp = "(TfrmMain_moviemaker_.sendMovieViaFtp) ";
constexpr const char* kFtpContext = "TfrmMain_moviemaker_.sendMovieViaFtp";

// The percentage of a transfer's total, without overflow.
int percentOf(int64_t work, int64_t total) {
  // A total of zero or less returns here, before the division. Work at or past the total gives
  // 100, so the bar can't overrun; in between the quotient is cut, so 1999 of 2000 bytes gives 99.
  // The product is taken in 128 bits because a byte count times 100 could pass the 64-bit range.
  if (total <= 0 || work <= 0) return 0;
  if (work >= total) return 100;
  return int(static_cast<__int128>(work) * 100 / total);
}

CURL* ftpHandle(void* p) { return static_cast<CURL*>(p); }

}  // namespace

// The checker is given the main thread's id, so both send methods are held to the GUI thread
// wherever the object is constructed.
TMovieDelivery::TMovieDelivery(TMovieDeliverySettings settings)
    : thread_(MainThreadID()), settings_(std::move(settings)) {}

TMovieDelivery::~TMovieDelivery() {
  // The handle exists once an FTP delivery has reached connectFtp; cleaning it up also closes the
  // connection libcurl keeps in it.
  if (ftp_) curl_easy_cleanup(ftpHandle(ftp_));
}

void TMovieDelivery::sendMovieViaEmail(TfrmMain_moviemaker_& form,
                                       const TReelwrightMakerJobRec& job,
                                       const std::string& soundFileName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  // Cleared ahead of the checks, so a job refused below doesn't leave earlier progress on show.
  form.resetProgress();
  const std::string movie = job.outputMovieFileName;
  if (!FileExists(movie)) throw Exception(std::string(kEmail) + "The video output file does not exist: " + movie);
  if (!job.emailMovie) throw Exception(std::string(kEmail) + "The job is not marked for E-mail delivery.");
  // Trimmed first, so an address of blanks alone is reported as empty, not as invalid.
  const std::string destination = Trim(job.emailAddress);
  if (destination.empty()) throw Exception(std::string(kEmail) + "The E-mail destination address is empty.");
  if (!isValidEmailAddress(destination))
    throw Exception(std::string(kEmail) + "The E-mail destination address is invalid.");
  const std::string subject = Trim(job.emailSubject);
  if (subject.empty()) throw Exception(std::string(kEmail) + "The E-mail subject line is empty.");
  const std::string bodyFile = Trim(job.emailBodyFileName);
  if (!FileExists(bodyFile)) throw Exception(std::string(kEmail) + "The E-mail body file does not exist.");
  const std::string body = loadCompanionFile(bodyFile);
  const int64_t movieSize = getFileSize64(movie);
  if (movieSize <= 0) throw Exception(std::string(kEmail) + "The size of the movie is zero.");
  const int64_t soundSize = getFileSize64(soundFileName);
  if (soundSize <= 0) throw Exception(std::string(kEmail) + "The size of the wav file is zero.");
  // The full scale of the bar: with a 900-byte movie and a 100-byte sound file, 500 bytes of work
  // show as 50.
  const int64_t total = movieSize + soundSize;

  form.showCurrentOperation("E-mailing Reelwright now");
  TEasySmtp smtp(nullptr);
  smtp.TlsMode = transferTlsModeFromByte(job.smtpTlsMode);
  smtp.CaCertificateFile = settings_.caCertificateFile;
  smtp.OnWork = [&form, total](int64_t work) { form.showProgress(percentOf(work, total)); };
  easySendEmail_attachplain(&smtp, destination, subject, body, job.emailServerSettings,
                            {soundFileName, movie}, EMAIL_CONNECT_TIME_OUT_MS);
  // The last work count reported needn't equal the sum of the file sizes, so the bar is filled
  // here once the send has returned.
  form.showProgress(100);
  form.addLogLine("Please check the E-mail account associated with \"" + destination +
                  "\" to see if the movie arrived properly.");
  form.showCurrentOperation("Reelwright created and E-mailed successfull. Done!");
}

void TMovieDelivery::sendMovieViaFtp(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job,
                                     const std::string& soundFileName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  const std::string movie = job.outputMovieFileName;
  if (!FileExists(movie)) throw Exception(std::string(kFtp) + "The video output file does not exist: " + movie);
  // The designed text names the e-mail method here.
  if (!job.ftpMovie) throw Exception(std::string(kEmail) + "The job is not marked for FTP delivery.");
  const std::string detailsFile = Trim(job.ftpDetailsFileName);
  if (!FileExists(detailsFile))
    throw Exception(std::string(kFtp) + "The FTP details file does not exist: " + detailsFile);
  const std::string detailsText = loadCompanionFile(detailsFile);
  if (detailsText.empty()) throw Exception(std::string(kFtp) + "The FTP details file is empty.");
  const TFtpDetails details = parseFtpDetailsText(detailsText);

  IPtr<TStartRecordingReelwright> request(new TStartRecordingReelwright());
  // The details file carries a start-recording request in serialized form. The note's title, the
  // chats and the host's handle come from the details themselves; the user, token, verifier, tags
  // and remaining note fields come from this request.
  request->setFromNvp2String(details.serializedRequest);
  TNoteRequestFields fields;
  fields.userId = Trim(request->getOAuthUserID());
  // User ID, token and verifier are required; the ID is trimmed before its test, the other two are
  // taken as they stand. The title, notebook, comment, tags and Skype fields are passed on without
  // a check, empty or not.
  if (fields.userId.empty()) throw Exception(std::string(kFtp) + "Missing user ID field.");
  fields.oauthToken = request->getOAuthToken();
  if (fields.oauthToken.empty()) throw Exception(std::string(kFtp) + "Missing authentication token field.");
  fields.oauthVerifier = request->getOAuthVerifier();
  if (fields.oauthVerifier.empty())
    throw Exception(std::string(kFtp) + "Missing authentication verifier field.");
  fields.title = details.noteTitle;
  fields.notebook = request->getEvernoteNotebook();
  fields.comment = request->getEvernoteComment();
  fields.tags = joinStringArray(request->getEvernoteTags(), ",");
  fields.orphanTags = joinStringArray(request->getEvernoteOrphanTags(), ",");
  fields.skypeChats = details.skypeChats;
  fields.skypeHost = details.hostSkypeHandle;
  fields.skypeGuest = request->getDestSkypeHandle();
  // These are the same bare names uploadFile stores the files under, so the request refers to what
  // is on the server. A change to the naming has to be made in both places.
  fields.aviName = ExtractFileName(movie);
  fields.wavName = ExtractFileName(soundFileName);

  const int64_t movieSize = getFileSize64(movie);
  if (movieSize <= 0) throw Exception(std::string(kFtp) + "The size of the movie is zero.");
  const int64_t soundSize = getFileSize64(soundFileName);
  if (soundSize <= 0) throw Exception(std::string(kFtp) + "The size of the wav file is zero.");
  const int64_t total = movieSize + soundSize;

  // Nothing goes out unless both servers are set.
  if (settings_.ftpHost.empty()) throw Exception(std::string(kFtp) + "The FTP server is not configured.");
  if (settings_.noteServiceAddress.empty())
    throw Exception(std::string(kFtp) + "The note service is not configured.");
  form.showCurrentOperation("Uploading movie and WAV file.");
  form.addLogLine("Connecting to upload server.");
  // Must come before uploadFile, which relies on the handle and on the login and TLS options set
  // there. A refused login therefore fails before either file is opened for upload.
  connectFtp();
  form.addLogLine("Uploading movie.");
  uploadFile(form, movie, total);
  form.addLogLine("Uploading WAV file.");
  uploadFile(form, soundFileName, total);
  form.addLogLine("Files uploaded.");

  form.addLogLine("Requesting note creation with new Note details.");
  // Posted last because the note refers to files that must already be on the server. If this step
  // fails, both uploads stay there, as nothing here removes them.
  const std::string reply = postNoteRequest(noteCreationAddress(settings_.noteServiceAddress),
                                            noteRequestBody(fields), settings_.caCertificateFile);
  // The marker counts as a failure wherever it stands in the reply, and the whole reply goes into
  // the exception's text.
  if (reply.find(NOTE_SERVICE_ERROR_MARKER) != std::string::npos)
    throw Exception(std::string(kFtp) + "The create-note service returned the following error: " + reply);
  form.addLogLine("Response from the script that creates the Evernote note: " + reply);
}

void TMovieDelivery::connectFtp() {
  initCurlOnce();
  // Made on first use and kept for later deliveries. The reset below clears the options of an
  // earlier upload, including its pointer to a FILE closed since, but leaves libcurl's live
  // connections in place for reuse.
  if (!ftp_) ftp_ = curl_easy_init();
  CURL* e = ftpHandle(ftp_);
  if (!e) throw Exception(std::string(kFtp) + "The transfer library could not be started.");
  curl_easy_reset(e);
  // Only the connection and the login: the server's root is listed by name only, nothing fetched.
  const std::string url = "ftp://" + settings_.ftpHost + "/";
  // libcurl copies string options, so url may go out of scope while the handle lives on.
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(e, CURLOPT_USERNAME, settings_.ftpUserName.c_str());
  curl_easy_setopt(e, CURLOPT_PASSWORD, settings_.ftpPassword.c_str());
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  // NOCWD gives the server the full path in the transfer command instead of changing directory
  // first; the setting also holds for the uploads that follow.
  curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
  setCurlTlsMode(e, settings_.ftpTlsMode, settings_.caCertificateFile);
  const TCurlTransferResult result = runCurlTransfer(e, TCurlWorkEvent());
  if (!result.ok()) raiseTransferError(kFtpContext,
                                       "the FTP server " + settings_.ftpHost, result);
}

// Stores one file on the handle connectFtp has prepared: protocol, login and TLS mode carry over,
// and the options set below replace those of the login or of the previous upload. The total is the
// size of both files, not of this one.
void TMovieDelivery::uploadFile(TfrmMain_moviemaker_& form, const std::string& path, int64_t total) {
  CURL* e = ftpHandle(ftp_);
  const std::string name = ExtractFileName(path);
  // Escaping keeps a blank or a # from breaking the URL: "my movie.avi" becomes "my%20movie.avi".
  // The result belongs to libcurl, so it is released with curl_free once url holds a copy.
  char* escapedName = curl_easy_escape(e, name.data(), int(name.size()));
  const std::string url = "ftp://" + settings_.ftpHost + "/" + (escapedName ? escapedName : "");
  curl_free(escapedName);
  // Closes the file on every way out, exceptions included. It has to stay open until
  // runCurlTransfer returns, because its data is read during the transfer.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw Exception(std::string(kFtp) + "The file to upload could not be opened: " + path);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Undoes the NOBODY option of the login step, which would otherwise keep the file's data from
  // being sent.
  curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(e, CURLOPT_READDATA, file.get());
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(getFileSize64(path)));
  const TCurlTransferResult result =
      runCurlTransfer(e, [&form, total](int64_t work) { form.showProgress(percentOf(work, total)); });
  if (!result.ok()) raiseTransferError(kFtpContext,
                                       "the FTP server " + settings_.ftpHost, result);
}

std::unique_ptr<IMovieDelivery> newMovieDelivery(const TMovieDeliverySettings& settings) {
  return std::make_unique<TMovieDelivery>(settings);
}
