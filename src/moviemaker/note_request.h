#pragma once
// The request that asks the note service to create a note for an uploaded movie: the thirteen
// form fields in their fixed order, each value form-encoded, POSTed to the service's
// "create-evernote-note.php"; a reply holding "!ERROR!" is the service's refusal.
//
// Threads: GUI thread (the POST runs on a worker while the GUI thread's loop goes on,
// shellkit/curl_transfer.h). Never logs the request's body (it carries the service's tokens).
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* NOTE_CREATION_SCRIPT = "create-evernote-note.php";
inline constexpr const char* NOTE_SERVICE_ERROR_MARKER = "!ERROR!";

struct TNoteRequestFields {
  std::string userId, oauthToken, oauthVerifier, title, notebook, comment, tags, orphanTags,
      skypeChats, skypeHost, skypeGuest, aviName, wavName;
};

// The fields as (name, value) in the designed order.
std::vector<std::pair<std::string, std::string>> noteRequestPairs(const TNoteRequestFields& f);
// name=value joined by "&", each value percent-encoded (its 8-bit bytes as they are).
std::string noteRequestBody(const TNoteRequestFields& fields);
// The script's address under the service's base address (a "/" put between when missing).
std::string noteCreationAddress(const std::string& serviceAddress);

// POSTs the body and returns the reply's text; a connection, HTTP status or transfer failure
// raises ETransferError naming the service; the reply is not judged here.
std::string postNoteRequest(const std::string& address, const std::string& body,
                            const std::string& caCertificateFile);
