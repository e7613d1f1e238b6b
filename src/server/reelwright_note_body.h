#pragma once
// The note body of a movie delivered by e-mail: the note template of the settings folder's
// "templates" folder with the orphan tags (through the include template), the guest's comment
// and the call's chat lines put in, written as the jobs folder's e-mail body file (enciphered
// with the companion-file key when one is given).
//
// Every value put into the template is HTML-escaped ("&", "<", ">", the double quote) and each
// "%" of it is written "&#37;", so a value can never be read as markup or as a later label. The
// substitutions run in their designed order, each label required to be present (with case) and
// then replaced in every occurrence without regard to case.
//
// Threads: free functions; any thread. Reads the template files, writes only the output file.
#include <string>
#include <vector>

inline constexpr const char* REELWRIGHT_NOTE_TEMPLATE_FILE = "evernote-reelwright-template.html";
inline constexpr const char* REELWRIGHT_NOTE_ORPHAN_TAGS_INCLUDE_FILE =
    "evernote-reelwright-template-include-orphan-tags.html";
// The chat line: speaker, message and movie index.
inline constexpr const char* REELWRIGHT_CHAT_LINE_PATTERN =
    "(?si)(.*?):\\s*(.*?)\\(Movie index:\\s(.*?)\\)$";

// The settings folder's "templates/" folder.
std::string getReelwrightTemplatesFolder();
// The note template's path; a missing file raises "(getReelwrightEvernoteNoteTemplateFilename)
// Unable to find the template file for creating Reelwright Evernote notes: " + path.
std::string getReelwrightEvernoteNoteTemplateFilename();

// The text HTML-escaped, with every "%" written "&#37;".
std::string escapeNoteValue(const std::string& text);
// Requires label in target (with case), else raises "(doOneTemplateSubstitution) Unable to find
// the substitution label(<label>) in the target string."; then replaces every occurrence of it
// without regard to case.
void doOneTemplateSubstitution(std::string& target, const std::string& label,
                               const std::string& value);
// The chat table's rows ("<TR>" + three cells + "</TR>", joined without separators) of the chat
// log's non-empty trimmed lines; the guest's own lines are marked "#ffcccc", others' "#ccffcc";
// a line without a movie index is a "none" row.
std::string buildChatRows(const std::string& chatLogText, const std::string& guestName);

// The note body: the template with the labels filled in order (orphan tags include, comment,
// chat table), written to outputFolder + "evernote-email-body.html": enciphered with the
// companion-file key (the job's companion file, owner-only) or, without, the text as it is.
// Returns the output file's path.
std::string makeEmailBody(const std::string& outputFolder,
                          const std::vector<std::string>& orphanTags, bool encipher,
                          const std::string& chatLogText,
                          const std::string& guestName, const std::string& comment);
