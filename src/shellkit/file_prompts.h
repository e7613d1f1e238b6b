#pragma once
// The open and save file prompts: a standard file dialog through the dialog service
// (vcl/dialogs.h) with the given owner, default extension, "|"-separated filter, title and
// initial folder, and no option flags. Any thread the dialog service allows.
#include <string>

#include "plat/types.h"

// The dialog's file-name buffer holds 261 characters with its terminator: a longer start name
// is cut, a longer chosen path does not fit and counts as no choice.
inline constexpr size_t kFileDialogNameBuffer = 261;

// True when the user chose a file; fileName is then the chosen path, else unchanged.
bool promptForFileName(bool saveDialog, HWND owner, const std::string& defaultExt,
                       const std::string& filter, std::string& fileName, const std::string& title,
                       const std::string& initialDir);
bool promptForOpenFileName(HWND owner, const std::string& defaultExt, const std::string& filter,
                           std::string& fileName, const std::string& title,
                           const std::string& initialDir);
bool promptForSaveFileName(HWND owner, const std::string& defaultExt, const std::string& filter,
                           std::string& fileName, const std::string& title,
                           const std::string& initialDir);
