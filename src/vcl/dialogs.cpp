/*
 * Turns calls for message boxes, prompts, file and folder pickers and exception dialogs into
 * DialogRequest records, passes them to the installed service and converts its answers to the
 * callers' return types. The global functions at the end fetch the service through dialogs(),
 * whose entry points fill in a request, call the virtual execute() and read the DialogAnswer. The
 * installed service and the application title are the shared state, both guarded by one
 * non-recursive mutex that is released before execute() runs. Without a replacement, the console
 * service logs each request through describeDialog() and replies with defaultAnswer().
 */
#include "vcl/dialogs.h"

#include <iterator>
#include <mutex>
#include <optional>

#include "plat/debug_output.h"
#include "plat/known_folders.h"
#include "plat/messages.h"
#include "plat/paths.h"

// Maps a button to the result it closes the dialog with. mrNone marks a button that closes
// nothing: messageDlgRequest() relies on that to keep Help out of the answerable buttons and from
// becoming the default.
TModalResult ModalResultOfButton(TMsgDlgBtn b) {
  switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
  }
  return mrNone;
}

namespace vcl {
namespace {

// Guards currentService() and titleSlot(). Being a function-local static, it is constructed on
// first use, so dialogs shown during another file's static initialization still find it ready. It
// is not recursive: code holding it must not call applicationTitle() or dialogs().
std::mutex& stateMutex() {
  static std::mutex m;
  return m;
}

// Returns a reference to the shared slot itself, so hold stateMutex() for as long as the reference
// is used. The slot starts with a console service and setDialogService() never stores null, which
// lets callers use dialogs() without a check.
std::shared_ptr<DialogService>& currentService() {
  static std::shared_ptr<DialogService> service = std::make_shared<ConsoleDialogService>();
  return service;
}

// nullopt means no title was set, which differs from a title set to the empty string: only the
// former falls back to the program's file name. Access it under stateMutex().
std::optional<std::string>& titleSlot() {
  static std::optional<std::string> title;
  return title;
}

// Looks at the icon bits alone, so button and default bits don't disturb it: flags 0x34 (MB_YESNO
// with MB_ICONWARNING) mask to 0x30 and give Warning.
DialogIcon iconOfFlags(UINT flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return DialogIcon::Error;
    case MB_ICONQUESTION: return DialogIcon::Question;
    case MB_ICONWARNING: return DialogIcon::Warning;
    case MB_ICONINFORMATION: return DialogIcon::Information;
    default: return DialogIcon::None;
  }
}

// The order matters, because messageBoxRequest() indexes this list with the default-button number.
// Each case returns at least one button, so element 0 exists there.
std::vector<int> buttonsOfFlags(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};  // MB_OK and unknown types
  }
}

DialogRequest baseRequest(DialogKind kind) {
  DialogRequest r;
  r.kind = kind;
  r.threadId = GetCurrentThreadId();
  return r;
}

DialogRequest messageBoxRequest(HWND owner, const std::string& text, const std::string& caption,
                                UINT flags) {
  DialogRequest r = baseRequest(DialogKind::MessageBox);
  r.owner = owner;
  r.text = text;
  r.caption = caption;
  r.flags = flags;
  r.icon = iconOfFlags(flags);
  r.buttons = buttonsOfFlags(flags);
  // The default-button bits shifted down are a zero-based index: MB_YESNO | MB_DEFBUTTON2 is
  // 0x104, giving 1 and so IDNO. An index past the end falls back to the first button, so
  // MB_DEFBUTTON3 on the same box gives 2 and picks IDYES.
  size_t def = (flags & MB_DEFMASK) >> 8;
  r.defaultButton = r.buttons[def < r.buttons.size() ? def : 0];
  return r;
}

// Null means the type has no caption of its own, and messageDlgRequest() then uses the application
// title.
const char* dlgTypeCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  return nullptr;
}

DialogIcon dlgTypeIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return DialogIcon::Warning;
    case mtError: return DialogIcon::Error;
    case mtInformation: return DialogIcon::Information;
    case mtConfirmation: return DialogIcon::Question;
    case mtCustom: break;
  }
  return DialogIcon::None;
}

const char* dlgTypeName(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "mtWarning";
    case mtError: return "mtError";
    case mtInformation: return "mtInformation";
    case mtConfirmation: return "mtConfirmation";
    case mtCustom: return "mtCustom";
  }
  return "?";
}

// May call applicationTitle(), which locks stateMutex(), so it must run without that lock held.
// The full button set is kept in dlgButtons, because r.buttons leaves out Help and
// describeDialog() still reports it.
DialogRequest messageDlgRequest(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                int helpCtx, std::optional<TMsgDlgBtn> defaultButton) {
  DialogRequest r = baseRequest(DialogKind::MessageDlg);
  const char* caption = dlgTypeCaption(type);
  r.caption = caption ? std::string(caption) : applicationTitle();
  r.text = text;
  r.icon = dlgTypeIcon(type);
  r.dlgType = type;
  r.dlgButtons = buttons;
  r.helpContext = helpCtx;
  // Walking the enum from mbYes to mbClose makes its declaration order the display order, however
  // the set was written: mbYesAllNoAllCancel yields Yes, No, Cancel, No to All, Yes to All. A new
  // enumerator must lie within these bounds to be offered.
  for (int b = mbYes; b <= mbClose; ++b) {
    TModalResult mr = ModalResultOfButton(TMsgDlgBtn(b));
    if (buttons.contains(TMsgDlgBtn(b)) && mr != mrNone) r.buttons.push_back(mr);
  }
  // A requested default counts only if it is in the set and has a result. Asking for mbCancel on
  // mbYesNo falls through to the first button, mrYes; a set with no answerable button gets
  // mrCancel.
  if (defaultButton && buttons.contains(*defaultButton) &&
      ModalResultOfButton(*defaultButton) != mrNone)
    r.defaultButton = ModalResultOfButton(*defaultButton);
  else
    r.defaultButton = r.buttons.empty() ? mrCancel : r.buttons.front();
  return r;
}

DialogRequest okRequest(DialogKind kind, const std::string& caption, const std::string& text) {
  DialogRequest r = baseRequest(kind);
  r.caption = caption;
  r.text = text;
  r.buttons = {mrOk};
  r.defaultButton = mrOk;
  return r;
}

// The file name goes into both value and file, so a service can treat value as the current content
// for prompts, files and folders alike. The whole FileDialogRequest is kept for the filter, folder
// and options.
DialogRequest fileRequest(DialogKind kind, const FileDialogRequest& file) {
  DialogRequest r = baseRequest(kind);
  r.owner = file.owner;
  r.caption = !file.title.empty() ? file.title : kind == DialogKind::OpenFile ? "Open" : "Save As";
  r.value = file.fileName;
  r.file = file;
  r.buttons = {mrOk, mrCancel};
  r.defaultButton = mrOk;
  return r;
}

// Starts from the request's own name and filter index, so anything but mrOk returns them unchanged
// with ok false and no files. DialogAnswer carries no filter index, hence the requested one is
// returned on OK as well.
FileDialogResult fileResult(const FileDialogRequest& request, const DialogAnswer& a) {
  FileDialogResult res;
  res.filterIndex = request.filterIndex;
  res.fileName = request.fileName;
  if (a.result != mrOk) return res;
  res.ok = true;
  res.files = a.files;
  // A service may fill value, files or both. A lone value becomes a one-element list, which also
  // guarantees that front() on the next line has an element. With files {"a.txt", "b.txt"} and an
  // empty value, fileName becomes "a.txt".
  if (res.files.empty()) res.files.push_back(a.value);
  res.fileName = a.value.empty() ? res.files.front() : a.value;
  return res;
}

void appendIndented(std::string& out, const char* label, const std::string& text) {
  // Continuation lines align under the first character of the text: two leading spaces, the label,
  // then a colon and a space. "Text" gives 2 + 4 + 2 = 8 columns.
  std::string pad(2 + std::string(label).size() + 2, ' ');
  out += "\n  ";
  out += label;
  out += ": ";
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Drops the CR of a CRLF pair so that the LF alone makes the break; otherwise each pair would
    // print two. A lone CR or LF still breaks the line.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      out += '\n';
      out += pad;
    } else {
      out += c;
    }
  }
}

// The newline comes first, so a finished description has no trailing one and more lines can be
// appended directly, as the console service does with its answer.
void appendLine(std::string& out, const std::string& line) {
  out += "\n  ";
  out += line;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

const char* dialogKindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::MessageBox: return "message box";
    case DialogKind::MessageDlg: return "message dialog";
    case DialogKind::ShowMessage: return "show message";
    case DialogKind::Prompt: return "prompt";
    case DialogKind::OpenFile: return "open file";
    case DialogKind::SaveFile: return "save file";
    case DialogKind::SelectFolder: return "select folder";
    case DialogKind::Exception: return "exception";
  }
  return "?";
}

const char* dialogIconName(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::None: return "none";
    case DialogIcon::Error: return "error";
    case DialogIcon::Question: return "question";
    case DialogIcon::Warning: return "warning";
    case DialogIcon::Information: return "information";
  }
  return "?";
}

// Leaves value and files empty. Kinds that would return data are cancelled, so the caller's
// variable keeps its content, while the other kinds take the default button recorded when the
// request was built.
DialogAnswer defaultAnswer(const DialogRequest& request) {
  DialogAnswer a;
  switch (request.kind) {
    case DialogKind::Prompt:
    case DialogKind::OpenFile:
    case DialogKind::SaveFile:
    case DialogKind::SelectFolder: a.result = mrCancel; break;
    default: a.result = request.defaultButton; break;
  }
  return a;
}

// One table serves both result families because IDOK to IDNO have the same numbers as mrOk to
// mrNo. The entries must stay in numeric order: 6 gives "Yes", while 12 or -1 is outside the table
// and is printed as a number.
std::string dialogResultName(int result) {
  static const char* const names[] = {"None", "OK", "Cancel", "Abort",     "Retry",      "Ignore",
                                      "Yes",  "No", "All",    "No to All", "Yes to All", "Close"};
  if (result >= 0 && result < int(std::size(names))) return names[result];
  return IntToStr(result);
}

std::string describeDialog(const DialogRequest& r) {
  std::string out = std::string(dialogKindName(r.kind)) + " " + quoted(r.caption);
  // These kinds print their text even when it is empty, so a blank message is visible in the log.
  // For the others an empty text is simply left out.
  bool message = r.kind == DialogKind::MessageBox || r.kind == DialogKind::MessageDlg ||
                 r.kind == DialogKind::ShowMessage || r.kind == DialogKind::Exception;
  if (message || !r.text.empty())
    appendIndented(out, r.kind == DialogKind::Prompt ? "Prompt" : "Text", r.text);
  if (r.kind == DialogKind::MessageDlg) {
    std::string t = std::string("Type: ") + dlgTypeName(r.dlgType);
    if (r.helpContext) t += ", help context " + IntToStr(r.helpContext);
    appendLine(out, t);
  }
  if (r.icon != DialogIcon::None) appendLine(out, std::string("Icon: ") + dialogIconName(r.icon));
  std::string buttons = "Buttons:";
  // The default button is bracketed: results 6 and 7 with default 7 read "Buttons: Yes [No]".
  for (int b : r.buttons) {
    std::string name = dialogResultName(b);
    buttons += " " + (b == r.defaultButton ? "[" + name + "]" : name);
  }
  if (r.kind == DialogKind::MessageDlg && r.dlgButtons.contains(mbHelp)) buttons += " Help";
  if (r.buttons.empty()) buttons += " (none)";
  appendLine(out, buttons);
  if (r.kind == DialogKind::Prompt) appendIndented(out, "Value", r.value);
  if (r.kind == DialogKind::OpenFile || r.kind == DialogKind::SaveFile) {
    appendLine(out, "Filter: " + quoted(r.file.filter) + ", index " + IntToStr(r.file.filterIndex));
    appendLine(out, "Initial folder: " + quoted(r.file.initialDir));
    appendLine(out, "Default extension: " + quoted(r.file.defaultExt));
    appendLine(out, "File name: " + quoted(r.file.fileName));
    if (r.file.options) appendLine(out, "Options: $" + IntToHex(r.file.options, 8));
  }
  if (r.kind == DialogKind::SelectFolder) {
    // selectFolder() stores the root in file.initialDir and the start folder in value, so the two
    // lines read from different places.
    appendLine(out, "Root: " + quoted(r.file.initialDir));
    appendLine(out, "Folder: " + quoted(r.value));
  }
  if (r.kind == DialogKind::Exception) appendLine(out, "Exception class: " + r.exceptionClass);
  if (r.flags) appendLine(out, "Flags: $" + IntToHex(r.flags, 8));
  if (r.owner) appendLine(out, "Owner: $" + IntToHex(int64_t(r.owner), 8));
  std::string thread = "Thread: " + UIntToStr(r.threadId);
  if (r.threadId == MainThreadID()) thread += " (main)";
  appendLine(out, thread);
  return out;
}

// The braces end the lock before the fallback is computed, so the path work runs outside it. The
// title is copied while the lock is held, since another thread may replace it.
std::string applicationTitle() {
  {
    std::lock_guard lk(stateMutex());
    if (titleSlot()) return *titleSlot();
  }
  return ChangeFileExt(ExtractFileName(plat::exeName()), "");
}

void setApplicationTitle(std::string title) {
  std::lock_guard lk(stateMutex());
  titleSlot() = std::move(title);
}

// ---- DialogService ----

int DialogService::messageBox(HWND owner, const std::string& text, const std::string& caption,
                              UINT flags) {
  return execute(messageBoxRequest(owner, text, caption, flags)).result;
}

TModalResult DialogService::messageDlg(const std::string& text, TMsgDlgType type,
                                       TMsgDlgButtons buttons, int helpCtx) {
  return execute(messageDlgRequest(text, type, buttons, helpCtx, std::nullopt)).result;
}

TModalResult DialogService::messageDlg(const std::string& text, TMsgDlgType type,
                                       TMsgDlgButtons buttons, int helpCtx,
                                       TMsgDlgBtn defaultButton) {
  return execute(messageDlgRequest(text, type, buttons, helpCtx, defaultButton)).result;
}

void DialogService::showMessage(const std::string& text) {
  execute(okRequest(DialogKind::ShowMessage, applicationTitle(), text));
}

// Writes to value only on mrOk, and then takes the answer's text even if it is empty. A service
// answering OK must therefore supply the text, including when the user left it unchanged.
bool DialogService::inputQuery(const std::string& caption, const std::string& prompt,
                               std::string& value) {
  DialogRequest r = baseRequest(DialogKind::Prompt);
  r.caption = caption;
  r.text = prompt;
  r.value = value;
  r.buttons = {mrOk, mrCancel};
  r.defaultButton = mrOk;
  DialogAnswer a = execute(r);
  if (a.result != mrOk) return false;
  value = a.value;
  return true;
}

std::string DialogService::inputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& defaultValue) {
  // inputQuery() leaves this copy alone unless the answer is OK, so its return value isn't needed
  // to fall back to the default.
  std::string value = defaultValue;
  inputQuery(caption, prompt, value);
  return value;
}

FileDialogResult DialogService::openFile(const FileDialogRequest& request) {
  return fileResult(request, execute(fileRequest(DialogKind::OpenFile, request)));
}

FileDialogResult DialogService::saveFile(const FileDialogRequest& request) {
  return fileResult(request, execute(fileRequest(DialogKind::SaveFile, request)));
}

bool DialogService::selectFolder(const std::string& caption, const std::string& root,
                                 std::string& folder, HWND owner) {
  DialogRequest r = baseRequest(DialogKind::SelectFolder);
  r.caption = caption;
  r.owner = owner;
  r.value = folder;
  r.file.initialDir = root;
  r.buttons = {mrOk, mrCancel};
  r.defaultButton = mrOk;
  DialogAnswer a = execute(r);
  if (a.result != mrOk) return false;
  folder = a.value;
  return true;
}

// The empty-title check matters only for a title explicitly set to "" or an empty program name.
// The flags are there for services and logs to read; the single OK button already comes from
// okRequest().
void DialogService::showException(const Exception& e) {
  std::string title = applicationTitle();
  DialogRequest r = okRequest(DialogKind::Exception, title.empty() ? "Error" : title, e.Message);
  r.flags = MB_OK | MB_ICONERROR;
  r.icon = DialogIcon::Error;
  r.exceptionClass = e.ClassName();
  execute(r);
}

// ---- ConsoleDialogService ----

DialogAnswer ConsoleDialogService::execute(const DialogRequest& request) {
  DialogAnswer a = defaultAnswer(request);
  if (a.result == mrOk) a.value = request.value;
  std::string text = "Dialog: " + describeDialog(request) +
                     "\n  Answer: " + dialogResultName(a.result) + " (no one to ask: the default)";
  // One line group on the terminal; the debug output gets it too unless it is the terminal.
  plat::StderrDebugSink().write(text);
  if (!dynamic_cast<plat::StderrDebugSink*>(plat::debugSink().get())) OutputDebugString(text);
  return a;
}

// ---- Global access ----

std::shared_ptr<DialogService> dialogs() {
  std::lock_guard lk(stateMutex());
  return currentService();
}

std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> service) {
  // The replacement is built before the lock is taken. After the swap, service holds the previous
  // one, and the caller receives that reference, so its destructor can't run under stateMutex().
  if (!service) service = std::make_shared<ConsoleDialogService>();
  std::lock_guard lk(stateMutex());
  std::swap(currentService(), service);
  return service;
}

int applicationMessageBox(const std::string& text, const std::string& caption, UINT flags) {
  return dialogs()->messageBox(0, text, caption, flags);
}

void showExceptionDialog(const Exception& e) { dialogs()->showException(e); }

}  // namespace vcl

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  return vcl::dialogs()->messageBox(owner, text, caption, flags);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  // The null checks must come before the conversion to std::string, which can't be built from a
  // null pointer. A caption that is empty but not null stays empty.
  return vcl::dialogs()->messageBox(owner, text ? text : "", caption ? caption : "Error", flags);
}

TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpCtx) {
  return vcl::dialogs()->messageDlg(msg, type, buttons, helpCtx);
}

TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpCtx, TMsgDlgBtn defaultButton) {
  return vcl::dialogs()->messageDlg(msg, type, buttons, helpCtx, defaultButton);
}

void ShowMessage(const std::string& msg) { vcl::dialogs()->showMessage(msg); }

// The text is fully formatted before a service is involved, so an exception from Format() means no
// dialog is shown.
void ShowMessageFmt(std::string_view fmt, std::initializer_list<TVarRec> args) {
  ShowMessage(Format(fmt, args));
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return vcl::dialogs()->inputQuery(caption, prompt, value);
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue) {
  return vcl::dialogs()->inputBox(caption, prompt, defaultValue);
}

// Owner, options and filter index keep their defaults: no owner, no option bits, first filter.
// fileName is both the suggested name and the output, and is overwritten only on OK.
bool PromptForFileName(std::string& fileName, const std::string& filter,
                       const std::string& defaultExt, const std::string& title,
                       const std::string& initialDir, bool saveDialog) {
  vcl::FileDialogRequest r;
  r.title = title;
  r.filter = filter;
  r.defaultExt = defaultExt;
  r.initialDir = initialDir;
  r.fileName = fileName;
  auto service = vcl::dialogs();
  vcl::FileDialogResult res = saveDialog ? service->saveFile(r) : service->openFile(r);
  if (res.ok) fileName = res.fileName;
  return res.ok;
}

// Passes no owner, so the default of 0 applies. directory is the start folder going in and changes
// only when the answer is OK.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
  return vcl::dialogs()->selectFolder(caption, root, directory);
}
