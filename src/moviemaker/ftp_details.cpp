/*
 * Reads the text in two passes: a loop takes the known entries line by line up to the request's
 * label, then a search over the whole text cuts out the request, which may itself contain line
 * breaks.
 */
#include "moviemaker/ftp_details.h"

#include "foundation/text/text_splitting.h"
#include "rtl/exception.h"

namespace {

constexpr const char* kPrefix = "(TfrmMain_moviemaker_.sendMovieViaFtp) ";
constexpr const char* kRequestLabel = "startRecoReelwrightSerialized";

[[noreturn]] void fail(const std::string& sentence) { throw Exception(kPrefix + sentence); }

}  // namespace

TFtpDetails parseFtpDetailsText(const std::string& text) {
  TFtpDetails details;
  size_t at = 0;
  // The <= gives even an empty text one pass. A last line without a line feed sets at to size + 1,
  // which ends the loop.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    std::string name, value;
    splitNameValuePair(line, name, value);
    if (name.empty()) fail("Missing NAME field in the FTP body details file: " + line);
    // A repeated name overwrites the earlier value, so the last one counts.
    if (name == "noteTitle")
      details.noteTitle = value;
    else if (name == "skypeChats")
      details.skypeChats = value;
    else if (name == "hostSkypeHandle")
      details.hostSkypeHandle = value;
    else if (name == kRequestLabel)
      break;
    else
      fail("Unexpected field name in FTP details file: " + name);
  }
  const std::string label = std::string(kRequestLabel) + "=";
  const size_t found = text.find(label);
  if (found == std::string::npos)
    fail("Unable to find the \"start\" lable in the serialized start-recording object's source "
         "string.");
  // A label at the very end makes this start equal to text.size(), which substr accepts and
  // answers with an empty string, reported below.
  details.serializedRequest = text.substr(found + label.size());
  if (details.serializedRequest.empty())
    fail("The serialized start-recording object's source string is empty.");
  return details;
}
