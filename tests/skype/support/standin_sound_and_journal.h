#pragma once
// Helpers of the tests that read what the client stand-in journalled and heard: the journal's
// percent-encoded texts back to bytes, the data a program wrote into one application stream,
// the level of one frequency in 16-bit sound and what a virtual partner heard. Any thread.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "common/skype_standin_process.h"

namespace skypetest {

// The stand-in journals texts with "%", CR, LF and NUL percent-encoded.
inline std::string unescapeJournal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The data of the program's writes into that stream ("<partner>:<n>"), in order, one entry per
// write.
inline std::vector<std::string> writesIntoStream(hubtest::SkypeStandinProcess& standin,
                                                 const std::string& application,
                                                 const std::string& stream) {
  const std::string marker = " ALTER APPLICATION " + application + " WRITE " + stream + " ";
  std::vector<std::string> pieces;
  for (const std::string& line : standin.journal()) {
    if (line.find(" in ") == std::string::npos) continue;
    const size_t at = line.find(marker);
    if (at == std::string::npos) continue;
    pieces.push_back(unescapeJournal(line.substr(at + marker.size())));
  }
  return pieces;
}

// The level of 16-bit little-endian samples at one frequency (Goertzel), as an amplitude.
inline double amplitudeAt(const std::vector<uint8_t>& pcm, double hz, double rate) {
  const size_t n = pcm.size() / 2;
  const double w = 2 * std::numbers::pi * hz / rate;
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    const double v = int16_t(uint16_t(pcm[2 * i] | (pcm[2 * i + 1] << 8)));
    re += v * std::cos(w * double(i));
    im += v * std::sin(w * double(i));
  }
  return 2 * std::hypot(re, im) / double(n);
}

inline std::string withoutZeroBytes(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c) out.push_back(c);
  return out;
}

// What a virtual partner heard of a call so far (the stand-in writes it to
// "<log>.call-<n>.pcm"), without its zero bytes.
inline std::string heardByPartner(const std::string& pcmFile) {
  std::ifstream in(pcmFile, std::ios::binary);
  return withoutZeroBytes(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

}  // namespace skypetest
