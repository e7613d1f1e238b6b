#pragma once
// TReceiveBufferForClientSocket: a fixed-capacity byte buffer that a client socket reads into,
// with the test that tells when a whole HTTP or RTSP reply (head and body) has arrived.
//
// Threads: one thread at a time (the thread that runs its socket's events, or a worker's
// transfer buffer); it never locks. It never grows: bytes that do not fit are refused whole.
//
// Replies from the network are bounded: the head must end within REPLY_HEAD_LIMIT bytes and a
// Content-Length (read from the head only) must be a decimal number no larger than the buffer's
// maximum content length and must fit the buffer. A reply that breaks a bound raises
// EHttpReplyRefused: the caller closes the connection.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/audio/audio_formats.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/text/text_splitting.h"

class TWSocket;
class TBlockingSocket;
class TRegExprHolder;

// A reply that may not be taken: the connection it came from is to be closed.
RTL_DECLARE_EXCEPTION(EHttpReplyRefused, Exception)

// A reply head, up to and with its blank line, may hold this many bytes.
inline constexpr int32_t REPLY_HEAD_LIMIT = 10000;
inline constexpr int64_t DEFAULT_MAX_CONTENT_LENGTH = 16 * 1024 * 1024;

class IReceiveBufferForClientSocket : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IReceiveBufferForClientSocket, "{83029E83-B380-446D-AA47-805A7C566764}")
  virtual int32_t getByteCount() = 0;
  virtual char* getBuffer() = 0;
  // An index at or beyond the capacity raises ERangeError.
  virtual char* getPointerAt(int32_t index) = 0;
  virtual void getAsString(std::string& text) = 0;
  virtual void getAsBytes(std::vector<uint8_t>& bytes) = 0;
  // Receives what the socket has into the free space; returns the socket's count (0 or less:
  // nothing added). A full buffer raises.
  virtual int32_t getBytesFromSocket(TWSocket* socket) = 0;
  // Reads exactly count bytes (blocking); raises EBufferOverflow when they do not fit.
  virtual int32_t getBytesFromSocket(TBlockingSocket* connection, int32_t count) = 0;
  // Appends all or nothing (EBufferOverflow); returns the byte count.
  virtual int32_t addBuffer(const TDynamicCharArray& chars) = 0;
  virtual int32_t addBuffer(const std::vector<uint8_t>& bytes) = 0;
  virtual int32_t addBuffer(const void* data, int32_t length) = 0;
  // Moves up to maximum bytes from the front to destination; returns the count moved.
  virtual int32_t extract(void* destination, int32_t maximum) = 0;
  virtual void shiftLeft(int32_t count) = 0;
  // 0-based position of text at or after start among the active bytes, -1 when none.
  virtual int32_t findFirst(const std::string& text, int32_t start) = 0;
  // Not implemented: raises.
  virtual int32_t findLast(const std::string& text) = 0;
  // True when a whole reply is at the front: reply is that reply, and with shiftOut it leaves
  // the buffer (the bytes of a following reply stay). Otherwise the buffer is unchanged and
  // reply is all active bytes. An HTTP reply without Content-Length is whole only when the
  // peer has closed (peerClosed), except 1xx, 204 and 304 replies, which have no body.
  virtual bool isHttpReplyFullReceived(bool shiftOut, std::string& reply, bool peerClosed) = 0;
  bool isHttpReplyFullReceived(bool shiftOut, std::string& reply) {
    return isHttpReplyFullReceived(shiftOut, reply, false);
  }
  // An RTSP reply without Content-Length has no body.
  virtual bool isRtspReplyFullReceived(bool shiftOut, std::string& reply) = 0;
  virtual void clear() = 0;
  virtual void assignString(const std::string& text) = 0;
  virtual void assign(const std::string& text, int32_t count) = 0;
  virtual int32_t getDurationMS(const TAudioFormatSimple& format) = 0;
  // The largest Content-Length taken (DEFAULT_MAX_CONTENT_LENGTH at creation).
  virtual int64_t getMaxContentLength() = 0;
  virtual void setMaxContentLength(int64_t value) = 0;
};

class TReceiveBufferForClientSocket : public TPostMessageUserData,
                                      public virtual IReceiveBufferForClientSocket {
 public:
  RTL_CLASS_NAME(TReceiveBufferForClientSocket, TPostMessageUserData)
  // A capacity below 1000 raises.
  explicit TReceiveBufferForClientSocket(int32_t capacity);

  using IReceiveBufferForClientSocket::isHttpReplyFullReceived;
  int32_t getByteCount() override { return byteCount_; }
  char* getBuffer() override { return buffer_.data(); }
  char* getPointerAt(int32_t index) override;
  void getAsString(std::string& text) override;
  void getAsBytes(std::vector<uint8_t>& bytes) override;
  int32_t getBytesFromSocket(TWSocket* socket) override;
  int32_t getBytesFromSocket(TBlockingSocket* connection, int32_t count) override;
  int32_t addBuffer(const TDynamicCharArray& chars) override;
  int32_t addBuffer(const std::vector<uint8_t>& bytes) override;
  int32_t addBuffer(const void* data, int32_t length) override;
  int32_t extract(void* destination, int32_t maximum) override;
  void shiftLeft(int32_t count) override;
  int32_t findFirst(const std::string& text, int32_t start) override;
  int32_t findLast(const std::string& text) override;
  bool isHttpReplyFullReceived(bool shiftOut, std::string& reply, bool peerClosed) override;
  bool isRtspReplyFullReceived(bool shiftOut, std::string& reply) override;
  void clear() override { byteCount_ = 0; }
  void assignString(const std::string& text) override;
  void assign(const std::string& text, int32_t count) override;
  int32_t getDurationMS(const TAudioFormatSimple& format) override;
  int64_t getMaxContentLength() override { return maxContentLength_; }
  void setMaxContentLength(int64_t value) override { maxContentLength_ = value; }

  int32_t capacity() const { return int32_t(buffer_.size()); }

 protected:
  ~TReceiveBufferForClientSocket() override;

 private:
  enum class TReplyProtocol { http, rtsp };
  bool doIsReplyFullReceived(TRegExprHolder* statusPattern, TReplyProtocol protocol, bool shiftOut,
                             bool peerClosed, std::string& reply);

  std::vector<char> buffer_;
  int32_t byteCount_ = 0;
  int64_t maxContentLength_ = DEFAULT_MAX_CONTENT_LENGTH;
};

IPtr<IReceiveBufferForClientSocket> newReceiveBufferForClientSocket(int32_t capacity);
