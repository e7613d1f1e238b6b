#pragma once
// AVI files built chunk by chunk for the media tests: chunks and lists, a stream list with its
// header (type, handler, scale, rate, length) and a format block, a file of such streams, and
// files of the test's own temporary folder.
//
// Threads: the test's thread. Never writes outside the test's temporary folder.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "common/temp_root.h"
#include "media/little_endian.h"

namespace mediatest {

inline std::string chunk(const std::string& id, const std::string& data) {
  std::string c = id;
  appendLe32(c, uint32_t(data.size()));
  c += data;
  if (data.size() & 1) c.push_back('\0');
  return c;
}

inline std::string list(const std::string& kind, const std::string& type, const std::string& body) {
  return chunk(kind, type + body);
}

inline std::string streamList(const char* type, const char* handler, uint32_t scale, uint32_t rate,
                              uint32_t length) {
  std::string strh = std::string(type, 4) + std::string(handler, 4);
  for (uint32_t field : {0u, 0u, 0u, scale, rate, 0u, length, 0u, 0u, 0u}) appendLe32(strh, field);
  strh += std::string(8, '\0');  // the frame rectangle
  return list("LIST", "strl", chunk("strh", strh) + chunk("strf", std::string(40, '\0')));
}

inline std::string aviFile(const std::string& streams) {
  const std::string hdrl = list("LIST", "hdrl", chunk("avih", std::string(56, '\0')) + streams);
  return list("RIFF", "AVI ", hdrl + list("LIST", "movi", ""));
}

// The bytes as the test's temporary file of that name; its path.
inline std::string put(const std::string& name, const std::string& bytes) {
  const std::string path = hubtest::testTempPath(name);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

inline std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace mediatest
