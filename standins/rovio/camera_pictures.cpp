/*
 * Chooses the n-th camera picture from loaded files, the moving picture or the embedded one, and
 * stamps it with its number.
 */
#include "camera_pictures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "moving_picture.h"

namespace rvstandin {

std::string numberedPicture(const std::string& jpeg, uint64_t n) {
  const std::string text = "frame=" + std::to_string(n);
  // The segment length counts its own two bytes: "frame=7" has 7 characters, so the field holds 9.
  std::string segment = "\xFF\xFE";
  segment += char((text.size() + 2) >> 8);
  segment += char((text.size() + 2) & 0xFF);
  segment += text;
  if (jpeg.size() >= 2 && jpeg[0] == '\xFF' && jpeg[1] == '\xD8')
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
  return "\xFF\xD8" + segment + jpeg;
}

bool CameraPictures::load(const std::string& folder, std::string& error) {
  files_.clear();
  if (folder.empty()) return true;
  std::error_code ec;
  std::vector<std::string> names;
  // With ec, a folder that can't be opened gives an empty list instead of an exception, and ends
  // in the error below.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".jpg") names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in) files_.push_back(bytes.str());
  }
  if (files_.empty()) error = "no .jpg file in " + folder;
  return !files_.empty();
}

std::string CameraPictures::picture(uint64_t n, int resolution) const {
  if (files_.empty())
    return numberedPicture(moving_ ? movingPicture(n, resolution) : embeddedPicture(resolution), n);
  // n starts at 1: with three files, picture 4 is the first file again.
  return numberedPicture(files_[(n - 1) % files_.size()], n);
}

}  // namespace rvstandin
