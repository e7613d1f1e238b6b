#pragma once
// The pipe message frame, the same on every carrier:
//   start tag (40) | length field (20: L in decimal, left-aligned, blank-filled) |
//   "pipeMetaField_MessageHeader(" n ")" header text (n, enciphered) "|" | body | end tag (41)
// so L = 101 + h + b. All texts are byte strings; every length counts bytes.
//
// The functions take a cipher object or none (nullptr). Nothing here takes a lock: an
// accumulator belongs to one connection and is called by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vigenere_cipher.h"
#include "rtl/exception.h"
#include "transport/pipe_message_header.h"

inline constexpr std::string_view PIPE_MESSAGE_START_TAG =
    "<{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>";
inline constexpr std::string_view PIPE_MESSAGE_END_TAG =
    "</{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>";
inline constexpr int32_t PIPE_MESSAGE_LENGTH_FIELD_WIDTH = 20;
// The shortest text whose length field can be read.
inline constexpr int32_t PIPE_MESSAGE_MIN_PEEK_LENGTH = PIPE_MESSAGE_LENGTH_FIELD_WIDTH + 40;
// The longest frame an accumulator assembles.
inline constexpr int32_t PIPE_MESSAGE_MAX_LENGTH = 100000;
inline constexpr std::string_view PIPE_MESSAGE_HEADER_MARKER = "pipeMetaField_MessageHeader(";
// Tags and length field: L - (h + b).
inline constexpr int32_t PIPE_MESSAGE_FRAME_OVERHEAD = 101;

class EPipeMessageMaxLengthExceeded : public Exception {
 public:
  using Exception::Exception;
  RTL_EXCEPTION_BODY(EPipeMessageMaxLengthExceeded, Exception)
};

class EPipeMessageBadFormat : public Exception {
 public:
  using Exception::Exception;
  RTL_EXCEPTION_BODY(EPipeMessageBadFormat, Exception)
};

// One received frame: the parsed header and the body exactly as received (still enciphered).
struct TPipeMessageRecord {
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
};

// Frames in arrival order.
using TDynamicPipeMessageRecordArray = std::vector<TPipeMessageRecord>;

// Builds a complete frame. Sets the header's pipeMessageBodyIsCiphered to cipherBody (in the
// caller's object) before writing it; enciphers the header text when a cipher is given and the
// body when cipherBody is true (which then needs a cipher). Raises on a missing header, a
// missing message ID, or a data-link request or result without a request type.
std::string encodePipeMessage(TJvVigenereCipher* cipher,
                              const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body,
                              bool cipherBody);

// marker + n + ")" + header text (enciphered when a cipher is given) + "|".
std::string buildPipeMessageHeaderBlock(TJvVigenereCipher* cipher,
                                        const IPtr<IPipeMessageHeaderHelper>& header);

// False while the text holds fewer than 60 bytes (nothing decided). Otherwise true, with either
// the declared length or isError and errorText (bad start tag or unreadable length field).
bool peekPipeMessageLength(std::string_view text, int32_t& expectedLength, bool& isError,
                           std::string& errorText);

// Positions 61 to L-41 of the text (1-based): L - 101 bytes from offset 60, fewer when the text
// ends earlier, none when L - 101 <= 0.
std::string extractPipeMessageContent(std::string_view text, int32_t declaredLength);

// Parses the header block at the start of the content (the header text is cut by its length,
// never by searching) and cuts the body after the "|". False when the content is no header
// block; a header text that is not name/variant text raises its parser's error.
bool splitPipeMessageContent(TJvVigenereCipher* cipher, std::string_view content,
                             IPtr<IPipeMessageHeaderHelper>& header, std::string& body);

// Deciphers with the cipher's key; with no cipher the text is returned unchanged.
std::string decipherPipeText(TJvVigenereCipher* cipher, std::string_view text);

// Decodes one complete frame held in one text, by its declared length (the end tag is not
// tested). False, with no header and an empty body, for a text shorter than 60 bytes; a bad
// start tag or length field, or content that does not split, raises EPipeMessageBadFormat.
bool decodePipeMessage_headerfields(TJvVigenereCipher* cipher, std::string_view text,
                                    IPtr<IPipeMessageHeaderHelper>& header, std::string& body);

// The receive side of one connection: turns a chunked stream into whole frames.
//
// accumulateData appends the chunk and appends to `records` (emptied first) every frame it
// completes, in order. When a frame is bad, or one frame grows beyond PIPE_MESSAGE_MAX_LENGTH,
// it resets the accumulator (the rest of the buffer is dropped) and raises; `records` then
// still holds the good frames cut before the bad one. Callers deliver `records` first and then
// handle the error:
//
//   TDynamicPipeMessageRecordArray records;
//   try { acc.accumulateData(name, n, data, records); } catch (...) { deliver(records); throw; }
//   deliver(records);
//
// The limit applies to the one frame being assembled: a chunk may hold any number of complete
// frames. Fed a byte at a time the cost stays linear in the bytes received.
class TAccumulatePipeMessage {
 public:
  // Holds a cipher made by newPipeMessageCipher.
  TAccumulatePipeMessage();
  // Holds the given cipher (it must not be null).
  explicit TAccumulatePipeMessage(std::unique_ptr<TJvVigenereCipher> cipher);
  ~TAccumulatePipeMessage();
  TAccumulatePipeMessage(const TAccumulatePipeMessage&) = delete;
  TAccumulatePipeMessage& operator=(const TAccumulatePipeMessage&) = delete;

  void resetAccumulator();

  // Appends the first dataLength bytes of data (all of it when it is shorter; nothing when
  // dataLength <= 0). callerName begins every error message, in parentheses.
  void accumulateData(std::string_view callerName, int32_t dataLength, std::string_view data,
                      TDynamicPipeMessageRecordArray& records);

  // Bytes received and not yet cut into frames.
  size_t bufferedLength() const { return buffer_.size() - offset_; }
  bool lengthKnown() const { return lengthKnown_; }
  int32_t expectedLength() const { return expectedLength_; }

 private:
  void cutFrames(std::string_view callerName, TDynamicPipeMessageRecordArray& records);

  // The frames before offset_ are already cut; the buffer is compacted once per call.
  std::string buffer_;
  size_t offset_ = 0;
  bool lengthKnown_ = false;
  int32_t expectedLength_ = -1;
  std::unique_ptr<TJvVigenereCipher> cipher_;
};
