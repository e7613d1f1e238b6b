/*
 * Converts between codes file lines and command or group details. When reading, codesLineKind
 * sorts a line and hands over the text behind its prefix, which is meant for parseGroupLine or
 * parseItemLine; both cut it with splitCodesFileFields and take the fields by position. Writing
 * mirrors this: codesFileText puts the header first, then one line per group and command. The
 * field order in the parsers and the writers must stay the same, or saved files no longer load.
 */
#include "robot/robot_codes_file.h"

#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

// Numbers of the codes file are decimal only ("$10" and "0x10" are refused).
int32_t decimalField(const std::string& text) {
  // StrToInt alone would also take the hexadecimal forms, so the text is checked first.
  if (!isIntegerString(text)) throw EConvertError("'" + text + "' is not a valid integer value");
  return StrToInt(text);
}

// Any text but TRUE, in whatever case, reads as false without raising: "yes" is false.
bool trueField(const std::string& text) { return SameText(text, "TRUE"); }

// Split at "|", items trimmed, empty items dropped.
TDynamicStringArray listField(const std::string& text) {
  return splitStringToArray(text, '|', false);
}

// For texts that are unescaped after reading: say "hi" becomes "say \"hi\"" and comes back with
// its quotes.
std::string quoted(const std::string& text) { return escapeDoubleQuotes(text, true); }

// Doubling keeps the quotes balanced, so a comma inside stays within the field: a "b, c" d is
// written as "a ""b, c"" d" and is read as one field.
std::string doubledQuotes(const std::string& text) {
  return "\"" + StringReplace(text, "\"", "\"\"", rfReplaceAll) + "\"";
}

}  // namespace

TDynamicStringArray splitCodesFileFields(std::string_view text) {
  TDynamicStringArray fields;
  splitQuotedString(text, ',', false, fields, true, true, true);
  return fields;
}

TCodesLineKind codesLineKind(std::string_view line, std::string& rest) {
  const std::string text = Trim(line);
  rest.clear();
  if (text.empty() || isCommentLine(text)) return clkSkip;
  // The prefix ends in a space and the line is already trimmed, so a bare "ITEM:" does not match
  // and raises below.
  if (startsWith(text, CODES_ITEM_PREFIX, false)) {
    rest = text.substr(CODES_ITEM_PREFIX.size());
    return clkItem;
  }
  if (startsWith(text, CODES_GROUP_PREFIX, false)) {
    rest = text.substr(CODES_GROUP_PREFIX.size());
    return clkGroup;
  }
  throw Exception(
      "(TRobosapienCommands.loadFromFile) Invalid command line, unknown line type: \r\n" + text);
}

TCommandGroupDetails parseGroupLine(const std::string& text) {
  const TDynamicStringArray f = splitCodesFileFields(text);
  if (f.size() != 8 && f.size() != 9)
    throw Exception(
        "(TRobosapienCommands.parseGroupLine) Invalid group line, incorrect number of fields: "
        "\r\n" +
        text);
  TCommandGroupDetails group;
  group.name = f[0];
  group.title = f[1];
  group.numberOfColumns = decimalField(f[2]);
  group.columnHeaderLabels = listField(f[3]);
  group.color = stringToColor(f[4]);
  group.voiceControlTabTitle = f[5];
  group.bitmapFileName = f[6];
  group.voiceRecoPhrase = AnsiUpperCase(f[7]);
  if (f.size() == 9) group.notes = Trim(unescapeDoubleQuotes(f[8], false));
  return group;
}

TCommandDetails parseItemLine(const std::string& text) {
  const TDynamicStringArray f = splitCodesFileFields(text);
  if (f.size() != 10 && f.size() != 13)
    throw Exception(
        "(TCommandDetails.loadFromString) Invalid item line, incorrect number of fields: \r\n" +
        text);
  TCommandDetails command;
  command.name = f[0];
  command.defaultWaitTime = decimalField(f[1]);
  command.title = unescapeDoubleQuotes(f[2], false);
  // Unescaped before the split and upper-cased: "stop | halt" gives STOP and HALT.
  command.voiceRecoPhrases = listField(AnsiUpperCase(unescapeDoubleQuotes(f[3], false)));
  command.groupName = f[4];
  command.groupColumnNumber = decimalField(f[5]);
  command.interruptible = trueField(f[6]);
  command.specialUsageLabel = f[7];
  command.repeatCount = decimalField(f[8]);
  command.voiceEnable = trueField(f[9]);
  // A 10-field line keeps the defaults of TCommandDetails, so style stays csLegacy; 11 or 12
  // fields were refused above.
  if (f.size() == 13) {
    command.style = stringToCommandStyle(f[10]);
    command.notes = Trim(unescapeDoubleQuotes(f[11], false));
    command.ccjType = Trim(f[12]);
  }
  return command;
}

// Writes nine fields in the order parseGroupLine reads them. The name and the bitmap file name go
// out without quotes, so they must hold no comma.
std::string groupDetailsToCodesText(const TCommandGroupDetails& group) {
  return joinStrings(
      {group.name, doubledQuotes(group.title), IntToStr(group.numberOfColumns),
       doubledQuotes(joinStringArray(group.columnHeaderLabels, " | ")), TColorToLabel(group.color),
       doubledQuotes(group.voiceControlTabTitle), group.bitmapFileName,
       doubledQuotes(group.voiceRecoPhrase), quoted(group.notes)},
      ", ");
}

// A command read from 10 fields is written with 13. An empty ccjType leaves the line ending in a
// comma, which still counts as the empty 13th field.
std::string commandDetailsToCodesText(const TCommandDetails& command) {
  return joinStrings({command.name, IntToStr(command.defaultWaitTime), quoted(command.title),
                      quoted(joinStringArray(command.voiceRecoPhrases, " | ")), command.groupName,
                      IntToStr(command.groupColumnNumber), booleanToString(command.interruptible),
                      command.specialUsageLabel, IntToStr(command.repeatCount),
                      booleanToString(command.voiceEnable), ccjCommandTypeToString(command.style),
                      quoted(command.notes), command.ccjType},
                     ", ");
}

std::string codesFileText(const std::vector<const TCommandGroupDetails*>& groups,
                          const std::vector<const TCommandDetails*>& commands) {
  static const char* const kHeader[] = {
      "// NOTE: There must be at least one command marked with the following \"special usage "
      "labels\"!//\tignore_on",
      "//\tignore_off",
      "//\tnoisy_robot",
      "//\tsleep",
      "//\tstop",
      "//\ttest",
      "//\twait",
      "//  wake_up",
      "//  guard",
      "//  reset",
      "// All others should have \"none\" as their special usage label, but without the quotes.",
      "// ----------------",
      "// FILE FORMAT:",
      "//",
      "// GROUPS: name, title, number of columns, column headers, color, voice control tab "
      "title, bitmap file name for command graphics, voice reco phrase to activate",
      "// ITEMS: command name, default wait time, command title (button), voice recognition "
      "phrase, command group name, group column number, interruptible, special usage label, "
      "repeat count, enable voice reco",
      "// NOTE!!: The group name is in ITEM lines is CASE SENSITIVE!",
      "// ----------------"};
  std::string text = "// FILE FORMAT: ";
  text += CRLF;
  // Each header line starts with "//", so reading skips the block.
  for (const char* line : kHeader) text += std::string(line) + CRLF;
  text += CRLF;
  // Groups come before the commands because adding a command needs its group to be there.
  for (const TCommandGroupDetails* group : groups)
    text += std::string(CODES_GROUP_PREFIX) + groupDetailsToCodesText(*group) + CRLF;
  for (const TCommandDetails* command : commands)
    text += std::string(CODES_ITEM_PREFIX) + commandDetailsToCodesText(*command) + CRLF;
  return text;
}
