// HTTP and RTSP replies arriving at a receive buffer: the stream cut into reads at points the
// input chooses must give the same replies, the same refusal and the same rest as the whole
// stream in one read; the replies and the rest make up the stream. Each reply also goes
// through the status-line parser.
//
// Input: one byte (low bit: RTSP instead of HTTP; bit 1: the peer closes at the end; bits 2-5:
// k), then k read lengths (one byte each, 0 read as 1, used in turn), then the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "transport/http_reply_parser.h"
#include "transport/receive_buffer.h"

namespace {

struct Outcome {
  std::vector<std::string> replies;
  bool refused = false;
  std::string rest;
};

bool whole(IReceiveBufferForClientSocket& buffer, bool rtsp, bool closed, std::string& reply) {
  return rtsp ? buffer.isRtspReplyFullReceived(true, reply)
              : buffer.isHttpReplyFullReceived(true, reply, closed);
}

Outcome run(std::string_view stream, const std::vector<size_t>& lengths, bool rtsp, bool closes) {
  Outcome out;
  auto buffer = newReceiveBufferForClientSocket(int32_t(std::max<size_t>(1000, stream.size())));
  auto take = [&](bool closed) {
    std::string reply;
    while (whole(*buffer, rtsp, closed, reply)) {
      fuzz::require(!reply.empty(), "a whole reply is not empty");
      out.replies.push_back(reply);
    }
    std::string all;
    buffer->getAsString(all);
    fuzz::require(reply == all, "a reply that is not whole is all the bytes");
  };
  out.refused = fuzz::raises([&] {
    size_t pos = 0, turn = 0;
    while (pos < stream.size()) {
      const size_t n = lengths.empty() ? stream.size() : lengths[turn++ % lengths.size()];
      const std::string_view read = stream.substr(pos, n);
      pos += read.size();
      buffer->addBuffer(read.data(), int32_t(read.size()));
      take(false);
    }
    if (closes) take(true);
  });
  buffer->getAsString(out.rest);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t first = in.byte();
  const bool rtsp = first & 1, closes = first & 2;
  std::vector<size_t> lengths;
  for (int k = (first >> 2) % 16; k > 0 && !in.empty(); --k) {
    const uint8_t b = in.byte();
    lengths.push_back(b ? b : 1);
  }
  const std::string_view stream = in.rest();

  const Outcome at_once = run(stream, {}, rtsp, closes);
  const Outcome in_reads = run(stream, lengths, rtsp, closes);
  fuzz::require(at_once.refused == in_reads.refused, "cutting into reads changes a refusal");
  fuzz::require(at_once.replies == in_reads.replies, "cutting into reads changes the replies");
  if (!at_once.refused) {
    fuzz::require(at_once.rest == in_reads.rest, "cutting into reads changes the rest");
    std::string joined;
    for (const std::string& r : at_once.replies) joined += r;
    fuzz::require(joined + at_once.rest == stream, "the replies and the rest are the stream");
  }

  auto parser = newRegExprParseHTTPReply();
  for (const std::string& reply : at_once.replies) {
    if (!fuzz::raises([&] { parser->parse(reply); }) && parser->isValid())
      fuzz::require(parser->getStatusCode() >= 0, "a status code is digits");
  }
  return 0;
}
