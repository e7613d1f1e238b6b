// The message accumulator fed a stream in pieces whose lengths the input chooses, used the way
// its callers use it: after a message, take it and move the remainder to the front. What it
// gives must agree with the stream cut at its delimiters (left to right, "?" any byte):
//  - the first form gives the stream's messages from its start, in order, until an empty one
//    (a delimiter at the start of the data ends no message);
//  - the newest form gives non-empty messages of the stream in order; without empty messages
//    in the stream the given and the skipped ones add up to all complete ones, and the last
//    given is the stream's last complete message;
//  - what stays is the stream's unfinished tail, or a delimiter and the tail.
//
// Input: one byte (bit 0: strip the delimiter; bit 1: the newest form; bits 2-5: k), one byte
// for the delimiter length (1 to 64), the delimiter, k piece lengths (one byte each, 0 read as
// 1, used in turn), one byte for the maximum length (256 times it, at least 64), the stream.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "transport/message_accumulator.h"

namespace {

bool matchesAt(std::string_view stream, size_t p, const std::string& delimiter) {
  if (p + delimiter.size() > stream.size()) return false;
  for (size_t i = 0; i < delimiter.size(); ++i)
    if (delimiter[i] != '?' && delimiter[i] != stream[p + i]) return false;
  return true;
}

// The stream's complete messages and its unfinished tail.
void cut(std::string_view stream, const std::string& delimiter, std::vector<std::string>& messages,
         std::string& tail) {
  size_t start = 0;
  for (size_t p = 0; p + delimiter.size() <= stream.size();) {
    if (matchesAt(stream, p, delimiter)) {
      messages.emplace_back(stream.substr(start, p - start));
      p += delimiter.size();
      start = p;
    } else {
      ++p;
    }
  }
  tail = stream.substr(start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  const bool strip = flags & 1, newest = flags & 2;
  const std::string delimiter(in.take(1 + in.byte() % 64));
  if (delimiter.empty()) return 0;
  std::vector<size_t> lengths;
  for (int k = (flags >> 2) % 16; k > 0 && !in.empty(); --k) {
    const uint8_t b = in.byte();
    lengths.push_back(b ? b : 1);
  }
  const int32_t maxLength = std::max(64, 256 * int32_t(in.byte()));
  const std::string_view stream = in.rest();

  std::vector<std::string> messages;
  std::string tail;
  cut(stream, delimiter, messages, tail);

  TMessageAccumulator acc(delimiter, maxLength);
  std::vector<std::string> given;
  int32_t skipped = 0;
  const bool overflowed = fuzz::raises([&] {
    size_t pos = 0, turn = 0;
    while (pos < stream.size()) {
      const size_t n = lengths.empty() ? stream.size() : lengths[turn++ % lengths.size()];
      const std::string_view piece = stream.substr(pos, n);
      pos += piece.size();
      int32_t s = 0;
      bool found;
      if (newest) {
        found = acc.isLastMessage(piece.data(), int32_t(piece.size()), strip, s);
      } else {
        auto buffer =
            newReceiveBufferForClientSocket(int32_t(std::max<size_t>(1000, piece.size())));
        buffer->addBuffer(piece.data(), int32_t(piece.size()));
        found = acc.isMessage(buffer.get(), strip);
      }
      fuzz::require(s >= 0, "skipped is not negative");
      fuzz::require(acc.getDataLength() < maxLength, "the data stays below the maximum");
      if (!found) continue;
      std::string message(acc.getBuffer(), size_t(acc.getDataLength()));
      if (!strip) {
        fuzz::require(message.size() >= delimiter.size() &&
                          matchesAt(message, message.size() - delimiter.size(), delimiter),
                      "an unstripped message ends with its delimiter");
        message.resize(message.size() - delimiter.size());
      }
      given.push_back(message);
      skipped += s;
      acc.moveRemainderToFront();
    }
  });

  if (!newest) {
    fuzz::require(given.size() <= messages.size(), "no more messages than the stream has");
    for (size_t i = 0; i < given.size(); ++i) {
      fuzz::require(given[i] == messages[i], "the first form gives the stream's messages in order");
      fuzz::require(!given[i].empty(), "the first form gives no empty message");
    }
  } else {
    size_t at = 0;
    for (const std::string& g : given) {
      while (at < messages.size() && messages[at] != g) ++at;
      fuzz::require(at < messages.size(), "the newest form gives the stream's messages in order");
      ++at;
    }
    const bool anyEmpty = std::any_of(messages.begin() + (messages.empty() ? 0 : 1), messages.end(),
                                      [](const std::string& m) { return m.empty(); });
    if (!overflowed && !anyEmpty) {
      const size_t complete = messages.size() - (!messages.empty() && messages[0].empty() ? 1 : 0);
      fuzz::require(given.size() + size_t(skipped) == complete,
                    "the given and the skipped are all complete messages");
      if (!given.empty())
        fuzz::require(given.back() == messages.back(), "the last given is the last");
    }
  }
  if (!overflowed && (newest || std::none_of(messages.begin(), messages.end(),
                                             [](const std::string& m) { return m.empty(); }))) {
    const std::string rest(acc.getBuffer(), size_t(acc.getDataLength()));
    if (newest || given.size() == messages.size()) {
      const bool plain = rest == tail;
      const bool led = rest.size() == tail.size() + delimiter.size() &&
                       matchesAt(rest, 0, delimiter) && rest.substr(delimiter.size()) == tail;
      fuzz::require(plain || led, "what stays is the unfinished tail");
    }
  }
  return 0;
}
