#pragma once
// The errors log ("log/errors[-suffix].log" under the settings folder) and the posting of an
// error text to the main form. Neither raises.
#include <string>

// Optional message box, then one entry appended to the errors log. Its own failures are shown
// by message box; it never raises.
void ShowErrorMessage(const std::string& message, bool showDialog = true,
                      const std::string& logSuffix = "");

// The errors log file that ShowErrorMessage writes for the suffix.
std::string errorsLogFileName(const std::string& logSuffix = "");

// Posts the text (as a TPostMessageUserData named by it) to the main form with
// WM_ERROR_TO_MAIN_FORM. Without a main form window, or when the post fails, the text goes to
// the debug output.
void postErrorToMainForm(const std::string& text);
