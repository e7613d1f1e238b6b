/*
 * Builds and reads the small JPEG-like byte strings that let a test tell one camera frame from the
 * next.
 */
#include "server/support/camera_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "transport/shared_memory_with_mutex.h"

namespace servertest {

std::string jpegShapedPicture(size_t size, char fill, size_t step) {
  // The size must be at least 4, so that the two markers do not overlap, and step must be above 0.
  std::string j(size, fill);
  // The remainder is at most 0x7E, so these bytes stay within 0x80 to 0xFE and cannot form a
  // marker's 0xFF.
  for (size_t i = 2; i < j.size() - 2; i += step) j[i] = char(0x80 + i % 0x7F);
  j[0] = '\xFF';
  j[1] = '\xD8';
  j[j.size() - 2] = '\xFF';
  j[j.size() - 1] = '\xD9';
  return j;
}

std::string numberedPicture(const std::string& jpeg, int n) {
  // For n = 7 the text has 7 characters and the length byte is 9, because a segment's length
  // counts its own two bytes.
  const std::string text = "frame=" + std::to_string(n);
  return jpeg.substr(0, 2) + "\xFF\xFE" + char(0) + char(text.size() + 2) + text + jpeg.substr(2);
}

int pictureNumber(const std::string& picture) {
  if (picture.compare(0, 4, "\xFF\xD8\xFF\xFE") != 0) return -1;
  // Skips two markers and the length (6 bytes), then "frame=" (6 more).
  return std::atoi(picture.c_str() + 6 + 6);
}

std::string sharedFramePicture(int64_t& writeCount) {
  const IPtr<ISharedMemoryWithMutex> frames = getGlobalSharedMemoryWithMutex();
  std::string picture;
  EXPECT_TRUE(frames->lock(5000));
  frames->loadStream(&picture, false);
  writeCount = frames->getWriteCount();
  frames->unlock();
  return picture;
}

bool newerPicture(int64_t after, int64_t& now) {
  sharedFramePicture(now);
  return now > after;
}

}  // namespace servertest
