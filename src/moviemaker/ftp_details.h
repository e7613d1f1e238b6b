#pragma once
// The FTP details of a delivery job as the movie maker reads them: the deciphered text of the
// companion file, one "name=value" entry a line (CR LF), the known names compared with case
// (noteTitle, skypeChats, hostSkypeHandle), and the serialized start-recording request, which
// runs from the first "startRecoReelwrightSerialized=" to the end of the text and ends the
// entries (its own lines are never read as entries).
//
// Threads: pure functions; any thread. Never touches a file.
#include <string>

struct TFtpDetails {
  std::string noteTitle;
  std::string skypeChats;
  std::string hostSkypeHandle;
  std::string serializedRequest;
};

// Raises the designed "(TfrmMain_moviemaker_.sendMovieViaFtp) ..." errors: an entry without a
// name, an unknown name, the request's label missing or its text empty.
TFtpDetails parseFtpDetailsText(const std::string& text);
