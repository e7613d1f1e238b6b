#pragma once
// What the speech tests share: the speech server stand-in of the build folder (vserver1.so and
// its copy without set_S), an engine folder of the test's own with an empty engine
// configuration, and spoken phrases made by espeak-ng and brought to 8 kHz mono 16-bit by sox,
// as the local microphone delivers them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/temp_root.h"

namespace mediatest {

inline std::string builtFile(const std::string& file) {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/" + file;
}

inline std::string speechLibrary() { return builtFile("vserver1.so"); }
inline std::string speechLibraryWithoutSetS() { return builtFile("vserver1-no-set-s.so"); }

// A fresh engine folder with an empty "config-sphinx.txt" (the engine's defaults).
inline std::string makeEngineFolder() {
  const std::string folder = hubtest::testTempPath("sphinx");
  std::filesystem::create_directories(folder);
  std::FILE* f = std::fopen((folder + "/config-sphinx.txt").c_str(), "w");
  if (f) {
    std::fputs("# the decoder's defaults\n", f);
    std::fclose(f);
  }
  return folder;
}

// The phrase spoken by the voice at 140 words a minute, as an 8 kHz WAV file (its path); ""
// when espeak-ng or sox failed.
inline std::string spokenTake(const std::string& phrase, const std::string& voice) {
  std::string base = phrase + "-" + voice;
  for (char& c : base)
    if (c == ' ' || c == '+') c = '_';
  const std::string wide = hubtest::testTempPath(base + ".wav");
  const std::string narrow = hubtest::testTempPath(base + "-8k.wav");
  const std::string speak = "espeak-ng -v " + voice + " -s 140 -w '" + wide + "' '" + phrase + "'";
  const std::string convert =
      "sox '" + wide + "' -r 8000 -c 1 -b 16 -e signed-integer '" + narrow + "'";
  if (std::system(speak.c_str()) != 0 || std::system(convert.c_str()) != 0) return "";
  return narrow;
}

}  // namespace mediatest
