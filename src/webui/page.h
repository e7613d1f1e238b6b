#pragma once
// The page the web face serves: one HTML document with its style sheet and script, built into
// the library. It opens the WebSocket of the model's messages (README.md beside this file),
// draws every form as a window of plain HTML controls (each element carries data-name and
// data-id of its control, so keyboard, screen readers and browser tests find it) and sends the
// person's input back. Any thread; the text is constant.
#include <string_view>

namespace webui {

std::string_view pageHtml();

}  // namespace webui
