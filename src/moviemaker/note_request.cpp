/*
 * Builds the form body for a note request and POSTs it with libcurl. noteRequestPairs fixes the
 * names and their order, noteRequestBody encodes and joins them, and postNoteRequest sends the
 * finished text and gathers the answer through the collect callback.
 */
#include "moviemaker/note_request.h"

#include <memory>

#include "shellkit/curl_transfer.h"

namespace {

constexpr const char* kContext = "TfrmMain_moviemaker_.sendMovieViaFtp";

// Turns "a b&c" into "a%20b%26c", so a value cannot break the "&" and "=" structure of the body.
// The text belongs to libcurl and has to be released with curl_free after copying.
std::string escaped(const std::string& value) {
  initCurlOnce();
  char* e = curl_easy_escape(nullptr, value.data(), int(value.size()));
  if (!e) throw Exception(std::string("(") + kContext + ") A note field could not be encoded.");
  std::string out(e);
  curl_free(e);
  return out;
}

// libcurl may call this several times for one reply, so the bytes are appended. Returning any
// count other than the one received would make libcurl abort the transfer.
size_t collect(char* bytes, size_t size, size_t count, void* reply) {
  static_cast<std::string*>(reply)->append(bytes, size * count);
  return size * count;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> noteRequestPairs(const TNoteRequestFields& f) {
  return {{"user_id", f.userId},         {"oauth_token", f.oauthToken},
          {"oauth_verifier", f.oauthVerifier}, {"title", f.title},
          {"notebook", f.notebook},      {"comment", f.comment},
          {"tags", f.tags},              {"orphan_tags", f.orphanTags},
          {"skype_chats", f.skypeChats}, {"skype_host", f.skypeHost},
          {"skype_guest", f.skypeGuest}, {"avi_name", f.aviName},
          {"wav_name", f.wavName}};
}

std::string noteRequestBody(const TNoteRequestFields& fields) {
  std::string body;
  // Only values are escaped, as the names are plain letters and underscores. An empty field is
  // still sent, as "tags=".
  for (const auto& [name, value] : noteRequestPairs(fields)) {
    if (!body.empty()) body += "&";
    body += name + "=" + escaped(value);
  }
  return body;
}

std::string noteCreationAddress(const std::string& serviceAddress) {
  std::string address = serviceAddress;
  // "base" and "base/" both become "base/" plus the script name; an empty base gives the script
  // name alone.
  if (!address.empty() && address.back() != '/') address += "/";
  return address + NOTE_CREATION_SCRIPT;
}

std::string postNoteRequest(const std::string& address, const std::string& body,
                            const std::string& caCertificateFile) {
  initCurlOnce();
  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) throw Exception(std::string("(") + kContext + ") The transfer library could not be started.");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, &curl_slist_free_all);
  // The list is released before the append because reset would otherwise free the very nodes the
  // new list is made of.
  auto add = [&](const char* header) { headers.reset(curl_slist_append(headers.release(), header)); };
  add("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  // The values are the system's 8-bit texts, form-encoded byte for byte.
  add("Content-Type: application/x-www-form-urlencoded; charset=windows-1252");
  add("Cache-Control: no-cache");
  add("Connection: keep-alive");
  // A header name without a value removes the one libcurl might add itself, so a larger body is
  // sent without waiting for a "100 Continue" answer.
  add("Expect:");
  CURL* e = easy.get();
  std::string reply;
  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Kinetrove");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  // libcurl does not copy this text, so body must stay alive and unchanged until the transfer has
  // finished.
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  // Makes an HTTP status of 400 or above a failed transfer, which then raises below instead of
  // returning an error page as the reply.
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &reply);
  if (!caCertificateFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caCertificateFile.c_str());
  const TCurlTransferResult result = runCurlTransfer(e, TCurlWorkEvent());
  if (!result.ok()) raiseTransferError(kContext, "the note service " + address, result);
  return reply;
}
