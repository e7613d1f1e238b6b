#pragma once
// Help documents: the rich-text (RTF) files of the help folder under the settings folder that the
// programs show in their help boxes. Loading one pastes in the bodies of the documents it
// includes (%INCLUDE_FILE(name)%, one level only; only a bare document name of the help folder
// is taken, anything else becomes an error line in the text), fills in the standard template
// variables and the caller's substitutions, and puts the text into a rich edit, which keeps the
// document's name (a TStringHolder in its Tag, and its Hint) so it can be reloaded or edited.
//
// GUI thread for everything that touches a memo or shows a message; the text functions may run
// on any thread (the two process-wide caches are guarded). They never write a help document,
// except the "(EMPTY DOCUMENT)" file that the create-if-missing loader makes for a document that
// does not exist yet.
#include <string>

#include "foundation/records/name_value_pairs.h"

class TComponent;
class TCustomRichEdit;

// The help folder every help box uses unless it is given another one.
inline constexpr const char* DEFAULT_HELP_FOLDER = "help/";
// The file that holds the value of %TECH_SUPPORT_FORUM%.
inline constexpr const char* TECH_SUPPORT_FORUM_FILE_NAME =
    "global-substitution-tech-support-forum.rtf";
inline constexpr const char* EMPTY_HELP_DOCUMENT_TEXT = "(EMPTY DOCUMENT)";

// folder + name when the folder is absolute (holds ":" or starts with a separator), else
// settings folder + folder + name.
std::string buildHelpFilePath(const std::string& folder, const std::string& name);

// The body of a help document: the text between the first font-size control word (\fs and
// digits) after \viewkind and the next closing brace, trimmed, with a final "\par" cut off when
// cutFinalPar. False when the text has no body.
bool extractHelpDocumentBody(const std::string& rtf, bool cutFinalPar, std::string& body);

// True when an include may name this document: a bare file name of the help folder, with no
// folder part, no "..", no drive ("x:") and not absolute.
bool isIncludableHelpDocumentName(const std::string& name);

// The text with every %INCLUDE_FILE(name)% of the text as given replaced by the body of the
// named document of the folder; directives inside the pasted bodies stay as they are. A
// directive whose document has no body stays unchanged; a refused name becomes the line
// "(HelpCode::processIncludeFiles) Refused include file name (a help document's name only): "
// + name. A missing document raises "(HelpCode::processIncludeFiles) Include file does not
// exist: " + path.
std::string processIncludeFiles(const std::string& text, const std::string& folder);

// The value of a file-backed variable (only %TECH_SUPPORT_FORUM%); the file is read on first
// use and again with force. Raises the designed texts for another variable, a missing file and
// a file without a body.
std::string loadSubstVarFromFile(const std::string& folder, const std::string& variable,
                                 bool force);

// %EXE_NAME_ONLY%, %INSTALL_DIR% (every "\" doubled), %TECH_SUPPORT_FORUM% (left in place when
// the program was started with the switch azure) and %APPLICATION_CURRENT_VERSION%, in that
// order; every occurrence in any letter case.
std::string applyHelpTemplateVariables(const std::string& text, const std::string& folder,
                                       bool force);

// Reads the file, expands its includes and the standard variables, then replaces each
// substitution name (any letter case): the given pairs in order, then the program-wide ones.
std::string loadHelpText(const std::string& path, const TDynamicNameValuePairArray& substitutions,
                         const std::string& folder, bool force);

// The document name the memo keeps ("" when none).
std::string helpDocumentNameOf(const TCustomRichEdit* memo);
// Frees the name holder of the memo (its owner calls it when it goes).
void freeHelpDocumentNameHolder(TCustomRichEdit* memo);

// Loads the document into the memo: nothing when the memo shows that name already and force is
// off, nothing when the file is missing; else the memo gets the text, keeps the name and shows
// it as its hint. A raised error leaves the memo as it was.
void loadHelpDocument(TCustomRichEdit* memo, const TDynamicNameValuePairArray& substitutions,
                      const std::string& name, bool force, const std::string& folder);
// Makes the folders and, when the document is missing, writes "(EMPTY DOCUMENT)" into it; then
// loadHelpDocument without force.
void loadHelpDocumentCreateIfMissing(TCustomRichEdit* memo, const std::string& folder,
                                     const std::string& name,
                                     const TDynamicNameValuePairArray& substitutions);
// loadHelpDocument with force for the memo's document; nothing when it keeps none.
void reloadHelpDocument(TCustomRichEdit* memo, const std::string& folder,
                        const TDynamicNameValuePairArray& substitutions);
// Opens the memo's document in the word processor ("wordpad" with the quoted path); without a
// document shows "The help box does not have a document associated with it currently.".
void editHelpDocument(TCustomRichEdit* memo, const std::string& folder);
// A memo showing help documents keeps both scroll bars; any other setting raises.
void showScrollBarsOnMemoIfRequired_NPM(TCustomRichEdit* memo);

// The name of a help frame's own document: its owners' names from the form down ("." between
// them, each "." then made "-"), "-", the frame's name and ".rtf". Raises when no form owns it.
std::string defaultHelpDocumentName(const TComponent* frame);

// For tests: forgets the cached forum text and program version.
void resetHelpDocumentCaches();
