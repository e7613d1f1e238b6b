#pragma once
// An account's contacts (names, buddy status 0-3, authorized, blocked, a fixed online status or
// none, mood, video capable) and its waiting list of contact requests with their texts, in
// arrival order. Formats the contact list reply, whose fields have no quoting: "," and ";" are
// dropped from every value a person typed, so a field never breaks the reply. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skstandin {

struct Contact {
  std::string handle;
  std::string fullName;
  std::string displayName;
  int buddy = 3;
  bool authorized = true;
  bool blocked = false;
  std::string status;  // "": follows who runs
  std::string mood;
  bool video = true;
};

class ContactBook {
 public:
  // One contact a line: "handle;FullName;DisplayName;buddy;authorized;blocked;status;mood"
  // (fields after the handle may be left out); false with `error` naming the bad line.
  bool load(const std::string& text, std::string& error);

  Contact* find(const std::string& handle);
  const Contact* find(const std::string& handle) const;
  // The contact, made with buddy status 0 and not authorized when it is new.
  Contact& ensure(const std::string& handle);
  void remove(const std::string& handle);
  const std::map<std::string, Contact>& all() const { return contacts_; }

  void addRequest(const std::string& from, const std::string& text);
  // Takes `from` off the waiting list; whether it was on it.
  bool removeRequest(const std::string& from);
  const std::vector<std::pair<std::string, std::string>>& waiting() const { return waiting_; }

  // "AUTH_CONTACTS_PROFILES " and a profile per contact with buddy status 3 (at most 1000),
  // joined by ","; onlineStatus gives each contact's status.
  template <class OnlineStatus>
  std::string profiles(OnlineStatus onlineStatus) const {
    std::string out = "AUTH_CONTACTS_PROFILES ";
    int count = 0;
    for (const auto& [handle, c] : contacts_) {
      if (c.buddy != 3 || count == 1000) continue;
      if (count++) out += ",";
      out += profile(c, onlineStatus(c));
    }
    return out;
  }

 private:
  static std::string profile(const Contact& c, const std::string& onlineStatus);

  std::map<std::string, Contact> contacts_;
  std::vector<std::pair<std::string, std::string>> waiting_;
};

// The value as the client writes it into a list: its own words, "," and ";" kept; only line
// ends and zero bytes, which would end the text, are dropped.
std::string profileField(const std::string& value);
// "TRUE"/"true"/"1"/"yes" and the like; nullopt when neither.
std::optional<bool> parseFlag(const std::string& text);

}  // namespace skstandin
