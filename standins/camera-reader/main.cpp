// camera-reader <mutex name> [--until=<writeCount>] [--idle-ms=<ms>] [--open-wait-ms=<ms>]
// Stands in for the virtual camera: opens the shared-memory frame buffer of the desktop by its
// name, without publishing a header of its own, and follows the writer's protocol as a reader
// does: wait for the event, take the mutex, read the header and the picture, reset the event,
// let the mutex go. Each picture must be a whole JPEG (SOI at the start, EOI at the end).
//
// Standard output, one line each, flushed at once:
//   opened <name> capacity=<c>
//   picture writeCount=<w> dataLength=<n> adjust=<a> contrast=<c> brightnessBoost=<b> whole=yes|no
//   restarted                       (a new writer has reset the header)
//   read=<pictures read> skipped=<pictures written but never seen> broken=<not whole JPEGs>
// It ends after reading a picture whose writeCount is at least --until, or when no picture came
// for --idle-ms (default 5000). Without the frame buffer it waits up to --open-wait-ms (default
// 0) for a writer to make it.
// Exit codes: 0 done; 1 usage; 2 no frame buffer; 3 a picture was not whole; 4 no picture came
// in time; 5 the mutex or the header failed.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame_buffer_reader.h"

namespace {

struct Options {
  std::string name;
  int64_t until = -1;  // -1: until idle
  DWORD idleMs = 5000;
  DWORD openWaitMs = 0;
};

bool parseNumber(const std::string& arg, const char* prefix, int64_t& out) {
  const size_t n = std::strlen(prefix);
  if (arg.compare(0, n, prefix) != 0) return false;
  char* end = nullptr;
  out = std::strtoll(arg.c_str() + n, &end, 10);
  return end && *end == 0 && out >= 0;
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.name = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int64_t v = 0;
    if (parseNumber(arg, "--until=", v))
      o.until = v;
    else if (parseNumber(arg, "--idle-ms=", v))
      o.idleMs = DWORD(v);
    else if (parseNumber(arg, "--open-wait-ms=", v))
      o.openWaitMs = DWORD(v);
    else
      return false;
  }
  return !o.name.empty();
}

[[gnu::format(printf, 1, 2)]] void line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: camera-reader <mutex name> [--until=<writeCount>] [--idle-ms=<ms>] "
                 "[--open-wait-ms=<ms>]\n");
    return 1;
  }
  camerareader::FrameBufferReader reader(o.name);
  if (!reader.open(o.openWaitMs)) {
    std::fprintf(stderr, "camera-reader: no frame buffer named \"%s\"\n", o.name.c_str());
    return 2;
  }
  TSharedMemoryHeaderRec h = reader.sharedHeader();
  line("opened %s capacity=%lld", o.name.c_str(), (long long)h.capacity);

  int64_t lastWriteCount = 0, read = 0, skipped = 0, broken = 0;
  std::string picture;
  int exitCode = 4;
  for (;;) {
    const camerareader::ReadOutcome outcome = reader.next(o.idleMs, lastWriteCount, h, picture);
    if (outcome == camerareader::ReadOutcome::idle) break;
    if (outcome == camerareader::ReadOutcome::lockFailed ||
        outcome == camerareader::ReadOutcome::outOfRange) {
      exitCode = 5;
      break;
    }
    if (h.writeCount < lastWriteCount) {
      line("restarted");
      lastWriteCount = 0;
    }
    if (outcome != camerareader::ReadOutcome::picture) continue;
    skipped += h.writeCount - lastWriteCount - 1;
    lastWriteCount = h.writeCount;
    ++read;
    const bool whole = camerareader::wholeJpeg(picture);
    if (!whole) ++broken;
    line(
        "picture writeCount=%lld dataLength=%lld adjust=%d contrast=%d brightnessBoost=%d whole=%s",
        (long long)h.writeCount, (long long)h.dataLength, int(h.adjust), int(h.contrast),
        int(h.brightnessBoost), whole ? "yes" : "no");
    if (o.until >= 0 && h.writeCount >= o.until) {
      exitCode = 0;
      break;
    }
  }
  if (o.until < 0 && exitCode == 4) exitCode = 0;  // reading until idle is the plan then
  if (exitCode == 0 && broken > 0) exitCode = 3;
  line("read=%lld skipped=%lld broken=%lld", (long long)read, (long long)skipped,
       (long long)broken);
  return exitCode;
}
