/*
 * Builds pipe frames and takes them apart again. Sending runs through encodePipeMessage, which
 * wraps a header block and a body between the tags and fills in the length last. Receiving peeks
 * at the declared length, views the content between length field and end tag, and splits that into
 * a parsed header and a raw body. decodePipeMessage_headerfields does this for one text, while
 * TAccumulatePipeMessage does it for a stream and keeps its buffer, offset and known length
 * between calls.
 */
#include "transport/pipes.h"

#include <utility>

#include "rtl/sysutils.h"
#include "transport/pipe_vocabulary.h"

namespace {

constexpr size_t kStartTagLength = PIPE_MESSAGE_START_TAG.size();
constexpr size_t kEndTagLength = PIPE_MESSAGE_END_TAG.size();
constexpr size_t kContentOffset = kStartTagLength + PIPE_MESSAGE_LENGTH_FIELD_WIDTH;

// The literal 40, 41, 60 and 101 in the comments and in the header's constants rest on these sums:
// 40 + 20 = 60 bytes precede the content, and 60 + 41 = 101 surround it. Changing a tag or the
// field width stops the build here.
static_assert(kStartTagLength == 40 && kEndTagLength == 41 && kContentOffset == 60);
static_assert(PIPE_MESSAGE_FRAME_OVERHEAD == int32_t(kContentOffset + kEndTagLength));

// Positions 61 to L-41 as a view into the text. A length that is not above the frame's overhead
// has no content; it is compared before anything is subtracted from it.
std::string_view contentView(std::string_view text, int32_t declaredLength) {
  // The size test also protects substr, which throws when its start lies past the end. With L =
  // 150 the view is 49 bytes from offset 60; with L = 101 it is empty. The view borrows the
  // caller's text and must not outlive it.
  if (declaredLength <= PIPE_MESSAGE_FRAME_OVERHEAD || text.size() <= kContentOffset) return {};
  return text.substr(kContentOffset, size_t(declaredLength) - size_t(PIPE_MESSAGE_FRAME_OVERHEAD));
}

// A length of the frame (its length field) or of the header block: decimal digits only (no sign,
// no hexadecimal prefix), fitting 32 bits.
bool readDecimalLength(std::string_view digits, int32_t& n) {
  // Ten digits are enough for INT32_MAX (2147483647) and keep the 64-bit sum from overflowing.
  // Leading zeros count too, so an eleven-digit "00000000150" is refused. On failure n is left as
  // it was.
  if (digits.empty() || digits.size() > 10) return false;
  int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > INT32_MAX) return false;
  n = int32_t(v);
  return true;
}

}  // namespace

std::string decipherPipeText(TJvVigenereCipher* cipher, std::string_view text) {
  return cipher ? cipher->DecodeString(text) : std::string(text);
}

std::string buildPipeMessageHeaderBlock(TJvVigenereCipher* cipher,
                                        const IPtr<IPipeMessageHeaderHelper>& header) {
  if (!header)
    throw Exception("(buildPipeMessageHeaderBlock) Header fields can not be unassigned.");
  std::string text;
  header->getAsNvp2String(text);
  // Enciphering comes before the size is taken, since n must count the bytes that are really sent;
  // the receiver cuts the header text by n before deciphering it.
  if (cipher) text = cipher->EncodeString(text);
  std::string block;
  // The 12 covers up to ten digits plus ")" and "|".
  block.reserve(PIPE_MESSAGE_HEADER_MARKER.size() + 12 + text.size());
  block += PIPE_MESSAGE_HEADER_MARKER;
  block += std::to_string(text.size());
  block += ')';
  block += text;
  block += '|';
  return block;
}

std::string encodePipeMessage(TJvVigenereCipher* cipher,
                              const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body,
                              bool cipherBody) {
  if (!header) throw Exception("(encodePipeMessage) Header fields can not be unassigned.");
  if (!header->hasPipeMessageID()) throw Exception("(encodePipeMessage) Message ID is missing.");
  const std::string messageID = header->getPipeMessageID();
  if (messageID == PIPE_MESSAGE_ID_DATA_LINK_REQUEST && !header->hasPipeRequestType())
    throw Exception("(encodePipeMessage) Data link request does not have a request type.");
  if (messageID == PIPE_MESSAGE_ID_DATA_LINK_RESULT && !header->hasPipeRequestType())
    throw Exception("(encodePipeMessage) Data link result does not have a request type.");
  // Refused before the header is touched, so nothing changes.
  if (cipherBody && !cipher)
    throw Exception(
        "(encodePipeMessage) Ciphering of the message body was requested but the cipher is "
        "unassigned.");

  // Must precede building the block, because the flag travels inside the header text.
  header->setPipeMessageBodyIsCiphered(cipherBody);
  const std::string block = buildPipeMessageHeaderBlock(cipher, header);

  std::string frame;
  frame.reserve(size_t(PIPE_MESSAGE_FRAME_OVERHEAD) + block.size() + body.size());
  frame += PIPE_MESSAGE_START_TAG;
  // The total is unknown until the frame is complete, so blanks hold its place.
  frame.append(size_t(PIPE_MESSAGE_LENGTH_FIELD_WIDTH), ' ');
  frame += block;
  frame += cipherBody ? cipher->EncodeString(body) : body;
  frame += PIPE_MESSAGE_END_TAG;

  const std::string digits = std::to_string(frame.size());
  if (digits.size() > size_t(PIPE_MESSAGE_LENGTH_FIELD_WIDTH))
    throw Exception("(encodePipeMessage) Message length is too long for message length field.");
  // Overwrites as many blanks as there are digits, so the size just measured stays true: a 49-byte
  // block plus body gives 150, written as "150" followed by 17 blanks.
  frame.replace(kStartTagLength, digits.size(), digits);
  return frame;
}

bool peekPipeMessageLength(std::string_view text, int32_t& expectedLength, bool& isError,
                           std::string& errorText) {
  expectedLength = -1;
  isError = false;
  errorText.clear();
  if (text.size() < size_t(PIPE_MESSAGE_MIN_PEEK_LENGTH)) return false;
  if (text.substr(0, kStartTagLength) != PIPE_MESSAGE_START_TAG) {
    isError = true;
    errorText = "(peekPipeMessageLength) The message does not begin with the proper Start Tag.";
    return true;
  }
  int32_t value = 0;
  // Trim removes the blank fill; a blank between digits still makes the field invalid. A small
  // value such as 5 passes here, and callers have to deal with it.
  if (!readDecimalLength(Trim(text.substr(kStartTagLength, PIPE_MESSAGE_LENGTH_FIELD_WIDTH)),
                         value)) {
    isError = true;
    errorText = "(peekPipeMessageLength) The message's Message Length field is invalid";
    return true;
  }
  expectedLength = value;
  return true;
}

std::string extractPipeMessageContent(std::string_view text, int32_t declaredLength) {
  return std::string(contentView(text, declaredLength));
}

bool splitPipeMessageContent(TJvVigenereCipher* cipher, std::string_view content,
                             IPtr<IPipeMessageHeaderHelper>& header, std::string& body) {
  header = nullptr;
  body.clear();
  const size_t markerLength = PIPE_MESSAGE_HEADER_MARKER.size();
  // A block needs more than the marker, one digit and ")", so shorter content is turned away
  // early.
  if (content.size() <= markerLength + 2) return false;
  if (content.substr(0, markerLength) != PIPE_MESSAGE_HEADER_MARKER) return false;
  const size_t close = content.find(')', markerLength);
  if (close == std::string_view::npos) return false;
  int32_t n = 0;
  if (!readDecimalLength(content.substr(markerLength, close - markerLength), n) || n <= 0)
    return false;
  // The header text and the "|" after it must both lie inside the content.
  const size_t textStart = close + 1;
  // textStart is at most content.size(), so the subtraction cannot wrap. With 50 bytes of content
  // and textStart 31, n = 18 puts the "|" on the last byte and gives an empty body; n = 19 is
  // refused, as no byte is left for it.
  if (content.size() - textStart <= size_t(n) || content[textStart + size_t(n)] != '|')
    return false;

  const std::string text = decipherPipeText(cipher, content.substr(textStart, size_t(n)));
  if (text.empty()) return false;
  // Parsing goes into a local object, so if the parser raises, the caller's header stays null and
  // the body empty.
  IPtr<IPipeMessageHeaderHelper> parsed(new TPipeMessageHeaderHelper(true, 10, false));
  parsed->setFromNvp2String(text);
  header = std::move(parsed);
  body.assign(content.substr(textStart + size_t(n) + 1));
  return true;
}

bool decodePipeMessage_headerfields(TJvVigenereCipher* cipher, std::string_view text,
                                    IPtr<IPipeMessageHeaderHelper>& header, std::string& body) {
  header = nullptr;
  body.clear();
  if (!cipher) throw Exception("(decodePipeMessage_headerfields) The encoder is unassigned.");
  if (text.empty()) throw Exception("(decodePipeMessage_headerfields) The pipe message is empty.");
  int32_t declaredLength = -1;
  bool isError = false;
  std::string errorText;
  // False means too short to decide, which is not an error here; a true result still needs isError
  // checked before the length is used.
  if (!peekPipeMessageLength(text, declaredLength, isError, errorText)) return false;
  if (isError)
    throw EPipeMessageBadFormat("(decodePipeMessage_headerfields) Invalid format: " + errorText);
  if (!splitPipeMessageContent(cipher, contentView(text, declaredLength), header, body))
    throw EPipeMessageBadFormat(
        "(decodePipeMessage_headerfields) Invalid Pipe message received, unable to split it "
        "properly.");
  return true;
}

// ---------------- TAccumulatePipeMessage ----------------

TAccumulatePipeMessage::TAccumulatePipeMessage() : cipher_(newPipeMessageCipher()) {}

TAccumulatePipeMessage::TAccumulatePipeMessage(std::unique_ptr<TJvVigenereCipher> cipher)
    : cipher_(std::move(cipher)) {
  if (!cipher_) throw Exception("(TAccumulatePipeMessage.Create) The cipher is unassigned.");
}

TAccumulatePipeMessage::~TAccumulatePipeMessage() = default;

// Forgets buffered bytes and the remembered length together, since a length kept without its frame
// would be applied to the wrong bytes. The cipher stays.
void TAccumulatePipeMessage::resetAccumulator() {
  buffer_.clear();
  offset_ = 0;
  lengthKnown_ = false;
  expectedLength_ = -1;
}

void TAccumulatePipeMessage::accumulateData(std::string_view callerName, int32_t dataLength,
                                            std::string_view data,
                                            TDynamicPipeMessageRecordArray& records) {
  records.clear();
  // The sign test matters: a negative count cast to size_t would become huge and take the whole
  // chunk.
  if (dataLength > 0) buffer_.append(data.substr(0, size_t(dataLength)));
  try {
    cutFrames(callerName, records);
  } catch (...) {
    // The records cut so far are left alone for the caller; only the stream state goes.
    resetAccumulator();
    throw;
  }
  // Cut frames leave once per call, so every byte is moved at most once.
  if (offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  } else if (offset_ > 0) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
}

void TAccumulatePipeMessage::cutFrames(std::string_view callerName,
                                       TDynamicPipeMessageRecordArray& records) {
  const auto failure = [&](std::string_view text) {
    std::string message;
    message.reserve(callerName.size() + 3 + text.size());
    message += '(';
    message += callerName;
    message += ") ";
    message += text;
    return message;
  };

  while (offset_ < buffer_.size()) {
    // A view is enough because buffer_ is not changed inside this loop; accumulateData compacts it
    // after the loop has ended.
    const std::string_view pending = std::string_view(buffer_).substr(offset_);
    // The length is read once per frame and remembered across calls, so a frame arriving in small
    // chunks is not parsed again for each one.
    if (!lengthKnown_) {
      int32_t declared = -1;
      bool isError = false;
      std::string errorText;
      // Fewer than 60 bytes: they wait for more.
      if (!peekPipeMessageLength(pending, declared, isError, errorText)) break;
      if (isError) throw EPipeMessageBadFormat(failure(errorText));
      lengthKnown_ = true;
      expectedLength_ = declared;
    }
    // The limit holds for the one frame being assembled: a longer declared length never fits.
    if (expectedLength_ > PIPE_MESSAGE_MAX_LENGTH)
      throw EPipeMessageMaxLengthExceeded(
          failure("Accumulated data has exceeded the maximum allowed."));
    // The end tag is tested once the declared length has arrived, also for a length too
    // small to hold both tags: the bad frame's bytes then go with the error and the frame
    // after it starts clean.
    const size_t frameLength = expectedLength_ < 0 ? 0 : size_t(expectedLength_);
    // With L = 150 and 90 bytes present the loop stops and keeps the length; once 150 are there,
    // bytes 109 to 149 must be the end tag.
    if (pending.size() < frameLength) break;
    // The length test has to come first: for a length below 41 the subtraction in the tag test
    // would wrap around.
    if (expectedLength_ < PIPE_MESSAGE_FRAME_OVERHEAD ||
        pending.substr(frameLength - kEndTagLength, kEndTagLength) != PIPE_MESSAGE_END_TAG)
      throw EPipeMessageBadFormat(failure("Message is missing the correct End Tag."));

    // Taken before expectedLength_ is cleared below; the view stays valid when offset_ moves on.
    const std::string_view content = contentView(pending, expectedLength_);
    offset_ += frameLength;
    lengthKnown_ = false;
    expectedLength_ = -1;

    TPipeMessageRecord record;
    // The record joins the list only after a successful split, so a bad frame never leaves a
    // half-filled entry.
    if (!splitPipeMessageContent(cipher_.get(), content, record.header, record.body))
      throw EPipeMessageBadFormat(
          failure("Invalid Pipe message received, unable to split it properly."));
    records.push_back(std::move(record));
  }
}
