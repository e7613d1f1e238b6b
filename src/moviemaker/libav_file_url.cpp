/*
 * Confines FFmpeg inputs to local files, by a "file:" prefix on the path and a one-protocol
 * whitelist.
 */
#include "moviemaker/libav_file_url.h"

extern "C" {
#include <libavutil/dict.h>
}

#include "plat/paths.h"

std::string libavFileUrl(const std::string& fileName) {
  return "file:" + plat::resolveExisting(fileName);
}

void restrictToFiles(AVDictionary** options) {
  av_dict_set(options, "protocol_whitelist", "file", 0);
}
