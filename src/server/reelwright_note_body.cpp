/*
 * Builds the HTML body of a note e-mail from template files in the settings folder. makeEmailBody
 * loads the template, fills in the orphan tags, the comment and the chat table one after the other
 * in the same string, and writes the result to the output folder. A missing template, include file
 * or label raises an exception before the output file is written.
 */
#include "server/reelwright_note_body.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/regexpr_holder.h"
#include "media/movie_job_companion_files.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kOrphanTagsIncludeLabel = "%ORPHAN_TAGS_INCLUDE%";
constexpr const char* kOrphanTagsLabel = "%ORPHAN_TAGS%";
constexpr const char* kUserCommentLabel = "%USER_COMMENT%";
constexpr const char* kSkypeChatsLabel = "%SKYPE_CHATS%";
constexpr const char* kTemplateFileName = "(getReelwrightEvernoteNoteTemplateFilename) ";

std::string cell(const std::string& attributes, const std::string& content) {
  return "<TD " + attributes + ">" + content + "</TD>";
}

std::string classAttribute(const char* name) { return std::string("class=\"") + name + "\""; }

std::string withTrailingSlash(const std::string& folder) {
  // An empty folder stays empty instead of becoming "/", so the file name then stays relative and
  // does not point at the root.
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
  return folder + "/";
}

}  // namespace

std::string getReelwrightTemplatesFolder() { return getSettingsFolder() + "templates/"; }

std::string getReelwrightEvernoteNoteTemplateFilename() {
  const std::string path = getReelwrightTemplatesFolder() + REELWRIGHT_NOTE_TEMPLATE_FILE;
  if (!FileExists(path))
    throw Exception(std::string(kTemplateFileName) +
                    "Unable to find the template file for creating Reelwright Evernote notes: " +
                    path);
  return path;
}

std::string escapeNoteValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The substitutions run one after the other over the whole body, so without this case a
      // comment holding "%SKYPE_CHATS%" would itself be replaced by the chat table in the next
      // step.
      case '%': out += "&#37;"; break;
      default: out += c;
    }
  }
  return out;
}

void doOneTemplateSubstitution(std::string& target, const std::string& label,
                               const std::string& value) {
  if (target.find(label) == std::string::npos)
    throw Exception(Format(
        "(doOneTemplateSubstitution) Unable to find the substitution label(%s) in the target "
        "string.",
        {label}));
  target = StringReplace(target, label, value, rfReplaceAll | rfIgnoreCase);
}

std::string buildChatRows(const std::string& chatLogText, const std::string& guestName) {
  IPtr<IRegExpr> pattern(new TRegExprHolder(REELWRIGHT_CHAT_LINE_PATTERN));
  std::string rows;
  for (const std::string& raw : splitStringToArray(chatLogText, '\n', false)) {
    // Trimming also removes the carriage return of a CRLF log, which would otherwise stand between
    // the closing parenthesis and the line end that the pattern asks for.
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    std::string speaker, message, index;
    // The first group is lazy and ends at the first colon, so "Ann: note: hi (Movie index: 00:05)"
    // gives the speaker "Ann", the message "note: hi" and the index "00:05" once trimmed.
    const bool matched = pattern->exec(line) && pattern->getSubExprCount() >= 3;
    if (matched) {
      pattern->getMatch(1, speaker);
      pattern->getMatch(2, message);
      pattern->getMatch(3, index);
      speaker = Trim(speaker);
      message = Trim(message);
      index = Trim(index);
      // The comparison is exact and regards case, and only the speaker has been trimmed, so
      // guestName must arrive without surrounding spaces to match.
      const char* colour = speaker == guestName ? "BGCOLOR=\"#ffcccc\"" : "BGCOLOR=\"#ccffcc\"";
      rows += "<TR>" + cell(colour, escapeNoteValue(speaker)) +
              cell(classAttribute("chatMessage"), escapeNoteValue(message)) +
              cell(classAttribute("movieTimeIndex"), escapeNoteValue(index)) + "</TR>";
    } else {
      // A line that does not fit the pattern is kept whole in the message cell, so its text is not
      // lost from the table.
      rows += "<TR>" + cell(classAttribute("none"), "") +
              cell(classAttribute("chatMessage"), escapeNoteValue(line)) +
              cell(classAttribute("movieTimeIndex"), "") + "</TR>";
    }
  }
  return rows;
}

std::string makeEmailBody(const std::string& outputFolder,
                          const std::vector<std::string>& orphanTags, bool encipher,
                          const std::string& chatLogText, const std::string& guestName,
                          const std::string& comment) {
  std::string body = loadStringFromFile(getReelwrightEvernoteNoteTemplateFilename());

  if (orphanTags.empty()) {
    doOneTemplateSubstitution(body, kOrphanTagsIncludeLabel, "<!-- NO ORPHAN TAGS -->");
  } else {
    std::string list = "<ul>";
    for (const std::string& tag : orphanTags) list += "<li>" + escapeNoteValue(tag) + "</li>";
    list += "</ul>";
    const std::string includePath =
        getReelwrightTemplatesFolder() + REELWRIGHT_NOTE_ORPHAN_TAGS_INCLUDE_FILE;
    if (!FileExists(includePath))
      throw Exception(std::string(kTemplateFileName) +
                      "Unable to find the INCLUDE file for creating a Reelwright Evernote notes " +
                      includePath);
    // Unlike doOneTemplateSubstitution, this replacement regards case and accepts an include file
    // without the label. The list is put in here, before the include goes into the body.
    const std::string include =
        StringReplace(loadStringFromFile(includePath), kOrphanTagsLabel, list, rfReplaceAll);
    doOneTemplateSubstitution(body, kOrphanTagsIncludeLabel, include);
  }

  doOneTemplateSubstitution(body, kUserCommentLabel,
                            comment.empty() ? std::string("(none)") : escapeNoteValue(comment));

  // The guest name alone decides: when it is empty the log is not read, whatever it holds.
  doOneTemplateSubstitution(body, kSkypeChatsLabel,
                            guestName.empty() ? std::string("(none)")
                                              : buildChatRows(chatLogText, guestName));

  const std::string fileName = withTrailingSlash(outputFolder) + "evernote-email-body.html";
  if (encipher)
    saveCompanionFile(body, fileName);
  else
    saveStringToFile(body, fileName);
  return fileName;
}
