#pragma once
// File-system helpers: listing files, file names and extensions, whole text files and streams,
// text files with include lines, file versions and sizes, and string lists carrying objects.
// Names are system texts: "\" and "/" both separate (see plat/paths.h).
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/text/text_splitting.h"

class TStrings;
class TStringList;

// --- listing and names

// Adds one line per entry matching mask with the attribute set (see FindFirst), "." and ".."
// skipped: its name, or with withDates "yyyy-mm-dd hh:mm:ss <name>" (last write time). True
// when something was found and the listing ran to its end. A null list raises.
bool BuildFileList(const std::string& mask, int attributes, TStrings* list, bool withDates);
// The names BuildFileList finds with faAnyFile and no dates, in listing order.
TDynamicStringArray getFileNames(const std::string& mask);
// The file name without folder, cut before its first ".".
std::string extractFileNameWithoutExt(std::string_view path);
// "file:///C:/data/clip.wav" (any case) -> "clip.wav".
std::string fileUrlToFileName(std::string_view url);
// "" for ""; otherwise the full path, a bare name being taken from the current folder.
std::string expandFileNameInCurrentDir(std::string_view name);
// A path with ":" is returned as is; any other is expanded against the current folder.
std::string makeAbsolutePath(std::string_view path);
// prefix + the encoded text of a new GUID + "." + extension.
std::string makeUniqueFileName(std::string_view prefix, std::string_view extension);
// The same inside the application's temporary folder.
std::string makeUniqueTempFileName(std::string_view prefix, std::string_view extension);
// The name with the extension (given without dot) added when it has none; unchanged when it
// already has it (any case); raises when it has another one or the extension has a dot.
std::string forceFileExtension(std::string_view fileName, std::string_view extension);
// "major.minor.release.build" of the file (of the program file for ""); "" when it has none.
std::string getFileVersionString(const std::string& fileName);
// The size of an existing file, opened for reading without sharing; raises the OS error.
int64_t getFileSize64(const std::string& fileName);

// --- whole files and streams

// The whole file as one text; a missing file raises.
std::string loadStringFromFile(const std::string& fileName);
// Writes the text's bytes as the whole file (created or replaced); raises the OS error.
void saveStringToFile(std::string_view text, const std::string& fileName);
// The whole stream from its start.
std::string loadStringFromStream(std::istream& stream);
// A new stream holding the text.
std::unique_ptr<std::stringstream> stringToStream(std::string_view text);
// The file's trimmed non-empty lines; a line "INCLUDE: <name>" (any case) is replaced by the
// lines of baseFolder + name as they are (not examined again).
std::unique_ptr<TStringList> loadStringListWithIncludes(const std::string& baseFolder,
                                                        const std::string& fileName);

// --- string lists with attached objects

// Frees every object attached to a line (each one once) and clears the slots; null: nothing.
void freeStringListObjects(TStrings* list);
// freeStringListObjects, then frees the list and clears the reference.
void freeStringListAndObjects(TStringList*& list);
void freeStringListAndObjects(std::unique_ptr<TStringList>& list);
