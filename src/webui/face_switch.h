#pragma once
// The face a program runs with, as its command line chooses it: `--ui=web` (the default) draws
// its forms in a browser page, `--ui=console` keeps the console dialog service and draws nothing.
// With the web face the program prints the page's address (the one line that shows its token)
// and opens it with the desktop's browser when there is one (xdg-open on the PATH and a display
// set), else only prints it.
//
// Threads: chooseFace on any thread; startFace on the GUI thread (the main thread), after the
// application object is made, as the face itself asks. It never writes the address anywhere
// but the one stream it is given.
#include <cstdio>
#include <memory>
#include <string>

#include "webui/web_face.h"

namespace webui {

enum class FaceKind { Web, Console };

struct FaceChoice {
  bool ok = true;
  FaceKind kind = FaceKind::Web;
  std::string error;  // why the switch was refused (ok false)
};

// The lines a program's --help gives for the switch.
extern const char* const kFaceSwitchHelp;
// The start of the line that tells the page's address.
extern const char* const kPageLinePrefix;

// Reads the switch among the program's arguments (argv[1] on; the last one counts). An argument
// "--ui" with another value, or none, is refused.
FaceChoice chooseFace(int argc, const char* const* argv);

// True when a browser can be opened for the person: xdg-open is an executable file in a folder
// of PATH and DISPLAY or WAYLAND_DISPLAY is set.
bool browserAvailable();

// For the web face: makes and starts it, writes kPageLinePrefix and its url() as one line to out
// and opens the address through the desktop shell when a browser is available. For the console:
// nothing (nullptr). Raises what WebFace::start raises.
std::unique_ptr<WebFace> startFace(FaceKind kind, std::FILE* out);

}  // namespace webui
