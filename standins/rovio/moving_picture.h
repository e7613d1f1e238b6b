#pragma once
// The camera's moving test picture: a grey picture of the resolution's size with a white bar
// that moves one step to the right with every picture and the picture's number in large
// digits, made as a baseline greyscale JPEG from flat 8x8 blocks (every block one level, so
// only the DC coefficients are coded). Any thread; pure computation.
#include <cstdint>
#include <string>

namespace rvstandin {

// The width and height of a resolution code (0 176x144, 1 320x240, 2 352x240, 3 640x480;
// others 320x240).
void pictureSize(int resolution, int& width, int& height);
// The JPEG of picture n (from 1) at the resolution code.
std::string movingPicture(uint64_t n, int resolution);

}  // namespace rvstandin
