/*
 * Makes the input for the movie tests and reads the results back through outside programs. Each
 * reader builds a shell command for runCommand; the collected output goes to jsonOf, or, for
 * pictures, ffmpeg writes a PPM that readPpm loads. syntheticFrame and frameHeader must be given
 * the same width and height to describe the same pixels. A command that fails comes back as a
 * value, so callers have to check the result.
 */
#include "moviemaker/support/movie_files.h"

#include <sndfile.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "common/temp_root.h"

namespace movietest {

namespace {

// The chunks of a RIFF file, walked on their own sizes: every stream list's header, format and
// name, and the legacy index's entries by chunk id with the entries flagged as key frames.
const char kRiffWalk[] = R"PY(
import json, struct, sys

def walk(data, begin, end, out, stream):
    at = begin
    while at + 8 <= end:
        cid = data[at:at + 4].decode('latin-1')
        size = struct.unpack_from('<I', data, at + 4)[0]
        body = at + 8
        if cid in ('RIFF', 'LIST'):
            kind = data[body:body + 4].decode('latin-1')
            if cid == 'RIFF':
                out['riff'].append(kind)
            if kind == 'strl':
                stream = {}
                out['streams'].append(stream)
            walk(data, body + 4, min(body + size, end), out, stream)
        elif cid == 'strh':
            f = struct.unpack_from('<4s4sIHHIIIIIIII', data, body)
            stream['strh'] = {'type': f[0].decode('latin-1'), 'handler': f[1].decode('latin-1'),
                              'scale': f[6], 'rate': f[7], 'length': f[9], 'samplesize': f[12]}
        elif cid == 'strf' and stream.get('strh', {}).get('type') == 'vids':
            f = struct.unpack_from('<IiiHHII', data, body)
            stream['strf'] = {'size': f[0], 'width': f[1], 'height': f[2], 'bitcount': f[4],
                              'compression': f[5], 'chunksize': size}
        elif cid == 'strf' and stream.get('strh', {}).get('type') == 'auds':
            f = struct.unpack_from('<HHIIHH', data, body)
            strf = {'tag': f[0], 'channels': f[1], 'rate': f[2], 'avgbytes': f[3],
                    'blockalign': f[4], 'bits': f[5], 'chunksize': size}
            if size >= 20:
                strf['cbsize'], strf['samplesperblock'] = struct.unpack_from('<HH', data, body + 16)
            stream['strf'] = strf
        elif cid == 'strn':
            stream['strn'] = data[body:body + size].split(b'\0')[0].decode('latin-1')
        elif cid == 'idx1':
            for n in range(size // 16):
                ck, flags = struct.unpack_from('<4sI', data, body + 16 * n)
                entry = out['idx1'].setdefault(ck.decode('latin-1'), {'count': 0, 'keys': []})
                if flags & 0x10:
                    entry['keys'].append(entry['count'])
                entry['count'] += 1
        at = body + size + (size & 1)

data = open(sys.argv[1], 'rb').read()
out = {'riff': [], 'streams': [], 'idx1': {}}
walk(data, 0, len(data), out, {})
print(json.dumps(out))
)PY";

// A failed command gives an object holding just "failed". riffWalk passes that on, while
// probeStreams and mediaInfoTracks index a member it lacks and return null. Text that is not JSON
// gives a discarded value instead of a parse exception.
nlohmann::json jsonOf(const CommandResult& r) {
  if (r.status != 0) return nlohmann::json{{"failed", r.output}};
  return nlohmann::json::parse(r.output, nullptr, false);
}

}  // namespace

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  // Standard error shares the pipe, so a warning lands in the same text that jsonOf parses.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // pclose waits for the shell to end. A shell ended by a signal has no exit code and reports -1,
  // the same as a pipe that did not open.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string quoted(const std::string& text) {
  std::string q = "'";
  // A single quote cannot stand inside single quotes, so it closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

nlohmann::json riffWalk(const std::string& fileName) {
  const std::string script = hubtest::testTempPath("riff_walk.py");
  // The temporary stream ends with this statement, which flushes and closes the script before
  // python3 reads it.
  std::ofstream(script) << kRiffWalk;
  return jsonOf(runCommand("python3 " + quoted(script) + " " + quoted(fileName)));
}

nlohmann::json probeStreams(const std::string& fileName) {
  return jsonOf(runCommand(
      "ffprobe -v error -count_frames -show_entries "
      "stream=index,codec_type,codec_name,codec_tag_string,sample_rate,channels,r_frame_rate,"
      "nb_read_frames,width,height -of json " + quoted(fileName)))["streams"];
}

nlohmann::json mediaInfoTracks(const std::string& fileName) {
  return jsonOf(runCommand("mediainfo --Output=JSON " + quoted(fileName)))["media"]["track"];
}

std::vector<uint8_t> syntheticFrame(int width, int height, int number) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    // Bottom-up: buffer row 0 is the picture's bottom row.
    const bool upperHalf = row >= height / 2;
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(size_t(row) * width + x) * 4];
      // The left edge moves 4 pixels per number and wraps at the width, but the bar is cut at the
      // right edge: at width 320, number 79 covers columns 316 to 319 and number 80 starts again
      // at 0.
      const bool bar = x >= (number * 4) % width && x < (number * 4) % width + 8;
      p[0] = upperHalf || bar ? 0 : 255;    // blue
      p[1] = bar ? 255 : 0;                 // green
      p[2] = upperHalf && !bar ? 255 : 0;   // red
      p[3] = 0x80;                          // ignored
    }
  }
  return pixels;
}

BITMAPINFOHEADER frameHeader(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  // A positive height marks the rows as bottom-up, the order syntheticFrame fills them in.
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biSizeImage = uint32_t(width) * height * 4;
  return h;
}

bool firstPicture(const std::string& movie, Picture& picture) {
  const std::string ppm = hubtest::testTempPath("first.ppm");
  const CommandResult r =
      runCommand("ffmpeg -y -v error -i " + quoted(movie) + " -frames:v 1 " + quoted(ppm));
  // Output counts as failure even with status 0, since ffmpeg can report a decoding error and
  // still exit normally.
  if (r.status != 0 || !r.output.empty()) return false;
  return readPpm(ppm, picture);
}

bool readPpm(const std::string& fileName, Picture& picture) {
  std::ifstream in(fileName, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> picture.width >> picture.height >> maxValue;
  // Takes the one whitespace byte after the maximum value. Skipping more could eat pixel bytes
  // that look like whitespace.
  in.get();
  if (magic != "P6" || maxValue != 255) return false;
  picture.rgb.resize(size_t(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
  // Fewer than width x height x 3 bytes sets the fail bit and gives false; picture has already
  // been changed by then.
  return bool(in);
}

// 440 Hz at 8000 samples a second, about 18 samples a period. The leading 8000 is the peak level,
// the divisor is the rate.
std::vector<int16_t> tone(int samples) {
  std::vector<int16_t> s(samples);
  for (int i = 0; i < samples; ++i)
    s[i] = int16_t(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0)));
  return s;
}

WAVEFORMATEX pcmFormat() {
  // One channel of 16 bits makes 2 bytes a block, and 8000 blocks a second make 16000 bytes.
  return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
}

bool writeGsmWav(const std::string& fileName, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_GSM610;
  SNDFILE* file = sf_open(fileName.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t written = sf_write_short(file, samples.data(), sf_count_t(samples.size()));
  // sf_close stands first so that the file is closed after a short write too.
  return sf_close(file) == 0 && written == sf_count_t(samples.size());
}

}  // namespace movietest
