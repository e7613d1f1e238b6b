/*
 * Turns an RTF help document into the text of a rich edit. loadHelpDocument leads the way: it
 * builds the path, lets loadHelpText read the file, paste includes and replace variables, and then
 * hands the result to the memo. The memo's Tag points to a heap-allocated name holder, on which
 * reloading and editing depend and which must be released through freeHelpDocumentNameHolder. The
 * forum file's text and the program version are cached for the whole process behind one mutex.
 */
#include "shellkit/help_documents.h"

#include <mutex>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/extra_template_variables.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/files_folders.h"
#include "foundation/system/controls_windows.h"
#include "foundation/system/shell_open.h"
#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"
#include "vcl/rich_edit.h"

namespace {

// The dot also matches line breaks and letter case is ignored. The group ends at the first closing
// brace after the font size: "{\rtf1\viewkind4\fs20 Hello\par }" yields " Hello\par ", which the
// caller trims.
constexpr const char* kBodyPattern = "(?si)\\{.*?\\\\viewkind.*?\\\\fs\\d+(.*?)\\}";
constexpr const char* kIncludeWhere = "(HelpCode::processIncludeFiles) ";

struct HelpCaches {
  std::mutex lock;
  std::string forumFileText;  // empty until first read
  // A separate flag, so that an empty version string also counts as read and is not fetched again.
  bool versionRead = false;
  std::string version;
};

// The local static is built on the first call, once even with several threads, so no other static
// object can meet it unconstructed.
HelpCaches& caches() {
  static HelpCaches instance;
  return instance;
}

std::string programVersion() {
  HelpCaches& c = caches();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.versionRead) {
    c.version = getFileVersionString("");
    c.versionRead = true;
  }
  return c.version;
}

bool isAbsoluteHelpFolder(const std::string& folder) {
  return folder.find(':') != std::string::npos ||
         (!folder.empty() && (folder[0] == '/' || folder[0] == '\\'));
}

// One directive of the text as read, and what replaces it.
struct IncludeDirective {
  std::string text;  // the whole directive
  std::string upperText;
  std::string replacement;
};

// Expects the expression to stand on a match. A group count other than one raises, because the
// name is taken from group 1.
IncludeDirective resolveInclude(IRegExpr& expression, const std::string& folder) {
  const int32_t count = expression.getSubExprCount();
  if (count != 1)
    throw Exception(std::string(kIncludeWhere) +
                    "Invalid sub-expression match count: " + std::to_string(count));
  IncludeDirective directive;
  directive.text = regExprSubMatch(expression, 0);
  directive.upperText = AnsiUpperCase(directive.text);
  // The directive is its own replacement until a body is found, which is how a document without a
  // body leaves the directive in the text.
  directive.replacement = directive.text;
  const std::string name = regExprSubMatch(expression, 1);
  // The name is checked before a path is built from it, so a refused name touches no file and
  // shows up as a line in the text instead of an exception.
  if (!isIncludableHelpDocumentName(name)) {
    directive.replacement = std::string(kIncludeWhere) +
                            "Refused include file name (a help document's name only): " + name;
    return directive;
  }
  const std::string path = buildHelpFilePath(folder, name);
  if (!FileExists(path))
    throw Exception(std::string(kIncludeWhere) + "Include file does not exist: " + path);
  std::string body;
  if (extractHelpDocumentBody(loadStringFromFile(path), true, body)) directive.replacement = body;
  return directive;
}

// The Tag holds the holder's address as an integer; 0 means that the memo keeps no document.
TStringHolder* nameHolderOf(const TCustomRichEdit* memo) {
  return reinterpret_cast<TStringHolder*>(memo->Tag);
}

}  // namespace

std::string buildHelpFilePath(const std::string& folder, const std::string& name) {
  if (isAbsoluteHelpFolder(folder)) return folder + name;
  return getSettingsFolder() + folder + name;
}

bool extractHelpDocumentBody(const std::string& rtf, bool cutFinalPar, std::string& body) {
  IPtr<IRegExpr> expression(new TRegExprHolder(kBodyPattern));
  if (!expression->exec(rtf)) return false;
  body = Trim(regExprSubMatch(*expression, 1));
  const std::string par = RTF_PARAGRAPH_MARKER;
  // Trimming came first, so blanks after the last marker do not hide it. Only one marker is cut: a
  // body ending in two keeps the first.
  if (cutFinalPar && body.size() >= par.size() &&
      body.compare(body.size() - par.size(), par.size(), par) == 0)
    body.resize(body.size() - par.size());
  return true;
}

bool isIncludableHelpDocumentName(const std::string& name) {
  if (Trim(name).empty()) return false;
  if (name.find_first_of("/\\:") != std::string::npos) return false;
  // Two dots are refused anywhere, so a plain name such as "a..b.rtf" fails as well.
  return name.find("..") == std::string::npos;
}

// Works in two steps: it first collects the distinct directives with their replacements, then
// builds the output in one pass. An exception for any include therefore leaves no partial result.
std::string processIncludeFiles(const std::string& text, const std::string& folder) {
  std::vector<IncludeDirective> directives;
  IPtr<IRegExpr> expression(new TRegExprHolder(TEMPLATE_INCLUDE_FILE_PATTERN));
  for (bool found = expression->exec(text); found; found = expression->execNext()) {
    const std::string whole = regExprSubMatch(*expression, 0);
    bool known = false;
    // Each distinct spelling is resolved once, so a document included twice by the same directive
    // is read once.
    for (const IncludeDirective& d : directives) known = known || d.text == whole;
    if (!known) directives.push_back(resolveInclude(*expression, folder));
  }
  if (directives.empty()) return text;
  // One pass over the text as read: every occurrence of a directive (any letter case) takes its
  // replacement, and a pasted body is never searched again.
  const std::string upper = AnsiUpperCase(text);
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t at = std::string::npos;
    const IncludeDirective* next = nullptr;
    for (const IncludeDirective& d : directives) {
      // Positions found in the upper-case copy are used on the original text, so both must have
      // the same length.
      const size_t p = upper.find(d.upperText, from);
      // npos is the largest size_t, so a directive that no longer occurs never wins. On equal
      // positions the directive listed first stays.
      if (p < at) {
        at = p;
        next = &d;
      }
    }
    if (next == nullptr) break;
    out.append(text, from, at - from);
    out += next->replacement;
    // Skips the directive's own length in the source, not the replacement's:
    // "%INCLUDE_FILE(a.rtf)%" has 21 characters, so found at 10 it moves the search to 31.
    from = at + next->text.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string loadSubstVarFromFile(const std::string& folder, const std::string& variable,
                                 bool force) {
  if (variable != TEMPLATE_LABEL_TECH_SUPPORT_FORUM)
    throw Exception("(loadSubstVarFromFile)\r\n --> Invalid substitution variable label: " +
                    variable);
  std::string fileText;
  {
    HelpCaches& c = caches();
    // Held during the file read too, so a second thread waits and then finds the text cached.
    std::lock_guard<std::mutex> g(c.lock);
    // Empty text means not read yet, so an empty file is read again on each call.
    if (c.forumFileText.empty() || force) {
      const std::string path = buildHelpFilePath(folder, TECH_SUPPORT_FORUM_FILE_NAME);
      if (!FileExists(path))
        throw Exception(
            "(loadSubstVarFromFile) Could not find the substitution variable file named : " + path +
            "\r\n");
      c.forumFileText = loadStringFromFile(path);
    }
    // Copied under the lock so that the body extraction below can run without it.
    fileText = c.forumFileText;
  }
  std::string body;
  // Unlike an include, the variable's value keeps its final paragraph marker.
  if (!extractHelpDocumentBody(fileText, false, body))
    throw Exception(
        "(loadSubstVarFromFile)\r\n --> RTF body extraction failed for substitution variable "
        "label: " +
        variable);
  return body;
}

std::string applyHelpTemplateVariables(const std::string& text, const std::string& folder,
                                       bool force) {
  std::string out = stringReplaceAllIgnoreCase(text, TEMPLATE_LABEL_EXE_NAME_ONLY,
                                               ExtractFileName(getModuleFileName()));
  // In RTF a single backslash starts a control word, so the folder "C:\App\" has to go in as
  // "C:\\App\\" to be shown correctly.
  out = stringReplaceAllIgnoreCase(out, TEMPLATE_LABEL_INSTALL_DIR,
                                   replaceCharWithString(getSettingsFolder(), '\\', "\\\\"));
  // The label is looked for first, so a document that does not use it loads even when the forum
  // file is missing.
  if (!hasCommandLineParam(CMD_LINE_PARAM_AZURE) &&
      AnsiUpperCase(out).find(TEMPLATE_LABEL_TECH_SUPPORT_FORUM) != std::string::npos)
    out = stringReplaceAllIgnoreCase(
        out, TEMPLATE_LABEL_TECH_SUPPORT_FORUM,
        loadSubstVarFromFile(folder, TEMPLATE_LABEL_TECH_SUPPORT_FORUM, force));
  return stringReplaceAllIgnoreCase(out, TEMPLATE_LABEL_APPLICATION_CURRENT_VERSION,
                                    programVersion());
}

std::string loadHelpText(const std::string& path, const TDynamicNameValuePairArray& substitutions,
                         const std::string& folder, bool force) {
  // Includes go first so that variables inside the pasted bodies are filled in as well.
  std::string text = processIncludeFiles(loadStringFromFile(path), folder);
  text = applyHelpTemplateVariables(text, folder, force);
  // Each pair works on the result of the one before, so a value that contains a later pair's name
  // is itself replaced.
  for (const TDynamicNameValuePairArray& pairs : {substitutions, globalExtraTemplateVariables()})
    for (const TNameValuePair& pair : pairs)
      text = stringReplaceAllIgnoreCase(text, pair.name, pair.value);
  return text;
}

std::string helpDocumentNameOf(const TCustomRichEdit* memo) {
  const TStringHolder* holder = nameHolderOf(memo);
  return holder ? holder->text : std::string();
}

void freeHelpDocumentNameHolder(TCustomRichEdit* memo) {
  delete nameHolderOf(memo);
  // With the Tag cleared, a second call deletes a null pointer, which does nothing, and a later
  // load makes a new holder.
  memo->Tag = 0;
}

void loadHelpDocument(TCustomRichEdit* memo, const TDynamicNameValuePairArray& substitutions,
                      const std::string& name, bool force, const std::string& folder) {
  const std::string path = buildHelpFilePath(folder, name);
  // Only the name is compared: changed substitutions or a changed file reach the memo only with
  // force. The holder test is needed because a memo without one also reports the name "".
  if (!force && nameHolderOf(memo) != nullptr && helpDocumentNameOf(memo) == name) return;
  if (!FileExists(path)) return;
  const std::string text = loadHelpText(path, substitutions, folder, force);
  memo->SetText(text);
  // An existing holder is reused; replacing the Tag with a new one would leak the old.
  if (TStringHolder* holder = nameHolderOf(memo))
    holder->text = name;
  else
    memo->Tag = reinterpret_cast<intptr_t>(new TStringHolder(name));
  memo->SetHint(name);
  showScrollBarsOnMemoIfRequired_NPM(memo);
}

void loadHelpDocumentCreateIfMissing(TCustomRichEdit* memo, const std::string& folder,
                                     const std::string& name,
                                     const TDynamicNameValuePairArray& substitutions) {
  const std::string path = buildHelpFilePath(folder, name);
  ForceDirectories(ExtractFilePath(path));
  // Only a missing file is written, so an existing document keeps its content.
  if (!FileExists(path)) saveStringToFile(EMPTY_HELP_DOCUMENT_TEXT, path);
  loadHelpDocument(memo, substitutions, name, false, folder);
}

void reloadHelpDocument(TCustomRichEdit* memo, const std::string& folder,
                        const TDynamicNameValuePairArray& substitutions) {
  if (nameHolderOf(memo) == nullptr) return;
  loadHelpDocument(memo, substitutions, helpDocumentNameOf(memo), true, folder);
}

void editHelpDocument(TCustomRichEdit* memo, const std::string& folder) {
  if (nameHolderOf(memo) == nullptr) {
    ShowMessage("The help box does not have a document associated with it currently.");
    return;
  }
  // The quotes keep a path with spaces together as one argument.
  shellOpenWithParameters("wordpad",
                          "\"" + buildHelpFilePath(folder, helpDocumentNameOf(memo)) + "\"");
}

// Only checks the property and changes nothing.
void showScrollBarsOnMemoIfRequired_NPM(TCustomRichEdit* memo) {
  if (memo->ScrollBars() != ssBoth)
    throw Exception(
        "(showScrollBarsOnMemoIfRequired_NPM) Current setting of ScrollBars property is not "
        "ssBoth.");
}

// A help frame "frameHelp" owned by "frameA" on the form "frmMain" gets
// "frmMain-frameA-frameHelp.rtf". Renaming any of them makes the frame look for another file.
std::string defaultHelpDocumentName(const TComponent* frame) {
  return replaceChar(buildWinControlOwnerChain(frame, true), '.', '-') + "-" + frame->Name() +
         ".rtf";
}

void resetHelpDocumentCaches() {
  HelpCaches& c = caches();
  std::lock_guard<std::mutex> g(c.lock);
  c.forumFileText.clear();
  c.versionRead = false;
  c.version.clear();
}
