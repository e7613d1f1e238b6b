#pragma once
// The dialog service: every message box, prompt, file dialog and the exception dialog of the
// system goes through the installed vcl::DialogService. Each call becomes a DialogRequest record
// that the service answers. Programs get ConsoleDialogService until a renderer exists; tests
// install a vcl::DialogScript (vcl/dialog_script.h).
//
// Any thread may show a dialog: the call is modal for the calling thread and returns when the
// service has answered. Services must be thread-safe.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "plat/types.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// ---- Modal results ----
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

// ---- Message box flags ----
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;

inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;

inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
inline constexpr UINT MB_DEFMASK = 0xF00;

inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_MODEMASK = 0x3000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// ---- Message box results ----
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- Message dialog types and buttons ----
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In display order.
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};

// A set of buttons: TMsgDlgButtons{mbYes, mbNo}, mbYes | mbNo, mbYesNo + mbCancel.
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) bits_ |= bit(b);
  }
  constexpr TMsgDlgButtons(TMsgDlgBtn b) : bits_(bit(b)) {}

  constexpr bool contains(TMsgDlgBtn b) const { return (bits_ & bit(b)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr unsigned bits() const { return bits_; }

  friend constexpr TMsgDlgButtons operator|(TMsgDlgButtons a, TMsgDlgButtons b) {
    return fromBits(a.bits_ | b.bits_);
  }
  friend constexpr TMsgDlgButtons operator+(TMsgDlgButtons a, TMsgDlgButtons b) { return a | b; }
  friend constexpr TMsgDlgButtons operator-(TMsgDlgButtons a, TMsgDlgButtons b) {
    return fromBits(a.bits_ & ~b.bits_);
  }
  friend constexpr bool operator==(TMsgDlgButtons a, TMsgDlgButtons b) {
    return a.bits_ == b.bits_;
  }

 private:
  static constexpr unsigned bit(TMsgDlgBtn b) { return 1u << unsigned(b); }
  static constexpr TMsgDlgButtons fromBits(unsigned bits) {
    TMsgDlgButtons s;
    s.bits_ = bits;
    return s;
  }
  unsigned bits_ = 0;
};

constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) {
  return TMsgDlgButtons{a} | TMsgDlgButtons{b};
}

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The modal result of a button; mbHelp has none (mrNone).
TModalResult ModalResultOfButton(TMsgDlgBtn b);

// ---- File dialog options (bits of TOpenOptions) ----
using TOpenOptions = unsigned;
inline constexpr TOpenOptions ofReadOnly = 1u << 0;
inline constexpr TOpenOptions ofOverwritePrompt = 1u << 1;
inline constexpr TOpenOptions ofHideReadOnly = 1u << 2;
inline constexpr TOpenOptions ofNoChangeDir = 1u << 3;
inline constexpr TOpenOptions ofShowHelp = 1u << 4;
inline constexpr TOpenOptions ofNoValidate = 1u << 5;
inline constexpr TOpenOptions ofAllowMultiSelect = 1u << 6;
inline constexpr TOpenOptions ofExtensionDifferent = 1u << 7;
inline constexpr TOpenOptions ofPathMustExist = 1u << 8;
inline constexpr TOpenOptions ofFileMustExist = 1u << 9;
inline constexpr TOpenOptions ofCreatePrompt = 1u << 10;
inline constexpr TOpenOptions ofShareAware = 1u << 11;
inline constexpr TOpenOptions ofNoReadOnlyReturn = 1u << 12;
inline constexpr TOpenOptions ofNoTestFileCreate = 1u << 13;
inline constexpr TOpenOptions ofEnableSizing = 1u << 14;
inline constexpr TOpenOptions ofDontAddToRecent = 1u << 15;
inline constexpr TOpenOptions ofForceShowHidden = 1u << 16;

namespace vcl {

enum class DialogKind {
  MessageBox,    // MessageBox, applicationMessageBox
  MessageDlg,    // MessageDlg
  ShowMessage,   // ShowMessage
  Prompt,        // InputQuery, InputBox
  OpenFile,      // open file dialog
  SaveFile,      // save file dialog
  SelectFolder,  // folder picker
  Exception,     // the standard exception dialog
};
// "message box", "message dialog", "show message", "prompt", "open file", "save file",
// "select folder", "exception".
const char* dialogKindName(DialogKind kind);

enum class DialogIcon { None, Error, Question, Warning, Information };
const char* dialogIconName(
    DialogIcon icon);  // "none", "error", "question", "warning", "information"

// What an open or save dialog is asked for. filter: "Text files|*.txt|All|*.*";
// filterIndex counts the filter's pairs from 1.
struct FileDialogRequest {
  HWND owner = 0;
  std::string title;
  std::string filter;
  int filterIndex = 1;
  std::string initialDir;
  std::string defaultExt;
  std::string fileName;
  TOpenOptions options = 0;
};

struct FileDialogResult {
  bool ok = false;
  std::string fileName;            // the chosen file (the first of several); unchanged on cancel
  std::vector<std::string> files;  // every chosen file (several with ofAllowMultiSelect)
  int filterIndex = 1;
};

// One dialog as it was asked for.
struct DialogRequest {
  DialogKind kind = DialogKind::MessageBox;
  std::string caption;
  std::string text;  // the message, or the prompt's label
  DialogIcon icon = DialogIcon::None;
  UINT flags = 0;                  // message box flags (message boxes, the exception dialog)
  TMsgDlgType dlgType = mtCustom;  // MessageDlg
  TMsgDlgButtons dlgButtons;       // MessageDlg
  std::vector<int> buttons;        // results of the offered buttons, in display order
  int defaultButton = mrNone;      // result of the default button
  int helpContext = 0;
  HWND owner = 0;
  DWORD threadId = 0;      // the thread that asked
  std::string value;       // prompt: its text; file dialog: the file name; folder: the start folder
  FileDialogRequest file;  // open and save dialogs
  std::string exceptionClass;  // exception dialog: ClassName() of the exception
};

// A service's answer. result: an ID for message boxes, a modal result otherwise (mrOk or
// mrCancel for prompts, file and folder dialogs). value: the prompt's text, the chosen file or
// folder on mrOk. files: every chosen file of a multi-select open dialog.
struct DialogAnswer {
  int result = mrNone;
  std::string value;
  std::vector<std::string> files;
};

// The answer given when nobody answers: the default button of message boxes and message
// dialogs; Cancel for prompts, file and folder dialogs.
DialogAnswer defaultAnswer(const DialogRequest& request);
// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "All", "No to All", "Yes to All",
// "Close"; "None" for 0 and the number for others.
std::string dialogResultName(int result);
// The request in full, over several lines, for logs and failure reports.
std::string describeDialog(const DialogRequest& request);

// The dialogs' caption source: the application's title. Unset, it is the program file's name
// without its extension. The application object sets it.
std::string applicationTitle();
void setApplicationTitle(std::string title);

// The service. Each entry point builds the DialogRequest and hands it to execute(), which a
// service implements; any thread may call, concurrently.
class DialogService {
 public:
  virtual ~DialogService() = default;

  virtual DialogAnswer execute(const DialogRequest& request) = 0;

  // Win32 message box: returns IDOK, IDCANCEL, ...
  int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);
  // Caption "Warning", "Error", "Information", "Confirm", or the application title for
  // mtCustom. The default button is the first of the set (mbHelp aside); a set without buttons
  // answers mrCancel.
  TModalResult messageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpCtx);
  TModalResult messageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpCtx, TMsgDlgBtn defaultButton);
  // The text with an OK button, caption the application title.
  void showMessage(const std::string& text);
  // True on OK, and value becomes the entered text; on Cancel value is unchanged.
  bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value);
  // The entered text, or defaultValue on Cancel.
  std::string inputBox(const std::string& caption, const std::string& prompt,
                       const std::string& defaultValue);
  // Caption: the title, or "Open" / "Save As" when it is empty.
  FileDialogResult openFile(const FileDialogRequest& request);
  FileDialogResult saveFile(const FileDialogRequest& request);
  // True when a folder was chosen; it is then in folder (unchanged otherwise).
  bool selectFolder(const std::string& caption, const std::string& root, std::string& folder,
                    HWND owner = 0);
  // The standard exception dialog: the message, caption the application title (or "Error"
  // when that is empty), error icon, OK.
  void showException(const Exception& e);
};

// Writes each dialog (caption, text, buttons) to stderr and the debug output and answers
// defaultAnswer() at once: the default button for message boxes, Cancel (false) for prompts,
// file and folder dialogs. It never blocks and pumps no messages.
class ConsoleDialogService : public DialogService {
 public:
  DialogAnswer execute(const DialogRequest& request) override;
};

// The current service (a ConsoleDialogService until one is set). Any thread.
std::shared_ptr<DialogService> dialogs();
// Installs a service; nullptr restores a console service. Returns the previous one.
std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> service);

// Application.MessageBox: a message box without an owner window.
int applicationMessageBox(const std::string& text, const std::string& caption, UINT flags = MB_OK);
// The application's exception dialog.
void showExceptionDialog(const Exception& e);

}  // namespace vcl

// ---- The class library's and Win32's names, through vcl::dialogs() ----
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);
// A null text is empty; a null caption is "Error", as Win32 has it.
int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);
TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpCtx);
TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpCtx, TMsgDlgBtn defaultButton);
void ShowMessage(const std::string& msg);
void ShowMessageFmt(std::string_view fmt, std::initializer_list<TVarRec> args);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue);
// An open (or save) dialog; on OK fileName becomes the choice and the result is true.
bool PromptForFileName(std::string& fileName, const std::string& filter = "",
                       const std::string& defaultExt = "", const std::string& title = "",
                       const std::string& initialDir = "", bool saveDialog = false);
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);
