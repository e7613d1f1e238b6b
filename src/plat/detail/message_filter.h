#pragma once
// MessageFilter: which messages a pump takes, as GetMessage and PeekMessage name them (a window
// and a range of message numbers). A plain value; internal to plat.
#include "plat/types.h"

namespace plat::detail {

struct MessageFilter {
  // 0: any window; kThreadMessagesOnly: messages posted to the thread, not to a window.
  HWND window = 0;
  // 0, 0: every message number.
  UINT first = 0;
  UINT last = 0;

  static inline const HWND kThreadMessagesOnly = HWND(-1);

  bool admitsWindow(HWND h) const {
    if (window == 0) return true;
    if (window == kThreadMessagesOnly) return h == 0;
    return h == window;
  }
  bool admitsNumber(UINT msg) const {
    return (first == 0 && last == 0) || (msg >= first && msg <= last);
  }
  // WM_QUIT passes every range.
  bool admits(HWND h, UINT msg) const {
    return admitsWindow(h) && (msg == WM_QUIT || admitsNumber(msg));
  }
  bool admitsEveryWindow() const { return window == 0; }
};

}  // namespace plat::detail
