/*
 * Checks the texts of one e-mail, sets up a libcurl SMTP handle from the settings record and hands
 * it to runCurlTransfer. Without attachments the message is one prepared text read through a
 * callback; with them libcurl builds it from MIME parts. The lists, parts and text that libcurl
 * merely points to are locals of the sending function, which stays on the stack until the transfer
 * has ended. Each failure leaves as an exception, so a return means the message was sent.
 */
#include "shellkit/easy_smtp.h"

#include <memory>

#include "rtl/sysutils.h"

namespace {

constexpr const char* kContext = "TframeEmailServerSettings.easySendEmail_attachplain";

// A header's value on one line: a CR or LF inside it would start a header of its own.
std::string headerValue(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Owns what libcurl does not copy, and frees it on a normal return as well as on a throw. The
// lists may still be null, which curl_slist_free_all accepts. easy may be null too, so the user
// must test it.
struct Handles {
  CURL* easy = curl_easy_init();
  curl_slist* recipients = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  ~Handles() {
    if (mime) curl_mime_free(mime);
    curl_slist_free_all(recipients);
    curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
  }
};

// The message read by the library when it has no attachments: headers, a blank line, the body.
struct PlainMessage {
  std::string text;
  size_t at = 0;
  // Called on the worker thread during the transfer. It hands out the next piece and returns 0
  // once the text is used up, which tells libcurl the upload is complete. With 20000 bytes and a
  // 16384-byte buffer the calls return 16384, 3616 and 0.
  static size_t read(char* buffer, size_t size, size_t count, void* self) {
    auto* m = static_cast<PlainMessage*>(self);
    const size_t n = std::min(size * count, m->text.size() - m->at);
    m->text.copy(buffer, n, m->at);
    m->at += n;
    return n;
  }
};

// curl_mime_data copies the text, so the caller's string need not outlive the call.
// Quoted-printable keeps long HTML lines and non-ASCII bytes within what mail servers accept.
void addTextPart(curl_mime* mime, const std::string& text, const char* type) {
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_data(part, text.data(), text.size());
  curl_mime_type(part, type);
  curl_mime_encoder(part, "quoted-printable");
}

}  // namespace

bool easySendEmail_attachplain(TEasySmtp* client, const std::string& destination,
                               const std::string& subject, const std::string& body,
                               const TEmailServerSettingsRecord& settings,
                               const std::vector<std::string>& attachments, int connectTimeOutMs) {
  // The checks below see the trimmed texts, so a value of blanks alone counts as empty; the
  // trimmed texts are also what gets sent.
  const std::string to = Trim(destination), title = Trim(subject), html = Trim(body);
  if (to.empty())
    throw Exception(std::string("(") + kContext + ") The destination E-mail address is empty.");
  if (title.empty()) throw Exception(std::string("(") + kContext + ") The subject line is empty.");
  if (html.empty()) throw Exception(std::string("(") + kContext + ") The message theBody is empty.");
  initCurlOnce();

  const std::string host = Trim(fixedText(settings.host));
  const std::string user = Trim(fixedText(settings.userName));
  // Not trimmed, unlike host and user name: blanks at its ends count as part of the password.
  const std::string password = fixedText(settings.password);
  const std::string server = host + ":" + IntToStr(int64_t(settings.port));

  Handles h;
  if (!h.easy) throw Exception(std::string("(") + kContext + ") The transfer library could not be started.");
  CURL* e = h.easy;
  const std::string url = "smtp://" + server;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeOutMs));
  curl_easy_setopt(e, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(e, CURLOPT_PASSWORD, password.c_str());
  // Limits authentication to the LOGIN mechanism instead of letting libcurl choose among those the
  // server offers.
  curl_easy_setopt(e, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  const std::string from = "<" + headerValue(user) + ">";
  curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl keeps a pointer to this list rather than a copy, so it must stay in h until the
  // transfer is over.
  h.recipients = curl_slist_append(h.recipients, ("<" + headerValue(to) + ">").c_str());
  curl_easy_setopt(e, CURLOPT_MAIL_RCPT, h.recipients);
  const TTransferTlsMode mode = client ? client->TlsMode : ttmWhenOffered;
  setCurlTlsMode(e, mode, client ? client->CaCertificateFile : std::string());

  const std::string fromHeader =
      std::string("From: \"") + EMAIL_SENDER_DISPLAY_NAME + "\" <" + headerValue(user) + ">";
  const std::string toHeader = "To: <" + headerValue(to) + ">";
  const std::string subjectHeader = "Subject: " + headerValue(title);

  // Declared outside the branch because the read callback still uses it during runCurlTransfer
  // below.
  PlainMessage plain;
  if (attachments.empty()) {
    // The empty line after Content-Type separates headers from body. These headers are written by
    // hand because libcurl sends an uploaded text as it stands.
    plain.text = fromHeader + "\r\n" + toHeader + "\r\n" + subjectHeader +
                 "\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n" + html + "\r\n";
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &PlainMessage::read);
    curl_easy_setopt(e, CURLOPT_READDATA, &plain);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(plain.text.size()));
  } else {
    // The MIME headers are left out here, since libcurl adds MIME-Version and the multipart
    // Content-Type for a MIME message itself.
    h.headers = curl_slist_append(h.headers, fromHeader.c_str());
    h.headers = curl_slist_append(h.headers, toHeader.c_str());
    h.headers = curl_slist_append(h.headers, subjectHeader.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);
    h.mime = curl_mime_init(e);
    addTextPart(h.mime, EMAIL_PLAIN_TEXT_NOTICE, "text/plain");
    addTextPart(h.mime, html, "text/html");
    for (const std::string& path : attachments) {
      curl_mimepart* part = curl_mime_addpart(h.mime);
      // An unreadable file is noticed here, before any connection is made, so no message goes out
      // with an attachment missing.
      if (curl_mime_filedata(part, path.c_str()) != CURLE_OK)
        throw Exception(std::string("(") + kContext + ") The attachment could not be read: " + path);
      curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, h.mime);
  }

  const TCurlTransferResult result =
      runCurlTransfer(e, client ? client->OnWork : TCurlWorkEvent());
  if (!result.ok()) raiseTransferError(kContext, "the SMTP server " + server, result);
  return true;
}
