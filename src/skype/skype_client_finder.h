#pragma once
// Finding the Skype client on this desktop: its main window (by title prefix and class) and its
// program file (from the registry's "callto" handler). Any thread may call these; they only read
// the desktop, the registry and the file system, and never raise for what they do not find.
#include <string>

#include "plat/types.h"

// The first top-level window whose title starts with "Skype" (without regard to case) and whose
// class is exactly "tSkMainForm.UnicodeClass"; 0 when none.
HWND findSkypeWindowByUnicodeClass();
// The same with the class "tSkMainForm".
HWND findSkypeWindowByClass();
// The first of the two searches that finds a window; 0 when neither does.
HWND findSkypeMainWindow();

// The Skype program file named by the default value of "\callto\shell\open\command" under
// HKEY_CLASSES_ROOT, then "\Software\Classes\callto\shell\open\command" under HKEY_CURRENT_USER,
// then under HKEY_LOCAL_MACHINE: the first value whose folder part (before "Skype.exe", without
// leading quotes) with "Skype.exe" names an existing file. Empty when none does.
void findSkypeExecutablePath(std::string& path);
