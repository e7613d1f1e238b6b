/*
 * Keeps INI text as a list of raw lines and classifies them anew on each lookup, so comments and
 * unknown lines survive an edit. Reads by file name go through withIniDocument and its
 * mutex-guarded cache of parsed documents. Writes go through updateIniDocument, which reads the
 * file afresh, lets a callback edit the document and replaces the whole file under a second mutex.
 * TIniFile and the private-profile functions add defaults, conversions and entry checks on top.
 */
#include "plat/ini_file.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "plat/whole_file_replace.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

using plat::detail::fail;

namespace plat::detail {
namespace {

// Strips control characters as well as spaces. Without the unsigned cast, bytes from 0x80 up could
// be negative as char and would be trimmed too.
std::string_view trimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Section and key names: trimmed, without regard to case on the Windows-1252 table.
bool sameName(std::string_view a, std::string_view b) {
  return AnsiSameText(trimView(a), trimView(b));
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class LineKind { blank, comment, section, key, other };

// The views point into the text given to classify, so a Line must not outlive that string or a
// change to it.
struct Line {
  LineKind kind;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // raw text after "="
};

Line classify(std::string_view raw) {
  std::string_view t = trimView(raw);
  if (t.empty()) return {LineKind::blank, {}, {}};
  if (t[0] == ';') return {LineKind::comment, {}, {}};
  if (t[0] == '[') {
    // The last bracket ends the name: "[a]b] x" names the section "a]b". Without a closing bracket
    // the rest of the line is the name.
    size_t close = t.rfind(']');
    std::string_view name = close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1);
    return {LineKind::section, trimView(name), {}};
  }
  // The first "=" splits the line: "a = b=c" gives the name "a" and the raw value " b=c". A line
  // starting with "=" is a key with an empty name.
  size_t eq = raw.find('=');
  if (eq != std::string_view::npos)
    return {LineKind::key, trimView(raw.substr(0, eq)), raw.substr(eq + 1)};
  return {LineKind::other, {}, {}};
}

// Blanks inside a matching pair of quotes are kept, those outside are not. The size check keeps a
// lone quote from counting as both ends.
std::string valueAsRead(std::string_view raw) {
  std::string_view v = trimView(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

std::string headerLine(std::string_view section) { return "[" + std::string(section) + "]"; }

std::string keyLine(std::string_view key, std::string_view value) {
  return std::string(trimView(key)) + "=" + std::string(value);
}

std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

}  // namespace
}  // namespace plat::detail

namespace plat {

using namespace detail;

IniDocument::IniDocument(std::string_view text) {
  // Byte-order marks (some tools repeat them) are no part of the first line: one left there
  // would be read as text now and dropped when the written file is read again.
  while (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  size_t pos = 0;
  // A line feed at the very end adds no empty line: "a\r\nb\n" gives "a" and "b", and pos then
  // equals the size, which ends the loop.
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
}

// Each line gets CR LF, the last one too, so a file with bare line feeds changes its endings when
// written back.
std::string IniDocument::text() const {
  std::string out;
  for (const std::string& l : lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

namespace {

// [begin, end) of the body of the first section named `section`; begin is the header's index.
bool findSection(const std::vector<std::string>& lines, std::string_view section, size_t& header,
                 size_t& end, size_t from = 0) {
  // The first section of that name wins; later ones are not merged in. header and end are set only
  // when the result is true.
  for (size_t i = from; i < lines.size(); ++i) {
    Line l = classify(lines[i]);
    if (l.kind != LineKind::section || !sameName(l.name, section)) continue;
    header = i;
    end = i + 1;
    while (end < lines.size() && classify(lines[end]).kind != LineKind::section) ++end;
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> IniDocument::sections() const {
  std::vector<std::string> out;
  for (const std::string& raw : lines_) {
    Line l = classify(raw);
    if (l.kind != LineKind::section) continue;
    bool seen = false;
    for (const std::string& s : out) seen = seen || sameName(s, l.name);
    if (!seen) out.emplace_back(l.name);
  }
  return out;
}

bool IniDocument::hasSection(std::string_view section) const {
  size_t h, e;
  return findSection(lines_, section, h, e);
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
  std::vector<std::string> out;
  size_t h, e;
  if (!findSection(lines_, section, h, e)) return out;
  for (size_t i = h + 1; i < e; ++i) {
    Line l = classify(lines_[i]);
    if (l.kind != LineKind::key) continue;
    bool seen = false;
    for (const std::string& k : out) seen = seen || sameName(k, l.name);
    if (!seen) out.emplace_back(l.name);
  }
  return out;
}

// The first matching key wins, and out is left alone when there is none.
bool IniDocument::rawValue(std::string_view section, std::string_view key, std::string& out) const {
  size_t h, e;
  if (!findSection(lines_, section, h, e)) return false;
  for (size_t i = h + 1; i < e; ++i) {
    Line l = classify(lines_[i]);
    if (l.kind == LineKind::key && sameName(l.name, key)) {
      out = std::string(trimView(l.value));
      return true;
    }
  }
  return false;
}

bool IniDocument::value(std::string_view section, std::string_view key, std::string& out) const {
  if (!rawValue(section, key, out)) return false;
  out = valueAsRead(out);
  return true;
}

// The texts must already satisfy iniEntryFault: a line break stored inside one line would split it
// in two when the file is read again.
void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  size_t h, e;
  if (!findSection(lines_, section, h, e)) {
    if (!lines_.empty() && classify(lines_.back()).kind != LineKind::blank) lines_.emplace_back();
    lines_.push_back(headerLine(trimView(section)));
    lines_.push_back(keyLine(key, value));
    return;
  }
  size_t last = h;  // the section's last non-blank line
  for (size_t i = h + 1; i < e; ++i) {
    Line l = classify(lines_[i]);
    if (l.kind == LineKind::key && sameName(l.name, key)) {
      lines_[i] = keyLine(l.name, value);
      return;
    }
    if (l.kind != LineKind::blank) last = i;
  }
  // Inserting after the last non-blank line keeps the gap before the next header. For "[A]",
  // "x=1", "", "[B]" last is 1, so the new key goes to index 2, directly below "x=1".
  lines_.insert(lines_.begin() + long(last + 1), keyLine(key, value));
}

void IniDocument::addSection(std::string_view section) {
  if (hasSection(section)) return;
  if (!lines_.empty() && classify(lines_.back()).kind != LineKind::blank) lines_.emplace_back();
  lines_.push_back(headerLine(trimView(section)));
}

bool IniDocument::eraseSection(std::string_view section) {
  bool any = false;
  size_t h, e;
  // An erase shifts the lines behind it, so the search starts over with fresh indexes.
  while (findSection(lines_, section, h, e)) {
    lines_.erase(lines_.begin() + long(h), lines_.begin() + long(e));
    any = true;
  }
  return any;
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key) {
  size_t h, e;
  if (!findSection(lines_, section, h, e)) return false;
  bool any = false;
  // Going backwards, an erase does not shift the lines still to visit. i is compared before it is
  // decremented, so the last index visited is h + 1.
  for (size_t i = e; i-- > h + 1;) {
    Line l = classify(lines_[i]);
    if (l.kind == LineKind::key && sameName(l.name, key)) {
      lines_.erase(lines_.begin() + long(i));
      any = true;
    }
  }
  return any;
}

namespace {

// The documents read so far, each with what its file was then: a read of a file that is still
// the one read (the same inode, size, change and modification times) takes the document from
// here, without reading and parsing the file again. A change through updateIniDocument renames
// a new file into place (a new inode); another writer changes the times. The file system stamps
// times coarsely (a few milliseconds), so a file changed just before it was read is not kept:
// a second change within the same stamp would look unchanged.
struct CachedIniDocument {
  struct stat file;
  IniDocument doc;
};
constexpr size_t kMostCachedIniFiles = 64;

std::mutex& iniCacheMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, CachedIniDocument>& iniCache() {
  static std::map<std::string, CachedIniDocument> cache;
  return cache;
}

constexpr int64_t kSettledNs = 100'000'000;  // a file this long unchanged is kept

int64_t nanos(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool settled(const struct stat& st) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The later stamp counts, since ctime also moves when a program sets mtime back. A stamp in the
  // future gives a negative age and is not settled.
  return nanos(now) - std::max(nanos(st.st_mtim), nanos(st.st_ctim)) >= kSettledNs;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Runs use() on the file's document, from the cache while the file is unchanged; false (with
// the last error, use() not run) when the file cannot be read.
bool withIniDocument(const std::string& fileName,
                     const std::function<void(const IniDocument&)>& use) {
  const std::string os = resolveExisting(fileName);
  struct stat before {};
  // Whatever does not qualify for the cache still goes to readWholeFile below, so its failure is
  // reported from there.
  const bool exact = !os.empty() && ::stat(os.c_str(), &before) == 0 && S_ISREG(before.st_mode);
  if (exact) {
    std::lock_guard lock(iniCacheMutex());
    auto it = iniCache().find(os);
    if (it != iniCache().end() && sameFile(it->second.file, before)) {
      // The mutex stays held during use(), because another thread could otherwise clear the map
      // under it. use() must not read an INI file through this cache again, as the mutex is not
      // recursive.
      use(it->second.doc);
      return true;
    }
  }
  std::string text;
  if (!readWholeFile(fileName, text)) return false;
  IniDocument doc(text);
  struct stat after {};
  // Equal results before and after the read tie the parsed text to the stamps stored with it. A
  // file altered in between is used once but not cached.
  if (exact && ::stat(os.c_str(), &after) == 0 && sameFile(before, after) && settled(after)) {
    std::lock_guard lock(iniCacheMutex());
    // At the limit the whole cache is dropped; the files are parsed again when next read.
    if (iniCache().size() >= kMostCachedIniFiles) iniCache().clear();
    iniCache()[os] = CachedIniDocument{after, doc};
  }
  use(doc);
  return true;
}

}  // namespace

// The reset comes first, so a failed read leaves an empty document instead of the caller's old
// one.
bool loadIniDocument(const std::string& fileName, IniDocument& doc) {
  doc = IniDocument();
  return withIniDocument(fileName, [&](const IniDocument& read) { doc = read; });
}

bool iniValue(const std::string& fileName, std::string_view section, std::string_view key,
              std::string& out) {
  bool found = false;
  withIniDocument(fileName, [&](const IniDocument& doc) { found = doc.value(section, key, out); });
  return found;
}

// Returns true as well when change returns false; the file is then not written.
bool updateIniDocument(const std::string& fileName,
                       const std::function<bool(IniDocument&)>& change) {
  // Held from the read to the replacement; otherwise two threads could start from the same text
  // and one change would be lost. change must not call this function again, as the mutex is not
  // recursive.
  std::lock_guard<std::mutex> lock(writeMutex());
  std::string os = resolveExisting(fileName);
  if (os.empty()) {
    return fail(ERROR_PATH_NOT_FOUND, false);
  }
  std::string text;
  if (!readWholeFile(os, text)) {
    // A missing file counts as empty text. Other read failures stop here, since going on would
    // replace existing content with the new entry alone.
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return false;
  }
  IniDocument doc(text);
  if (!change(doc)) return true;
  // A byte-order mark that the file began with stays at its start.
  const std::string_view bom =
      std::string_view(text).starts_with(kUtf8Bom) ? kUtf8Bom : std::string_view();
  return replaceWholeFile(os, std::string(bom) + doc.text(), false);
}

// Returns why an entry would not read back as written, or an empty string. Key "a=b" with value
// "1" would be stored as "a=b=1" and read as key "a", value "b=1".
std::string iniEntryFault(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasLineBreak = [](std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
  };
  if (hasLineBreak(section)) return "a section name can not hold a line break";
  if (hasLineBreak(key)) return "a key can not hold a line break";
  if (key.find('=') != std::string_view::npos)
    return "a key can not hold \"=\": " + std::string(key);
  // Trimmed first, because classify also judges the first character after trimming: " ;x" would
  // come back as a comment.
  const std::string_view name = trimView(key);
  if (!name.empty() && (name.front() == ';' || name.front() == '['))
    return "a key can not begin with \";\" or \"[\": " + std::string(key);
  if (hasLineBreak(value)) return "a value can not hold a line break";
  return {};
}

}  // namespace plat

// ---- TIniFile ----

namespace {

[[noreturn]] void raiseWriteError(const std::string& fileName) {
  throw EIniFileException("Unable to write to " + fileName);
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) {
  return GetPrivateProfileString(section, ident, def, fileName_);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  // Checked before the update starts, so a refused entry leaves the file as it was.
  const std::string fault = plat::iniEntryFault(section, ident, value);
  if (!fault.empty()) throw EIniFileException("Unable to write to " + fileName_ + ": " + fault);
  bool ok = plat::updateIniDocument(fileName_, [&](plat::IniDocument& doc) {
    doc.set(section, ident, value);
    return true;
  });
  if (!ok) raiseWriteError(fileName_);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
  std::string s = ReadString(section, ident, "");
  // Rewrites the C prefix: "0x1F" becomes "$1F". A bare "0x" or a signed "-0x1F" is passed on
  // unchanged.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  return StrToIntDef(s, def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

// The default travels through ReadInteger as 1 or 0, and any nonzero number reads as true.
bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) {
  std::string s = ReadString(section, ident, "");
  return s.empty() ? def : StrToFloatDef(s, def);
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

// Missing, empty and unconvertible values give def; exceptions other than EConvertError reach the
// caller.
TDateTime TIniFile::ReadDate(std::string_view section, std::string_view ident, TDateTime def) {
  std::string s = ReadString(section, ident, "");
  if (s.empty()) return def;
  try {
    return StrToDate(s);
  } catch (const EConvertError&) {
    return def;
  }
}

void TIniFile::WriteDate(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

TDateTime TIniFile::ReadDateTime(std::string_view section, std::string_view ident, TDateTime def) {
  std::string s = ReadString(section, ident, "");
  if (s.empty()) return def;
  try {
    return StrToDateTime(s);
  } catch (const EConvertError&) {
    return def;
  }
}

void TIniFile::WriteDateTime(std::string_view section, std::string_view ident, TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

void TIniFile::ReadSection(std::string_view section, std::vector<std::string>& keys) {
  plat::IniDocument doc;
  plat::loadIniDocument(fileName_, doc);
  keys = doc.keys(section);
}

void TIniFile::ReadSections(std::vector<std::string>& sections) {
  plat::IniDocument doc;
  plat::loadIniDocument(fileName_, doc);
  sections = doc.sections();
}

// Lines are rebuilt from the values as read, so enclosing quotes are gone and a repeated key
// appears once, with its first value.
void TIniFile::ReadSectionValues(std::string_view section, std::vector<std::string>& lines) {
  plat::IniDocument doc;
  plat::loadIniDocument(fileName_, doc);
  lines.clear();
  for (const std::string& key : doc.keys(section)) {
    std::string v;
    doc.value(section, key, v);
    lines.push_back(key + "=" + v);
  }
}

// A section with a header but no keys counts as absent here, unlike in IniDocument::hasSection.
bool TIniFile::SectionExists(std::string_view section) {
  std::vector<std::string> keys;
  ReadSection(section, keys);
  return !keys.empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) {
  plat::IniDocument doc;
  plat::loadIniDocument(fileName_, doc);
  std::string v;
  return doc.value(section, ident, v);
}

void TIniFile::EraseSection(std::string_view section) {
  std::string s(section);
  // The null key selects removal of the whole section. A section that is not there raises nothing,
  // because an update without changes succeeds.
  if (!WritePrivateProfileString(s.c_str(), nullptr, nullptr, fileName_))
    raiseWriteError(fileName_);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  std::string s(section), k(ident);
  WritePrivateProfileString(s.c_str(), k.c_str(), nullptr, fileName_);
}

// ---- private-profile functions ----

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, const std::string& fileName) {
  std::string v;
  if (plat::iniValue(fileName, section, key, v)) return v;
  return std::string(def);
}

// Null pointers choose the action: no key erases the section, a key without a value deletes the
// key. An empty value is not null and is stored as "key=".
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& fileName) {
  if (!section || !plat::iniEntryFault(section, key ? key : "", value ? value : "").empty()) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  bool ok = plat::updateIniDocument(fileName, [&](plat::IniDocument& doc) {
    if (!key) return doc.eraseSection(section);
    if (!value) return doc.deleteKey(section, key);
    doc.set(section, key, value);
    return true;
  });
  return ok ? 1 : 0;
}

// Reads one optional sign and then decimal digits up to the first other character: "-12abc" gives
// v = 12 and returns 4294967284, the unsigned form of -12. Without a digit there, def is returned.
// "0x10" gives 0, as the "x" ends the number.
UINT GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                          const std::string& fileName) {
  std::string s = GetPrivateProfileString(section, key, "", fileName);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return UINT(def);
  uint32_t v = 0;
  // Unsigned arithmetic wraps modulo 2^32 instead of overflowing: "4294967297" ends as 1.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + uint32_t(s[i] - '0');
  return negative ? UINT(0u - v) : UINT(v);
}
