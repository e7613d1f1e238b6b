/*
 * Wraps file-system calls, path text handling and whole-file reading and writing in free functions
 * that keep no state between calls. BuildFileList reports its outcome as a bool, which
 * getFileNames ignores, while the loading and saving functions raise. Text loading goes through
 * loadStringFromFile, so loadStringListWithIncludes raises for a missing main file and a missing
 * included file alike. The two freeStringListAndObjects overloads release the attached objects
 * first, because the list is the way to reach them.
 */
#include "foundation/settings/files_folders.h"

#include <istream>
#include <iterator>
#include <unordered_set>

#include "foundation/settings/app_settings.h"
#include "foundation/text/text_filters.h"
#include "plat/errors.h"
#include "plat/file_version.h"
#include "plat/files.h"
#include "plat/guid_create.h"
#include "plat/known_folders.h"
#include "plat/paths.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/guid.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

// Lines are appended, so whatever the list held before stays. A folder that yields just "." and
// ".." still gives true with nothing added.
bool BuildFileList(const std::string& mask, int attributes, TStrings* list, bool withDates) {
  if (list == nullptr) throw Exception("(BuildFileList) Output list parameter must not be NULL.");
  TSearchRec rec;
  int rc = FindFirst(mask, attributes, rec);
  if (rc != 0) return false;
  while (rc == 0) {
    if (rec.Name != "." && rec.Name != "..") {
      if (withDates)
        list->Add(FormatDateTime("yyyy-mm-dd hh:mm:ss", rec.Time) + " " + rec.Name);
      else
        list->Add(rec.Name);
    }
    rc = FindNext(rec);
  }
  FindClose(rec);
  // rc still holds the code that ended the loop: running out of entries is success, another error
  // gives false although the names found so far are in the list.
  return rc == int(ERROR_NO_MORE_FILES);
}

// The result of BuildFileList is dropped, so no match gives an empty array and a listing that
// broke off gives the names found until then.
TDynamicStringArray getFileNames(const std::string& mask) {
  TStringList list;
  BuildFileList(mask, faAnyFile, &list, false);
  return stringListToArray(list);
}

std::string extractFileNameWithoutExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  // The search runs from the left: "archive.tar.gz" becomes "archive", and ".profile" becomes "".
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string fileUrlToFileName(std::string_view url) {
  static constexpr std::string_view kScheme = "file:///";
  std::string text(url);
  const std::string upper = AnsiUpperCase(text);
  // The scheme is looked up in an upper-case copy but erased from the original, which keeps the
  // case of the name; the index fits both as long as upper-casing keeps the length.
  const size_t at = upper.find("FILE:///");
  if (at != std::string::npos) text.erase(at, kScheme.size());
  for (char& c : text)
    if (c == '/') c = '\\';
  return ExtractFileName(text);
}

std::string expandFileNameInCurrentDir(std::string_view name) {
  if (name.empty()) return "";
  std::string full(name);
  // Only a name without a folder part gets the current folder put in front; "sub\a.txt" goes to
  // ExpandFileName as it is.
  if (ExtractFilePath(full).empty()) full = IncludeTrailingPathDelimiter(GetCurrentDir()) + full;
  return ExpandFileName(full);
}

std::string makeAbsolutePath(std::string_view path) {
  if (path.find(':') != std::string_view::npos) return std::string(path);
  return ExpandFileName(path);
}

std::string makeUniqueFileName(std::string_view prefix, std::string_view extension) {
  TGUID guid{};
  // CoCreateGuid reports failure through its result, so an explicit error code is passed instead
  // of relying on the last OS error.
  if (CoCreateGuid(&guid) != S_OK) RaiseLastOSError(ERROR_GEN_FAILURE);
  return std::string(prefix) + encodeNonAlphaNumericChars(GUIDToString(guid)) + "." +
         std::string(extension);
}

std::string makeUniqueTempFileName(std::string_view prefix, std::string_view extension) {
  // The folder and the name are joined without a separator, so GetAppTempFolder must return a
  // trailing one. Just a name is made; no file is created here.
  return GetAppTempFolder() + makeUniqueFileName(prefix, extension);
}

std::string forceFileExtension(std::string_view fileName, std::string_view extension) {
  if (extension.find('.') != std::string_view::npos)
    throw Exception("(forceFileExtension) The desired file extension has a period in it already.");
  std::string current = ExtractFileExt(fileName);
  // The extension comes with its dot, which must go before the comparison with the dotless
  // parameter. With "wav", "a" and "a." both become "a.wav", "a.WAV" stays as it is, and "a.mp3"
  // raises.
  if (!current.empty()) current.erase(0, 1);
  if (current.empty()) {
    // "a." has an empty extension: complete it rather than doubling the dot.
    std::string name(fileName);
    if (name.empty() || name.back() != '.') name += '.';
    return name + std::string(extension);
  }
  if (SameText(current, extension)) return std::string(fileName);
  throw Exception("(forceFileExtension) The filename already has a file extension and it is not: " +
                  std::string(extension));
}

std::string getFileVersionString(const std::string& fileName) {
  return plat::fileVersionText(fileName.empty() ? plat::exeName() : fileName);
}

int64_t getFileSize64(const std::string& fileName) {
  const int64_t size = plat::getFileSize64(fileName);
  // A negative size is the failure signal; 0 is a valid size of an empty file.
  if (size < 0) RaiseLastOSError();
  return size;
}

std::string loadStringFromFile(const std::string& fileName) {
  // Tested first so that a missing file is reported by name; other read failures raise the OS
  // error below.
  if (!FileExists(fileName))
    throw Exception("(loadStringFromFile) \"" + fileName + "\" does not exist.");
  std::string data;
  if (!plat::readWholeFile(fileName, data)) RaiseLastOSError();
  return data;
}

void saveStringToFile(std::string_view text, const std::string& fileName) {
  if (!plat::writeWholeFile(fileName, std::string(text))) RaiseLastOSError();
}

std::string loadStringFromStream(std::istream& stream) {
  // A stream already read to its end carries failure flags that would make the seek fail, so they
  // are cleared first.
  stream.clear();
  stream.seekg(0, std::ios::beg);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::unique_ptr<std::stringstream> stringToStream(std::string_view text) {
  return std::make_unique<std::stringstream>(std::string(text),
                                             std::ios::in | std::ios::out | std::ios::binary);
}

std::unique_ptr<TStringList> loadStringListWithIncludes(const std::string& baseFolder,
                                                        const std::string& fileName) {
  static constexpr std::string_view kInclude = "INCLUDE: ";
  TStringList source;
  source.SetText(loadStringFromFile(fileName));
  auto result = std::make_unique<TStringList>();
  for (int i = 0; i < source.Count(); ++i) {
    // Trimming comes before the prefix test, so an indented include line is recognised. It also
    // strips the space after a bare "INCLUDE: ", which then no longer matches and is added as an
    // ordinary line.
    const std::string line = Trim(source[i]);
    if (line.empty()) continue;
    if (startsWith(line, kInclude, false)) {
      TStringList included;
      // baseFolder is joined as plain text and must end with a separator. Included lines are not
      // scanned for further includes, so a file that names itself cannot cause endless loading.
      included.SetText(loadStringFromFile(baseFolder + line.substr(kInclude.size())));
      result->AddStrings(included);
    } else {
      result->Add(line);
    }
  }
  return result;
}

void freeStringListObjects(TStrings* list) {
  if (list == nullptr) return;
  std::unordered_set<TObject*> freed;
  for (int i = 0; i < list->Count(); ++i) {
    TObject* obj = list->Objects(i);
    if (obj == nullptr) continue;
    list->PutObject(i, nullptr);
    // The same object may hang on several lines: for slots A, B, A the second A is already in the
    // set and is not deleted again. The set compares addresses and never touches the freed object.
    if (freed.insert(obj).second) delete obj;
  }
}

void freeStringListAndObjects(TStringList*& list) {
  freeStringListObjects(list);
  delete list;
  list = nullptr;
}

void freeStringListAndObjects(std::unique_ptr<TStringList>& list) {
  freeStringListObjects(list.get());
  list.reset();
}
