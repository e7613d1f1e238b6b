#pragma once
// Sending alert texts to an alerts window: each alert travels as a posted object named with
// its text (message WM_NEW_ALERTS, wParam 3), and the alerts window shows it.
// Any thread; it only posts, never waits for the window.
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/text/text_splitting.h"
#include "plat/types.h"

class TWinControl;

// Posts the trimmed text as one alert; an empty one raises.
void showNewAlerts(TWinControl* alertsWindow, const std::string& alert);
// Posts the texts joined with CR LF as one alert; an empty array raises.
void showNewAlerts(TWinControl* alertsWindow, const TDynamicStringArray& alerts);
