#pragma once
// The text form of a robot's command table, the codes file "<robot>-codes.txt": its GROUP and
// ITEM lines read into group and command details, and the whole file written from them.
// Pure functions on texts (no file is touched); any thread. Refusals raise Exception with the
// designed message.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/text_splitting.h"
#include "robot/robot_command_details.h"

inline constexpr std::string_view CODES_GROUP_PREFIX = "GROUP: ";
inline constexpr std::string_view CODES_ITEM_PREFIX = "ITEM: ";

// The fields of a GROUP or ITEM line (the text after its prefix): cut at commas outside double
// quotes, the quotes removed (a quote after a backslash is kept with its backslash), every
// field trimmed, empty fields kept.
TDynamicStringArray splitCodesFileFields(std::string_view text);

enum TCodesLineKind { clkSkip, clkGroup, clkItem };
// The kind of one line, trimmed: empty and "//" lines are skipped; "GROUP: " and "ITEM: " (any
// case) give the text after the prefix in rest. Any other line raises "(TRobosapienCommands.
// loadFromFile) Invalid command line, unknown line type: " CR LF + line.
TCodesLineKind codesLineKind(std::string_view line, std::string& rest);

// A GROUP line's text: 8 or 9 fields (name, title, columns, header labels split at "|", colour
// name, voice control tab title, bitmap file name, voice phrase upper-cased, optional notes with
// backslash-escaped quotes). Only the fields are read here: the tables check the group when it
// is added.
TCommandGroupDetails parseGroupLine(const std::string& text);
// An ITEM line's text: 10 fields (style LEGACY) or 13 (with style, notes and job type).
TCommandDetails parseItemLine(const std::string& text);

// The text of a group after "GROUP: ": its texts in double quotes (inner quotes doubled, which
// reading drops), the notes as the ninth field with inner quotes backslash-escaped.
std::string groupDetailsToCodesText(const TCommandGroupDetails& group);
// The text of a command after "ITEM: ": all 13 fields.
std::string commandDetailsToCodesText(const TCommandDetails& command);
// The whole codes file: the format line, the header block, the GROUP lines in the order given,
// then the ITEM lines in the order given (the caller gives them in name order). Lines end with
// CR LF.
std::string codesFileText(const std::vector<const TCommandGroupDetails*>& groups,
                          const std::vector<const TCommandDetails*>& commands);
