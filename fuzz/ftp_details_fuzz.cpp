// The movie maker's reading of an FTP details text (the deciphered companion file): any bytes
// either read or raise the reader's own error, and what reads keeps the request as the text's
// end, whole.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "moviemaker/ftp_details.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const TFtpDetails d = parseFtpDetailsText(text);
    fuzz::require(!d.serializedRequest.empty(), "a read request is never empty");
    fuzz::require(text.size() >= d.serializedRequest.size() &&
                      text.compare(text.size() - d.serializedRequest.size(), std::string::npos,
                                   d.serializedRequest) == 0,
                  "the request runs to the text's end");
  } catch (const Exception& e) {
    fuzz::require(e.Message.rfind("(TfrmMain_moviemaker_.sendMovieViaFtp) ", 0) == 0,
                  "only the reader's own errors are raised");
  }
  return 0;
}
