/*
 * Holds received bytes in fixed storage where the active ones lie at the front and byteCount_
 * tells how many there are. The socket reads and addBuffer append at byteCount_, while extract and
 * shiftLeft take bytes off the front and move the rest down. The reply test finds the end of the
 * head, works out from it how long the whole reply is, and compares that with byteCount_. A caller
 * therefore appends, tests, and with shiftOut can test again for a following reply that is already
 * in the buffer.
 */
#include "transport/receive_buffer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/records/exception_classes.h"
#include "foundation/text/regexpr_holder.h"
#include "plat/async_socket.h"
#include "plat/blocking_socket.h"
#include "rtl/sysutils.h"

namespace {

const char* const RECEIVE_BUFFER_NAME = "TReceiveBufferForClientSocket";
const char* const HTTP_STATUS_PATTERN = "(?si)HTTP\\/(.+?)\\s(\\d+?)\\s(.+?)\\s.*?";
const char* const RTSP_STATUS_PATTERN = "(?si)RTSP\\/(.+?)\\s(\\d+?)\\s(.+?)\\s.*?";
const std::string_view BLANK_LINE = "\r\n\r\n";

[[noreturn]] void refuse(const std::string& why) {
  throw EHttpReplyRefused("(TReceiveBufferForClientSocket.doIsReplyFullReceived) " + why);
}

// The value of the head's Content-Length field ("" when there is none). The status line is not
// a field; a field repeated with another value is refused.
bool findContentLengthField(std::string_view head, std::string& value) {
  bool found = false;
  // Starting at the first line feed is what leaves the status line out. The carriage return that
  // ends each line stays in the view and is removed by Trim.
  size_t lineStart = head.find('\n');
  while (lineStart != std::string_view::npos && lineStart + 1 < head.size()) {
    ++lineStart;
    const size_t lineEnd = head.find('\n', lineStart);
    const std::string_view line =
        head.substr(lineStart, lineEnd == std::string_view::npos ? head.size() - lineStart
                                                                 : lineEnd - lineStart);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        SameText(Trim(line.substr(0, colon)), "Content-Length")) {
      const std::string v = Trim(line.substr(colon + 1));
      // The values are compared as text, so a repeated "5" is accepted, but "5" and "05" conflict.
      if (found && v != value) refuse("The reply has conflicting Content-Length fields.");
      value = v;
      found = true;
    }
    lineStart = lineEnd;
  }
  return found;
}

// The body length that the field declares, within the bounds.
int64_t declaredBodyLength(const std::string& value, int64_t maxContentLength, int64_t room) {
  // A minus sign would also fail the digit test below; testing it first gives it a message of its
  // own. A plus sign gets no such treatment and counts as not a number.
  if (!value.empty() && value[0] == '-') refuse("The Content-Length value is negative: " + value);
  if (value.empty() ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    refuse("The Content-Length value is not a number: " + value);
  int64_t length = 0;
  for (char c : value) {
    length = length * 10 + (c - '0');
    // The maximum is tested after each digit, not at the end, so a very long row of digits is
    // refused before the sum can overflow. With the default maximum of 16777216 the sum never
    // passes ten times that plus 9.
    if (length > maxContentLength)
      refuse("The Content-Length value " + value + " exceeds the maximum of " +
             IntToStr(maxContentLength) + " bytes.");
  }
  // The room is what the capacity leaves after the head: with a capacity of 1000 and a head of 200
  // bytes, a length of 800 is taken and 801 is refused. Without this the caller would wait for a
  // reply that can never be complete.
  if (length > room)
    refuse("The reply of Content-Length " + value + " does not fit in the receive buffer.");
  return length;
}

// A status pattern compiled once for each thread that tests replies (a match lives only
// within one test).
TRegExprHolder* httpStatusPattern() {
  // The thread's own pattern keeps the holder alive, so the plain pointer returned is for use on
  // this thread and not for keeping.
  thread_local const IPtr<TRegExprHolder> pattern(new TRegExprHolder(HTTP_STATUS_PATTERN));
  return pattern.get();
}

TRegExprHolder* rtspStatusPattern() {
  thread_local const IPtr<TRegExprHolder> pattern(new TRegExprHolder(RTSP_STATUS_PATTERN));
  return pattern.get();
}

// A code that could not be converted arrives here as 0 and so counts as a reply that may have a
// body.
bool hasNoBody(int32_t statusCode) {
  return (statusCode >= 100 && statusCode < 200) || statusCode == 204 || statusCode == 304;
}

}  // namespace

TReceiveBufferForClientSocket::TReceiveBufferForClientSocket(int32_t capacity)
    : TPostMessageUserData(RECEIVE_BUFFER_NAME) {
  if (capacity < 1000)
    throw Exception(
        "(TReceiveBufferForClientSocket.Create) Buffer size can not be less than 1000.");
  // The storage gets its full size here and is not resized later, so capacity() stays constant and
  // pointers into the buffer stay valid as long as the object lives.
  buffer_.resize(size_t(capacity));
}

TReceiveBufferForClientSocket::~TReceiveBufferForClientSocket() = default;

// The bound is the capacity, not byteCount_, so the pointer may lie in the free space behind the
// active bytes.
char* TReceiveBufferForClientSocket::getPointerAt(int32_t index) {
  if (index < 0 || index >= capacity())
    throw ERangeError("(TReceiveBufferForClientSocket.getPointerAt) Index " + IntToStr(index) +
                      " is out of range.");
  return buffer_.data() + index;
}

void TReceiveBufferForClientSocket::getAsString(std::string& text) {
  text.assign(buffer_.data(), size_t(byteCount_));
}

void TReceiveBufferForClientSocket::getAsBytes(std::vector<uint8_t>& bytes) {
  bytes.assign(buffer_.begin(), buffer_.begin() + byteCount_);
}

int32_t TReceiveBufferForClientSocket::getBytesFromSocket(TWSocket* socket) {
  if (!socket)
    throw Exception(
        "(TReceiveBufferForClientSocket.getBytesFromSocket) The ICS socket is unassigned.");
  const int32_t free = capacity() - byteCount_;
  if (free <= 0)
    throw Exception("(TReceiveBufferForClientSocket.getBytesFromSocket) Buffer overflow.");
  const int n = socket->Receive(buffer_.data() + byteCount_, free);
  // Zero or a negative result goes back to the caller as it is, with byteCount_ unchanged, so the
  // caller can tell it from received data.
  if (n <= 0) return n;
  byteCount_ += n;
  return n;
}

int32_t TReceiveBufferForClientSocket::getBytesFromSocket(TBlockingSocket* connection,
                                                          int32_t count) {
  if (!connection)
    throw Exception(
        "(TReceiveBufferForClientSocket.getBytesFromSocket) The TCP client is unassigned.");
  const int32_t free = capacity() - byteCount_;
  // This comes before the test of count, so a full buffer raises even when no bytes are asked for.
  if (free <= 0)
    throw EBufferOverflow("(TReceiveBufferForClientSocket.getBytesFromSocket) Buffer overflow.");
  if (free < count)
    throw EBufferOverflow(
        "(TReceiveBufferForClientSocket.getBytesFromSocket) Not enough storage area available to "
        "satisfy the requested number of bytes to retrieve.");
  if (count <= 0) return 0;
  connection->ReadExactly(buffer_.data() + byteCount_, size_t(count));
  // The count moves only after the whole read has succeeded. If ReadExactly raises, the active
  // bytes are the same as before the call.
  byteCount_ += count;
  return count;
}

int32_t TReceiveBufferForClientSocket::addBuffer(const TDynamicCharArray& chars) {
  // The size is clamped before the cast, since a size beyond the int32_t range could turn negative
  // and pass for an empty append.
  return addBuffer(chars.data(), int32_t(std::min<size_t>(chars.size(), INT32_MAX)));
}

int32_t TReceiveBufferForClientSocket::addBuffer(const std::vector<uint8_t>& bytes) {
  return addBuffer(bytes.data(), int32_t(std::min<size_t>(bytes.size(), INT32_MAX)));
}

int32_t TReceiveBufferForClientSocket::addBuffer(const void* data, int32_t length) {
  // An empty append returns before data is touched, so data may be null when length is 0.
  if (length <= 0) return byteCount_;
  // Comparing with the space left, rather than adding length to byteCount_, keeps the test itself
  // from overflowing.
  if (length > capacity() - byteCount_)
    throw EBufferOverflow("(TReceiveBufferForClientSocket.addBuffer) Buffer overflow.");
  std::memcpy(buffer_.data() + byteCount_, data, size_t(length));
  byteCount_ += length;
  return byteCount_;
}

int32_t TReceiveBufferForClientSocket::extract(void* destination, int32_t maximum) {
  const int32_t n = std::min(byteCount_, maximum);
  if (n <= 0) return 0;
  std::memcpy(destination, buffer_.data(), size_t(n));
  // Source and target overlap, hence memmove. With 10 active bytes and a maximum of 4, the first 4
  // are copied out, the other 6 move to the front and byteCount_ becomes 6.
  std::memmove(buffer_.data(), buffer_.data() + n, size_t(byteCount_ - n));
  byteCount_ -= n;
  return n;
}

// Drops count bytes from the front. Both bounds are tested before anything moves, so a refused
// call changes nothing; a count equal to byteCount_ just empties the buffer.
void TReceiveBufferForClientSocket::shiftLeft(int32_t count) {
  if (count < 0)
    throw Exception(
        "(TReceiveBufferForClientSocket.shiftLeft) The requested number of bytes to move parameter "
        "is less than zero.");
  if (count > byteCount_)
    throw Exception(
        "(TReceiveBufferForClientSocket.shiftLeft) The requested number of bytes to move parameter "
        "is larger than the number of active bytes in the receiver buffer.");
  if (count < byteCount_)
    std::memmove(buffer_.data(), buffer_.data() + count, size_t(byteCount_ - count));
  byteCount_ -= count;
}

int32_t TReceiveBufferForClientSocket::findFirst(const std::string& text, int32_t start) {
  if (start < 0)
    throw Exception(
        "(TReceiveBufferForClientSocket.findFirst) The starting index can not be less than 0.");
  // A start equal to byteCount_ is allowed and finds nothing, so a caller may go on searching from
  // the end of the last match.
  if (start > byteCount_)
    throw Exception(
        "(TReceiveBufferForClientSocket.findFirst) The starting index can not be greater than the "
        "receive buffer's high index.");
  if (text.empty())
    throw Exception("(TReceiveBufferForClientSocket.findFirst) The string to find is empty.");
  if (capacity() < int32_t(text.size())) return -1;
  // Only the active bytes count: a search with no room for the text finds nothing (the search
  // helper would read a last index of 0 or less as the end of the whole buffer).
  if (byteCount_ - start < int32_t(text.size())) return -1;
  // Here the tests above leave only start 0 and a text of one character. The case is handled apart
  // because the last index would be 0, which the helper takes as the end of the whole buffer.
  if (byteCount_ == 1) return buffer_[0] == text[0] ? 0 : -1;
  return searchCharArray(buffer_, text, start, byteCount_ - 1);
}

int32_t TReceiveBufferForClientSocket::findLast(const std::string&) {
  throw Exception("(TReceiveBufferForClientSocket.findLast) Not implemented yet.");
}

bool TReceiveBufferForClientSocket::isHttpReplyFullReceived(bool shiftOut, std::string& reply,
                                                            bool peerClosed) {
  return doIsReplyFullReceived(httpStatusPattern(), TReplyProtocol::http, shiftOut, peerClosed,
                               reply);
}

bool TReceiveBufferForClientSocket::isRtspReplyFullReceived(bool shiftOut, std::string& reply) {
  // peerClosed is passed as false because it plays no part for RTSP: without a Content-Length the
  // reply ends with its head.
  return doIsReplyFullReceived(rtspStatusPattern(), TReplyProtocol::rtsp, shiftOut, false, reply);
}

// Works out total, the length of head and body together, and leaves it at -1 while it can't be
// known. With a head of 40 bytes and a Content-Length of 10, total is 50: 45 active bytes are not
// yet a reply, while 60 give a reply of 50 and, with shiftOut, leave 10 in the buffer.
bool TReceiveBufferForClientSocket::doIsReplyFullReceived(TRegExprHolder* statusPattern,
                                                          TReplyProtocol protocol, bool shiftOut,
                                                          bool peerClosed, std::string& reply) {
  // Cleared first, so that reply is empty when the test raises.
  reply.clear();
  if (!statusPattern)
    throw Exception(
        "(TReceiveBufferForClientSocket.doIsReplyFullReceived) The regular expression parser is "
        "unassigned.");
  const std::string_view active(buffer_.data(), size_t(byteCount_));
  // The head is searched in its bounded window only, so a long body costs nothing here.
  const std::string_view window = active.substr(0, REPLY_HEAD_LIMIT);
  const size_t blank = window.find(BLANK_LINE);
  int64_t total = -1;
  if (blank == std::string_view::npos) {
    // Below the limit the blank line may still be on its way, so the answer is just "not yet". A
    // buffer whose capacity is under the limit never gets to this refusal.
    if (byteCount_ >= REPLY_HEAD_LIMIT)
      refuse("The reply head is larger than " + IntToStr(REPLY_HEAD_LIMIT) + " bytes.");
  } else {
    const size_t headEnd = blank + BLANK_LINE.size();
    const std::string head(active.substr(0, headEnd));
    // A head that does not match the pattern leaves total at -1, and the reply is reported as not
    // complete.
    if (statusPattern->exec(head)) {
      if (statusPattern->getHighestMatchedSubExpr() != 3)
        throw Exception(
            "(TReceiveBufferForClientSocket.doIsReplyFullReceived) The response is not formatted "
            "as "
            "expected.  Missing Content-Length value perhaps or unexpected HTTP response?");
      std::string value;
      if (findContentLengthField(head, value)) {
        total = int64_t(headEnd) + declaredBodyLength(value, maxContentLength_,
                                                      int64_t(capacity()) - int64_t(headEnd));
      } else {
        std::string code;
        statusPattern->getMatch(2, code);
        if (protocol == TReplyProtocol::rtsp || hasNoBody(StrToIntDef(code, 0)))
          total = int64_t(headEnd);
        else if (peerClosed)
          total = byteCount_;  // the body runs to the close of the connection
      }
    }
  }
  const bool full = total >= 0 && byteCount_ >= total;
  if (!full) {
    reply.assign(active);
    return false;
  }
  // active is a view of the buffer itself, so the reply must be copied out before shiftLeft moves
  // the bytes beneath it.
  reply.assign(active.substr(0, size_t(total)));
  if (shiftOut) shiftLeft(int32_t(total));
  return true;
}

void TReceiveBufferForClientSocket::assignString(const std::string& text) {
  assign(text, int32_t(std::min<size_t>(text.size(), INT32_MAX)));
}

// Replaces the contents rather than appending. Both tests come before the copy, so a refused call
// keeps the old bytes; a count of 0 or less empties the buffer.
void TReceiveBufferForClientSocket::assign(const std::string& text, int32_t count) {
  if (count > capacity())
    throw Exception(
        "(TReceiveBufferForClientSocket.assign) The number of bytes to assign to our internal "
        "buffer is too big for the receive buffer's current capacity.");
  if (count > int32_t(std::min<size_t>(text.size(), INT32_MAX)))
    throw Exception(
        "(TReceiveBufferForClientSocket.assign) The number of bytes to assign to our internal "
        "buffer extends beyond the end of the source string.");
  const int32_t n = std::max(count, 0);
  std::memcpy(buffer_.data(), text.data(), size_t(n));
  byteCount_ = n;
}

int32_t TReceiveBufferForClientSocket::getDurationMS(const TAudioFormatSimple& format) {
  return calculateBufferDurationMS(byteCount_, format);
}

IPtr<IReceiveBufferForClientSocket> newReceiveBufferForClientSocket(int32_t capacity) {
  return IPtr<IReceiveBufferForClientSocket>(new TReceiveBufferForClientSocket(capacity));
}
