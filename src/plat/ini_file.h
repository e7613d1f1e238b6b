#pragma once
// Ini files with the operating system's private-profile rules:
//  - sections and keys are found without regard to case, accented letters included (the
//    Windows-1252 table of the runtime); the first of a repeated
//    section or key counts; the order of sections, keys, comments (";" lines) and blank lines
//    is kept;
//  - a value is read trimmed of surrounding blanks, and a pair of quotes (" or ') around the
//    whole value is removed; values are written as given;
//  - every change is written at once: the whole file is read, changed and put back through a
//    temporary file in the same folder and a rename, so a reader never sees half a file;
//    changes from threads of this process are serialized (between processes the last writer
//    wins, change by change);
//  - a missing file, section or key reads as the default; a missing folder is never created;
//  - a file is read and parsed again only when it has changed since it was last read (its
//    inode, size or times differ): repeated reads of one setting cost a stat, not a read;
//  - lines are written with "\r\n" and read with "\r\n" or "\n"; a UTF-8 byte-order mark at
//    the start of a file is skipped when read and kept when the file is rewritten;
//  - what would not read back as written is refused before anything is written: a line
//    break in a section, key or value, a key holding "=" or beginning with ";" or "[".
// File names are system texts (paths.h); an existing file is found without regard to case; a
// relative name is taken from the current folder.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"
#include "rtl/datetime.h"
#include "rtl/object.h"

namespace plat {

// The lines of an ini file and the lookups on them.
class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view text);
  std::string text() const;  // every line followed by "\r\n"

  std::vector<std::string> sections() const;  // as written, in order, each name once
  bool hasSection(std::string_view section) const;
  std::vector<std::string> keys(std::string_view section) const;  // in order, each once
  // The value as read (trimmed, quotes removed); false when the section or key is absent.
  bool value(std::string_view section, std::string_view key, std::string& out) const;
  // The same, trimmed only: quotes are kept.
  bool rawValue(std::string_view section, std::string_view key, std::string& out) const;

  // Replaces the key's line, or adds the key after the section's last line, or adds the
  // section (after a blank line) at the end of the file.
  void set(std::string_view section, std::string_view key, std::string_view value);
  void addSection(std::string_view section);                       // nothing when present
  bool eraseSection(std::string_view section);                     // every section of the name
  bool deleteKey(std::string_view section, std::string_view key);  // false when absent

 private:
  std::vector<std::string> lines_;
};

// Why the entry cannot be written so that it reads back as written; empty when it can.
std::string iniEntryFault(std::string_view section, std::string_view key, std::string_view value);

// Reads the file; false (with the last error) and an empty document when it cannot be read.
bool loadIniDocument(const std::string& fileName, IniDocument& doc);
// The value of a key as IniDocument::value reads it; false when the file, section or key is
// absent. A file read before and unchanged since is not read again.
bool iniValue(const std::string& fileName, std::string_view section, std::string_view key,
              std::string& out);
// Reads the file (a missing file is empty), lets `change` edit it and, when it returns true,
// writes it back atomically. False with the last error when the file cannot be written.
bool updateIniDocument(const std::string& fileName,
                       const std::function<bool(IniDocument&)>& change);

}  // namespace plat

// The class library's ini file. Reads go to the file each time; writes reach the disk at once.
// A write that cannot be done raises EIniFileException "Unable to write to <file name>", with
// the reason after ": " when the entry itself cannot be written (nothing is written then).
class TIniFile : public TObject {
 public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  ~TIniFile() override = default;
  RTL_CLASS_NAME(TIniFile, TObject)

  const std::string& FileName() const { return fileName_; }

  virtual std::string ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def);
  virtual void WriteString(std::string_view section, std::string_view ident,
                           std::string_view value);
  // Decimal, or hexadecimal as "$1F" or "0x1F"; junk gives the default.
  virtual int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def);
  virtual void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  // Any non-zero integer is true; junk gives the default. Written as "1" / "0".
  virtual bool ReadBool(std::string_view section, std::string_view ident, bool def);
  virtual void WriteBool(std::string_view section, std::string_view ident, bool value);
  // Always with "." (FloatToStr / StrToFloat), never the machine's locale; junk gives the default.
  virtual double ReadFloat(std::string_view section, std::string_view ident, double def);
  virtual void WriteFloat(std::string_view section, std::string_view ident, double value);
  // In the fixed short date and long time formats (DateToStr / DateTimeToStr).
  virtual TDateTime ReadDate(std::string_view section, std::string_view ident, TDateTime def);
  virtual void WriteDate(std::string_view section, std::string_view ident, TDateTime value);
  virtual TDateTime ReadDateTime(std::string_view section, std::string_view ident, TDateTime def);
  virtual void WriteDateTime(std::string_view section, std::string_view ident, TDateTime value);

  // The key names of the section, in order (the list is cleared first).
  virtual void ReadSection(std::string_view section, std::vector<std::string>& keys);
  virtual void ReadSections(std::vector<std::string>& sections);
  // "key=value" lines of the section, values as read.
  virtual void ReadSectionValues(std::string_view section, std::vector<std::string>& lines);
  // As the class library has it: true when the section holds at least one key.
  virtual bool SectionExists(std::string_view section);
  virtual bool ValueExists(std::string_view section, std::string_view ident);
  virtual void EraseSection(std::string_view section);  // raises when it cannot write
  virtual void DeleteKey(std::string_view section, std::string_view ident);  // quiet on failure
  virtual void UpdateFile() {}  // writes are already on disk

 private:
  std::string fileName_;
};

// The private-profile functions in simple forms.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, const std::string& fileName);
// key == nullptr erases the section; value == nullptr deletes the key. FALSE with the last
// error when the file cannot be written, and FALSE with ERROR_INVALID_PARAMETER (nothing
// written) for an entry that iniEntryFault refuses.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& fileName);
// The leading decimal digits of the value ("12ab" -> 12); the default when there are none.
UINT GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                          const std::string& fileName);
