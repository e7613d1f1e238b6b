#pragma once
// The stream headers (strh) of an AVI file, read from its header list: each stream's type,
// handler, scale, rate and length, and where its handler field lies, so that a handler can be
// set in place after the file is written. Only the first RIFF list's header list is read; the
// chunks are walked within their parents' bounds, so a damaged file gives false, never a read
// past its end.
//
// Threads: free functions; any thread, one file at a time. Never changes any byte but the one
// handler field it is asked to write.
#include <cstdint>
#include <string>
#include <vector>

#include "media/fourcc.h"

struct TAviStreamHeader {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  uint32_t dwScale = 0;
  uint32_t dwRate = 0;
  uint32_t dwLength = 0;
  uint32_t dwSampleSize = 0;
  int64_t handlerOffset = 0;  // the handler field's offset in the file
};

// The stream headers in stream order; false when the file cannot be read or is no AVI file
// with a header list.
bool readAviStreamHeaders(const std::string& fileName, std::vector<TAviStreamHeader>& headers);

// Writes `handler` into the handler field of a header that readAviStreamHeaders gave for the
// same file; false when the file cannot be written.
bool writeAviStreamHandler(const std::string& fileName, const TAviStreamHeader& header,
                           FOURCC handler);
