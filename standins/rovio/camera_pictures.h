#pragma once
// The camera's pictures: the embedded JPEG of each resolution code, the ".jpg" files of a
// folder in name order, repeated, or the moving test picture (moving_picture.h); each picture
// sent is numbered by a COM segment "frame=<n>" put right after its SOI marker. Main thread
// only; the folder is read once, at start.
#include <cstdint>
#include <string>
#include <vector>

namespace rvstandin {

// The embedded picture of a resolution code (0 176x144, 1 320x240, 2 352x240, 3 640x480).
std::string embeddedPicture(int resolution);
// The JPEG with "frame=<n>" as a COM segment after its SOI (a text that is no JPEG is sent as
// it is, with the segment in front).
std::string numberedPicture(const std::string& jpeg, uint64_t n);

class CameraPictures {
 public:
  // folder "": the embedded pictures. False when the folder holds no ".jpg" file.
  bool load(const std::string& folder, std::string& error);
  // The moving test picture in place of the embedded ones (a folder's files still win).
  void setMoving(bool moving) { moving_ = moving; }
  // The n-th picture (from 1) at the resolution code, numbered.
  std::string picture(uint64_t n, int resolution) const;

 private:
  std::vector<std::string> files_;
  bool moving_ = false;
};

}  // namespace rvstandin
