/*
 * Hands a file and its parameters to the shell's "open" verb and turns a failure into a message
 * box. A caught exception and a low ShellExecute result end in one code, which
 * shellExecuteErrorText translates for the user.
 */
#include "foundation/system/shell_open.h"

#include "plat/shell.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

std::string shellExecuteErrorText(intptr_t code) {
  switch (code) {
    case 0: return "The operating system is out of memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .exe file is invalid (non-Win32\xae .exe or error in .exe image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The file name association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not be completed because other DDE transactions were being "
             "processed.";
    case 31:
      return "There is no application associated with the given file name extension. This error "
             "will also be "
             "returned if you attempt to print a file that is not printable.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return "No error.";
  }
}

void shellOpenWithParameters(const std::string& file, const std::string& parameters) {
  intptr_t result = 0;
  try {
    TCustomForm* main = Application->MainForm();
    // The main form is the parent for windows the shell puts up; without a main form, handle 0 is
    // passed.
    result =
        ShellExecute(main ? main->Handle() : HWND(0), "open", file, parameters, "", SW_SHOWNORMAL);
  } catch (const std::exception&) {
    // Joins the failure path below, where code 0 shows the out of memory or resources text.
    result = 0;
  }
  // The result is a status code, not a usable handle: 2, for example, shows "The specified file
  // was not found."
  if (result < 32) {
    try {
      MessageBox(HWND(0), shellExecuteErrorText(result), "Error", MB_OK);
    } catch (const std::exception&) {
    }
  }
}

void shellOpenDocument(const std::string& document) { shellOpenWithParameters(document, ""); }
