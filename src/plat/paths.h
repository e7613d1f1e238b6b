#pragma once
// Path texts. The system writes Windows path texts: "\" separates (folder texts end with "\"),
// "C:\x\movie.avi" is absolute, names are compared without regard to case. The operating system
// sees "/" paths. The string helpers below work on system texts and accept "\" and "/" alike;
// every function of the layer that touches a file translates its name with plat::toOsPath and,
// when it opens something existing, finds it with plat::resolveExisting.
#include <string>
#include <string_view>

inline constexpr char PathDelim = '\\';  // the separator the system writes
inline constexpr char DriveDelim = ':';
inline constexpr char PathSep = ';';  // between paths in a list

namespace plat {

// System text -> OS path: "\" and "/" both separate and come out as "/"; runs of separators
// collapse to one ("\\server\share" -> "/server/share"). A drive prefix "X:" followed by a
// separator (or alone) is the root: "C:\tmp\a" -> "/tmp/a", "C:" -> "/". A drive prefix
// without a separator is dropped, the rest being relative: "C:a.txt" -> "a.txt". A trailing
// separator is kept ("C:\tmp\" -> "/tmp/"). "" stays "".
std::string toOsPath(std::string_view text);

// The OS path of an existing file or folder named like `path` without regard to case. When the
// exact path exists it is returned as is (translated); otherwise each component is matched
// against its folder's entries ignoring ASCII case (the exact spelling first, else the first
// match in byte order). From the first component that has no match on, the rest is kept as
// given, so the result also serves to create a new file inside an existing folder.
std::string resolveExisting(std::string_view path);

// Whether the OS path (after translation) names something that exists (any kind).
bool osPathExists(std::string_view path);

}  // namespace plat

// The class library's path helpers, on system texts. Both "\" and "/" count as separators;
// ":" ends a drive prefix. Positions are 1-based where an index is taken.

// Whether s[index] (1-based) is "\" or "/"; false when out of range.
bool IsPathDelimiter(std::string_view s, int index);
// s, with "\" added unless it already ends with a separator ("" -> "\").
std::string IncludeTrailingPathDelimiter(std::string_view s);
// s without one trailing separator.
std::string ExcludeTrailingPathDelimiter(std::string_view s);
// Up to and including the last separator or ":" ("C:\x\a.txt" -> "C:\x\"; "a.txt" -> "").
std::string ExtractFilePath(std::string_view fileName);
// The folder without its trailing separator, except for a root ("C:\x\a" -> "C:\x",
// "C:\a" -> "C:\", "\a" -> "\").
std::string ExtractFileDir(std::string_view fileName);
// After the last separator or ":".
std::string ExtractFileName(std::string_view fileName);
// From the last "." of the file name on (".txt"); "" when the name has no dot; a dot in a
// folder name does not count.
std::string ExtractFileExt(std::string_view fileName);
// The name with its extension replaced by `extension` (which carries its own dot, or is "").
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
// "C:" for "C:\x", "\\server\share" for "\\server\share\x"; "" otherwise.
std::string ExtractFileDrive(std::string_view fileName);
// A full path: a relative name is put after the current folder; "." and ".." parts are
// resolved. A text that starts with a separator or a drive prefix is already rooted. The
// result uses throughout the kind of separator that comes first in it (the current folder is
// an OS path, so "a\b.txt" becomes "/work/a/b.txt").
std::string ExpandFileName(std::string_view fileName);
