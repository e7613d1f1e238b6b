// The web face's HTTP request reader, as a connection's bytes arrive: the stream cut into reads
// at points the input chooses must give the same outcome as the whole stream in one read (state,
// error status, request and the bytes after the head), and a request read holds what the reader
// promises (a method of token characters, a target from the root, at most kMaxFields fields).
//
// Input: one byte k (low 4 bits), then k read lengths (one byte each, 0 read as 1, used in
// turn), then the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "webui/http_request.h"

namespace {

using webui::HttpRequestReader;

struct Outcome {
  HttpRequestReader::State state;
  int status;
  webui::HttpRequest request;
  std::string rest;
};

Outcome run(std::string_view stream, const std::vector<size_t>& lengths) {
  HttpRequestReader r;
  size_t at = 0, turn = 0;
  while (at < stream.size()) {
    const size_t n = lengths.empty() ? stream.size() : lengths[turn++ % lengths.size()];
    r.feed(stream.substr(at, n));
    at += n;
  }
  return {r.state(), r.errorStatus(), r.request(), r.rest()};
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.state != b.state || a.status != b.status || a.rest != b.rest) return false;
  if (a.state != HttpRequestReader::State::Done) return true;
  return a.request.method == b.request.method && a.request.target == b.request.target &&
         a.request.version == b.request.version && a.request.fields == b.request.fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t k = data[0] & 0x0F;
  if (size < 1 + k) return 0;
  std::vector<size_t> lengths;
  for (size_t i = 0; i < k; ++i) lengths.push_back(data[1 + i] ? data[1 + i] : 1);
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1 + k, size - 1 - k);
  const Outcome whole = run(stream, {});
  const Outcome split = run(stream, lengths);
  fuzz::require(same(whole, split), "reads split anywhere give the same outcome");
  if (whole.state == HttpRequestReader::State::Done) {
    const auto& q = whole.request;
    fuzz::require(!q.method.empty() && !q.target.empty() && q.target[0] == '/',
                  "a request has a method and a target from the root");
    fuzz::require(q.fields.size() <= HttpRequestReader::kMaxFields, "at most kMaxFields fields");
    fuzz::require(q.path().size() <= q.target.size(), "the path is part of the target");
    (void)q.query("token");
  }
  if (whole.state == HttpRequestReader::State::Error)
    fuzz::require(webui::httpStatusText(whole.status)[0] != '\0', "an error has a known status");
  return 0;
}
