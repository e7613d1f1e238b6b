/*
 * Chooses between a browser page and the console from the command line, then brings the chosen
 * face up. A caller checks ok from chooseFace before handing its kind to startFace, which gives
 * the running face to the caller to own, or null for the console.
 */
#include "webui/face_switch.h"

#include <cstdlib>
#include <string_view>

#include "plat/program_search.h"
#include "plat/shell.h"

namespace webui {

const char* const kFaceSwitchHelp =
    "  --ui=web         draw the forms in a browser page (the default): the page's address is\n"
    "                   printed and opened with the desktop's browser when there is one\n"
    "  --ui=console     no page: message boxes and prompts on the console\n";

const char* const kPageLinePrefix = "Page: ";

namespace {

constexpr std::string_view kSwitch = "--ui";

// A variable that is set but empty counts as not set.
bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

FaceChoice chooseFace(int argc, const char* const* argv) {
  FaceChoice choice;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kSwitch.size()) != kSwitch) continue;
    const std::string_view rest = arg.substr(kSwitch.size());
    // A bare "--ui" leaves rest empty and goes on to the refusal below, while "--uix" is passed
    // over.
    if (!rest.empty() && rest[0] != '=') continue;  // another switch that starts alike
    if (rest == "=web") {
      choice.kind = FaceKind::Web;
    } else if (rest == "=console") {
      choice.kind = FaceKind::Console;
    } else {
      // The first bad value ends the scan, even when a valid switch follows it.
      choice.ok = false;
      choice.error = "--ui takes web or console, not \"" + std::string(arg) + "\"";
      return choice;
    }
  }
  return choice;
}

bool browserAvailable() {
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return false;
  return !plat::findProgramOnPath("xdg-open").empty();
}

std::unique_ptr<WebFace> startFace(FaceKind kind, std::FILE* out) {
  if (kind == FaceKind::Console) return nullptr;
  auto face = std::make_unique<WebFace>();
  face->start();
  const std::string url = face->url();
  std::fprintf(out, "%s%s\n", kPageLinePrefix, url.c_str());
  // Without the flush a buffered stream could hold the address back while the browser is already
  // being opened.
  std::fflush(out);
  if (browserAvailable()) ShellExecute(0, "open", url, "", "", SW_SHOWNORMAL);
  return face;
}

}  // namespace webui
