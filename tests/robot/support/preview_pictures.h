#pragma once
// The pictures and the frame buffer of the preview tests: a JPEG picture's bytes as a camera
// sends them (SOI, a comment with a tag, the frame header of a w x h picture, bytes of every
// value but 0xFF, EOI; never decoded beyond its header), and the camera stream's side of the
// frame buffer under the virtual camera's name.
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/vocabulary.h"
#include "transport/shared_memory_with_mutex.h"

namespace robottest {

inline std::string previewPicture(int w, int h, const std::string& tag) {
  std::string s = "\xFF\xD8";
  const size_t comment = 2 + 2 + tag.size() + 1;
  s += "\xFF\xFE";
  s += char(comment >> 8);
  s += char(comment & 0xFF);
  s += "n=" + tag + "\x80";
  s += std::string("\xFF\xC0\x00\x0B\x08", 5);
  for (int v : {h >> 8, h & 0xFF, w >> 8, w & 0xFF, 1, 1, 0x11, 0}) s += char(v);
  for (int i = 0; i < 300; ++i) s += char(i % 0xFF);
  s += "\xFF\xD9";
  return s;
}

inline IPtr<ISharedMemoryWithMutex> makePreviewFrameBuffer() {
  return IPtr<ISharedMemoryWithMutex>(new TSharedMemoryWithMutex(100000, SHARED_FRAME_BUFFER_NAME));
}

inline void writePreviewPicture(const IPtr<ISharedMemoryWithMutex>& writer,
                                const std::string& picture) {
  ASSERT_TRUE(writer->lock(5000));
  writer->saveBuffer_jpeg(picture.data(), int64_t(picture.size()), false, 0, 0);
  writer->unlock();
}

}  // namespace robottest
