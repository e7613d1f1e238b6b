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

// Whether the frame buffer's write count passed `after` (the count in `now`): one look of a
// test's wait for a newer picture.
bool newerPicture(int64_t after, int64_t& now);

}  // namespace servertest
