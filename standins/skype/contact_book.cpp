/*
 * Reads contacts from semicolon-separated lines into a map keyed by handle, keeps a separate list
 * of waiting requests, and formats single profiles for the contact list reply. Handles are
 * compared exactly, case included. The map and the list don't update each other, so a caller that
 * accepts or removes someone has to change both as needed.
 */
#include "contact_book.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace skstandin {

std::string profileField(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  return out;
}

std::optional<bool> parseFlag(const std::string& text) {
  const std::string t = LowerCase(Trim(text));
  if (t == "true" || t == "1" || t == "yes") return true;
  if (t == "false" || t == "0" || t == "no") return false;
  return std::nullopt;
}

// Contacts are stored line by line, so when a bad line ends the load, those from the lines before
// it remain in the book.
bool ContactBook::load(const std::string& text, std::string& error) {
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines count as well, so the number in the error is the line's place in the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    std::vector<std::string> f;
    size_t p = 0;
    for (;;) {
      const size_t semi = line.find(';', p);
      // Empty fields are kept to hold the positions: "ann;;Annie" gives "ann", "" and "Annie".
      f.push_back(line.substr(p, semi == std::string::npos ? std::string::npos : semi - p));
      if (semi == std::string::npos) break;
      p = semi + 1;
    }
    // Pads a short line with empty fields, so f[1] to f[7] can be read even for "ann" alone;
    // fields past the eighth are dropped.
    f.resize(8);
    Contact c;
    c.handle = Trim(f[0]);
    c.fullName = f[1];
    c.displayName = f[2];
    // An empty field means the default 3, while text that is no number becomes -1 and fails the
    // range check below.
    const int buddy = f[3].empty() ? 3 : StrToIntDef(Trim(f[3]), -1);
    const auto authorized = f[4].empty() ? std::optional<bool>(true) : parseFlag(f[4]);
    const auto blocked = f[5].empty() ? std::optional<bool>(false) : parseFlag(f[5]);
    if (c.handle.empty() || buddy < 0 || buddy > 3 || !authorized || !blocked) {
      error = "bad contact line " + std::to_string(lineNumber) + ": " + line;
      return false;
    }
    c.buddy = buddy;
    c.authorized = *authorized;
    c.blocked = *blocked;
    c.status = Trim(f[6]);
    c.mood = f[7];
    // A later line with the same handle replaces the earlier contact completely.
    contacts_[c.handle] = c;
  }
  return true;
}

Contact* ContactBook::find(const std::string& handle) {
  auto it = contacts_.find(handle);
  return it == contacts_.end() ? nullptr : &it->second;
}

const Contact* ContactBook::find(const std::string& handle) const {
  auto it = contacts_.find(handle);
  return it == contacts_.end() ? nullptr : &it->second;
}

Contact& ContactBook::ensure(const std::string& handle) {
  auto [it, made] = contacts_.try_emplace(handle);
  // Contact's own defaults describe a full, authorized contact, which profiles() would list. A
  // handle first met here must not appear there, so both are lowered; an existing contact is left
  // as it is.
  if (made) {
    it->second.handle = handle;
    it->second.buddy = 0;
    it->second.authorized = false;
  }
  return it->second;
}

void ContactBook::remove(const std::string& handle) { contacts_.erase(handle); }

void ContactBook::addRequest(const std::string& from, const std::string& text) {
  // Keeps one entry per sender: a repeated request replaces the old text and moves to the end of
  // the list.
  removeRequest(from);
  waiting_.emplace_back(from, text);
}

bool ContactBook::removeRequest(const std::string& from) {
  const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [&](const auto& w) { return w.first == from; });
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  return true;
}

std::string ContactBook::profile(const Contact& c, const std::string& onlineStatus) {
  // SkypeName;FullName;Home;Office;Mobile;OnlineStatus;DisplayName;TRUE|FALSE;MoodMessage
  return profileField(c.handle) + ";" + profileField(c.fullName) + ";;;;" +
         profileField(onlineStatus) + ";" + profileField(c.displayName) + ";" +
         (c.authorized ? "TRUE" : "FALSE") + ";" + profileField(c.mood);
}

}  // namespace skstandin
