#pragma once
// The address under which the FFmpeg libraries open a file of the system: its OS path behind
// the "file:" protocol, so that no file name (they come from the job file) is ever taken for
// another protocol ("concat:", "http:", ...), and the open options that keep an input to files.
//
// Threads: pure functions; any thread. Never opens anything itself.
#include <string>

struct AVDictionary;

// "file:" + the OS path of the system text (an existing file found without regard to case).
std::string libavFileUrl(const std::string& fileName);
// Adds the option that lets an opened input reach files only.
void restrictToFiles(AVDictionary** options);
