#pragma once
// A camera at 30 pictures a second on the real clock, reaching a page that takes a picture at
// most ten times a second: a thread of the scenario's own posts each picture to the GUI thread as
// a camera's reader does, and between them small messages that ask how long the loop takes to
// come to what is posted. The web face's picture-rate test checks what the design promises of it
// exactly (every picture sent or counted as skipped, the newest last, everything answered in
// order); the web face's benchmark reports the loop's latency, which depends on the machine.
// Called on the GUI thread only (it pumps that thread's queue); one run per object.
#include <memory>
#include <string>
#include <vector>

#include "plat/clock.h"

namespace webuitest {

struct CameraScenarioResult {
  bool pageConnected = false;        // the page got its snapshot with the image in it
  bool allAnswered = false;          // every posted message was handled within 30 s
  int posted = 0, answered = 0;      // messages posted by the camera's thread, handled
  bool outOfOrder = false;           // a picture was handled before one posted earlier
  int lastPicture = -1;              // the last picture handled
  bool newestReachedThePage = false; // the page's last picture is the newest one
  std::vector<int> sentWidths;       // the width of each picture the page got, in order
  long long skipped = 0;             // the pictures the face counted as skipped
  std::vector<plat::Ticks> latencies;  // post to handling of every message, in ms
};

constexpr int kCameraScenarioPictures = 90;  // three seconds of camera
constexpr int kCameraScenarioWidth = 320;    // picture n is this many pixels and n wider

// Runs the whole scenario on a web face, form and page of its own.
CameraScenarioResult runCameraScenario();

// The width of a decoded JPEG (its header says it exactly); 0 when it is none.
int jpegWidth(const std::string& jpeg);

}  // namespace webuitest
