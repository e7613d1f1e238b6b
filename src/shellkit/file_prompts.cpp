/*
 * Both prompts end in one function, which fills a dialog request, runs it through the dialog
 * service and returns the chosen path through fileName.
 */
#include "shellkit/file_prompts.h"

#include "vcl/dialogs.h"

bool promptForFileName(bool saveDialog, HWND owner, const std::string& defaultExt,
                       const std::string& filter, std::string& fileName, const std::string& title,
                       const std::string& initialDir) {
  vcl::FileDialogRequest r;
  r.owner = owner;
  r.defaultExt = defaultExt;
  r.filter = filter;
  // The limit of 261 counts the terminator, so at most 260 characters of the start name go in.
  r.fileName = fileName.substr(0, kFileDialogNameBuffer - 1);
  r.title = title;
  r.initialDir = initialDir;
  r.options = 0;
  const vcl::FileDialogResult a =
      saveDialog ? vcl::dialogs()->saveFile(r) : vcl::dialogs()->openFile(r);
  // A path of 261 characters or more ends like a cancelled dialog. The caller's fileName then
  // keeps its full old value, even if the start name was cut.
  if (!a.ok || a.fileName.size() >= kFileDialogNameBuffer) return false;
  fileName = a.fileName;
  return true;
}

bool promptForOpenFileName(HWND owner, const std::string& defaultExt, const std::string& filter,
                           std::string& fileName, const std::string& title,
                           const std::string& initialDir) {
  return promptForFileName(false, owner, defaultExt, filter, fileName, title, initialDir);
}

bool promptForSaveFileName(HWND owner, const std::string& defaultExt, const std::string& filter,
                           std::string& fileName, const std::string& title,
                           const std::string& initialDir) {
  return promptForFileName(true, owner, defaultExt, filter, fileName, title, initialDir);
}
