// The command URL taken apart and the retry pauses of the Rovio command sender.
#include "robot/rovio_command_request.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "robot/client_thread_roviosendcmd.h"

namespace {

struct UrlCase {
  const char* url;
  const char* host;
  int32_t port;
  const char* cgiPath;
};

TEST(RovioCommandUrl, HostPortAndScriptComeFromTheUrl) {
  const UrlCase cases[] = {
      {"http://192.168.10.18:80/rev.cgi", "192.168.10.18", 80, "rev.cgi"},
      {"HTTP://Rovio:8080/rev.cgi", "Rovio", 8080, "rev.cgi"},
      // The script is everything after the first "/" behind the port, trimmed.
      {"http://robot :+81 /cgi/rev.cgi?x=1 ", "robot", 81, "cgi/rev.cgi?x=1"},
      {"http://h:0/a", "h", 0, "a"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    const TRovioCommandUrl parts = parseRovioCommandUrl(c.url);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.cgiPath, c.cgiPath);
  }
}

TEST(RovioCommandUrl, AUrlTheSenderCannotUseIsRefusedWithItsText) {
  const std::string where = "(TClientThread_roviosendcmd_.Execute::doPost) ";
  const std::pair<const char*, std::string> cases[] = {
      {"http://192.168.10.18/rev.cgi",
       where + "Unable to parse the URL: http://192.168.10.18/rev.cgi"},
      {"192.168.10.18:80/rev.cgi", where + "Unable to parse the URL: 192.168.10.18:80/rev.cgi"},
      {"http://h:8o/rev.cgi", where + "The port number string sub-match was not an integer : 8o"},
      {"http://h:/rev.cgi", where + "The port number string sub-match was not an integer : "},
      {"http://h:70000/rev.cgi",
       where + "The port number string sub-match was not an integer : 70000"},
      {"http://h:80/ ", where + "The CGI script name was empty: http://h:80/ "},
      // Nothing in the URL writes a line of its own into the request.
      {"http://h\r\nX-Injected: 1:80/rev.cgi",
       where + "Unable to parse the URL: http://h\r\nX-Injected: 1:80/rev.cgi"},
      {"http://h:80/rev.cgi\r\nX-Injected: 1",
       where + "Unable to parse the URL: http://h:80/rev.cgi\r\nX-Injected: 1"},
      {"http://a b:80/rev.cgi", where + "Unable to parse the URL: http://a b:80/rev.cgi"},
  };
  for (const auto& entry : cases) {
    const auto& url = entry.first;
    const auto& text = entry.second;
    SCOPED_TRACE(url);
    EXPECT_EQ(raisedMessage([&] { parseRovioCommandUrl(url); }), text);
  }
}

TEST(RovioCommandRequest, AnEmptyPasswordStillSendsTheNameAndTheColon) {
  const std::string request =
      buildRovioCommandRequest(parseRovioCommandUrl("http://h:80/rev.cgi"), "admin", "", "a=1");
  // "admin:" in Base64.
  EXPECT_NE(request.find("\r\nAuthorization: Basic YWRtaW46\r\n"), std::string::npos);
}

TEST(RovioSendRetries, ThePauseDoublesFromOneTenthOfASecondUpToTwoSeconds) {
  const std::pair<int32_t, DWORD> cases[] = {{1, 100},  {2, 200},  {3, 400}, {4, 800},
                                             {5, 1600}, {6, 2000}, {9, 2000}};
  for (const auto& [retry, delay] : cases) EXPECT_EQ(rovioSendRetryDelayMs(retry), delay) << retry;
}

TEST(RovioSendRetries, OnlyADroppedConnectionIsRetried) {
  for (int code : {10101, 10053, 10054, 10057}) EXPECT_TRUE(isRetryableRovioSocketError(code));
  // Refused, timed out, host unreachable, interrupted by a close of our own.
  for (int code : {10061, 10060, 10065, 10004}) EXPECT_FALSE(isRetryableRovioSocketError(code));
}

}  // namespace
