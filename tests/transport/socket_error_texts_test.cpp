// Socket error texts and the socket report exception.
#include "transport/socket_error_texts.h"

#include <gtest/gtest.h>

namespace {

// The table covers success, known codes and codes without a text. 10059 lies between known codes
// and -1 is negative, and both get the generic text with the number in it.
TEST(SocketErrorTextsTest, KnownUnknownAndNoError) {
  const std::pair<int, const char*> cases[] = {
      {0, "No socket error occurred (ErrCode = 0)"},
      {10004, "WSAEINTR(10004) - Interrupted function call"},
      {10054, "WSAECONNRESET(10054) - Connection reset by peer"},
      {10061, "WSAECONNREFUSED(10061) - Connection refused"},
      {10092, "WSAVERNOTSUPPORTED(10092) - Winsock dll version out of range."},
      {10109, "WSATYPE(10109) - Class type not found"},
      {11001, "WSAHOST(11001) - Host not found"},
      {11003, "WSANO(11003) - This is a nonrecoverable error"},
      {11004, "WSANO(11004) - Valid name, no data record of requested type"},
      {5, "Unknown socket error code - 5"},
      {10059, "Unknown socket error code - 10059"},
      {-1, "Unknown socket error code - -1"},
  };
  // The streamed code names the failing row.
  for (auto [code, text] : cases) EXPECT_EQ(socketErrorToString(code), text) << code;
}

// The error is caught as its base class, as general handlers do, and must still give its own class
// name, the original exception's name and the error code.
TEST(SocketErrorTextsTest, TheExtendedErrorCarriesItsReport) {
  try {
    throw ESocketExtendedError("ESocketException", "\r\nConnection Type: None", 10053);
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "ESocketExtendedError");
    EXPECT_EQ(e.Message, "\r\nConnection Type: None");
    const auto* x = dynamic_cast<const ESocketExtendedError*>(&e);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->exceptionClassName, "ESocketException");
    EXPECT_EQ(x->errorCode, 10053);
    // Clone has to copy the whole derived object. A copy cut down to Exception would make the cast
    // below give null.
    std::unique_ptr<Exception> kept = e.Clone();
    EXPECT_EQ(dynamic_cast<ESocketExtendedError*>(kept.get())->errorCode, 10053);
  }
}

}  // namespace
