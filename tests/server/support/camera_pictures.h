#pragma once
// The camera pictures of the server's checks: JPEG-shaped bytes (bytes of 0x80 and above
// between an SOI and an EOI) for the robot stand-in's picture folder, the picture as the
// stand-in numbers it, and the picture the shared-memory frame buffer holds now. Test thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace servertest {

// size bytes: SOI, the fill with every step-th byte of 0x80 and above, EOI.
std::string jpegShapedPicture(size_t size, char fill, size_t step);
// The picture as the stand-in sends it: a COM segment "frame=<n>" after the SOI.
std::string numberedPicture(const std::string& jpeg, int n);
// The number of a numbered picture (-1 when it has none).
int pictureNumber(const std::string& picture);
// The frame buffer's picture and its write count (the lock held meanwhile).
std::string sharedFramePicture(int64_t& writeCount);

// One round of a test's wait for a newer picture in the frame buffer, on the tests' standing
// clock: true once the write count passed `after` (the count in `now`). The camera's writer and
// the preview's reader take the frame buffer's lock, a cross-process one, whose wait on the
// tests' clock looks in real time for a moment and then sleeps a step of virtual time; a thread
// that lost that look to a holder kept busy longer (a loaded machine) sleeps until the clock
// moves, which it does not while the test only pumps. After half a second of real time without
// a newer picture a round moves the clock 20 ms (far from the camera's 5 s read time-out).
// Test (driving) thread only.
class NewerPictureWait {
 public:
  bool operator()(int64_t after, int64_t& now);

 private:
  int64_t lastSeen_ = -1;
  int64_t sinceMs_ = 0;
};

}  // namespace servertest
