#pragma once
// The Rovio command request: the command URL taken apart (host, port, CGI path) and the raw
// HTTP/1.0 POST that carries one command string to the robot, byte for byte as the robot
// expects it. Pure functions; any thread. The command string goes out as it is given: its
// parameter values are URL-encoded by whoever builds it.
#include <cstdint>
#include <string>

struct TRovioCommandUrl {
  std::string host;
  int32_t port = 0;
  std::string cgiPath;  // everything after the first "/" behind the port
};

// Matches "(?si)http://(.*?):(.*?)/(.*?)$"; raises the sender's texts for a URL that does not
// match or whose host or path holds a control character (a line break would add lines to the
// request) or whose host holds a blank, a port that is not an integer from 0 to 65535 and an
// empty CGI path.
TRovioCommandUrl parseRovioCommandUrl(const std::string& url);

// The request line, the eight designed headers, the Basic authorization, Content-Length, the
// blank line, then the command string with nothing after it.
std::string buildRovioCommandRequest(const TRovioCommandUrl& url, const std::string& userName,
                                     const std::string& password, const std::string& commandString);
