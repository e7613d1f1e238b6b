#pragma once
// The parsers of user texts: the contact list with the contacts' profiles, user search
// results, a user's property value and whether a user can do video; also the base of the
// property-value parsers. One thread parses into an object at a time; once handed out it is
// only read.
#include <cstdint>
#include <string>

#include "skype/skype_data.h"
#include "skype/skype_parser_interfaces.h"

// The most contacts one contact list holds.
inline constexpr int32_t SKYPE_MAX_CONTACTS = 1000;

class TSKD_SkypeContactsList : public TSkypeData, public virtual ISKD_SkypeContactsList {
 public:
  RTL_CLASS_NAME(TSKD_SkypeContactsList, TSkypeData)
  static constexpr const char* PATTERN = R"(AUTH_CONTACTS_PROFILES\s*(.*?)$)";
  // One profile: nine fields separated by ";" (SkypeName;FullName;Home;Office;Mobile;
  // OnlineStatus;DisplayName;TRUE|FALSE;MoodMessage), ended by the end of the text or by the ","
  // that begins the next profile. The client writes the contact's own words as they are, so
  // the fields are taken by position with the online status word and the flag as anchors (a
  // name may hold ";" where the numbers beside it leave no doubt), and the mood, the last
  // field, runs on over "," and ";" until a "," directly followed by a whole profile head: a
  // Skype name without blank, "," or ";", the fields up to the status word and the flag. Each
  // profile begins where the one before it ended.
  static constexpr const char* PROFILE_PATTERN =
      R"(([^;]*);(.*?);([^;]*);([^;]*);([^;]*);)"
      R"((UNKNOWN|ONLINE|OFFLINE|SKYPEME|AWAY|NA|DND|INVISIBLE|LOGGEDOUT);(.*?);((?i:TRUE|FALSE));)"
      R"((.*?)(,(?=[^;,\s]+;[^;]*;[^;]*;[^;]*;[^;]*;)"
      R"((?:UNKNOWN|ONLINE|OFFLINE|SKYPEME|AWAY|NA|DND|INVISIBLE|LOGGEDOUT);[^;]*;(?i:TRUE|FALSE);)|$))";
  TSKD_SkypeContactsList();

  int32_t getContactCount() override { return int32_t(contacts_.size()); }
  IPtr<ISkypeContact> getSkypeContactByNdx(int32_t index) override;
  bool getIsMember(const std::string& skypeName) override;

 protected:
  ~TSKD_SkypeContactsList() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  IPtr<TRegExprHolder> profilePattern_;
  TDynamicSkypeContactIntfArray contacts_;
};

class TSKD_SkypeUserSearchResults : public TSkypeData, public virtual ISKD_SkypeUserSearchResults {
 public:
  RTL_CLASS_NAME(TSKD_SkypeUserSearchResults, TSkypeData)
  // The list is sub-match 2 whole (a repeated group would keep only its last name). The client
  // answers a search with the searched word: USERS, or USERSWAITINGMYAUTHORIZATION.
  static constexpr const char* PATTERN = R"(USERS(?:WAITINGMYAUTHORIZATION)?(\s+(.*?))?$)";
  TSKD_SkypeUserSearchResults() : TSkypeData("TSKD_SkypeUserSearchResults", PATTERN) {}

  int32_t getUserCount() override { return int32_t(userNames_.size()); }
  std::string getSkypeUserByNdx(int32_t index) override;
  TDynamicStringArray getUserNames() override { return userNames_; }

 protected:
  ~TSKD_SkypeUserSearchResults() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TDynamicStringArray userNames_;
};

// The property name and its value; the derived classes add their key.
class TSKD_SkypePropertyValue : public TSkypeData, public virtual ISKD_SkypePropertyValue {
 public:
  RTL_CLASS_NAME(TSKD_SkypePropertyValue, TSkypeData)

  std::string getPropertyName() override { return propertyName_; }
  Variant getPropertyValue() override { return propertyValue_; }

 protected:
  using TSkypeData::TSkypeData;
  ~TSKD_SkypePropertyValue() override = default;

  std::string propertyName_;
  Variant propertyValue_;
};

class TSKD_SkypeUserPropertyValue : public TSKD_SkypePropertyValue,
                                    public virtual ISKD_SkypeUserPropertyValue {
 public:
  RTL_CLASS_NAME(TSKD_SkypeUserPropertyValue, TSKD_SkypePropertyValue)
  // The value is sub-match 4 whole (a repeated group would keep only its last word).
  static constexpr const char* PATTERN = R"(USER\s+(.+?)\s+(.+?)(\s+(.*?))?$)";
  TSKD_SkypeUserPropertyValue() : TSKD_SkypePropertyValue("TSKD_SkypeUserPropertyValue", PATTERN) {}

  std::string getPropertyName() override { return propertyName_; }
  Variant getPropertyValue() override { return propertyValue_; }
  std::string getUserName() override { return userName_; }

 protected:
  ~TSKD_SkypeUserPropertyValue() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  std::string userName_;
};

class TSKD_IsVideoCapable : public TSkypeData, public virtual ISKD_IsVideoCapable {
 public:
  RTL_CLASS_NAME(TSKD_IsVideoCapable, TSkypeData)
  static constexpr const char* PATTERN = R"(USER (\S+) IS_VIDEO_CAPABLE (.+)$)";
  TSKD_IsVideoCapable() : TSkypeData("TSKD_IsVideoCapable", PATTERN) {}

  TSKDRec_IsVideoCapable getIsVideoCapable() override { return record_; }

 protected:
  ~TSKD_IsVideoCapable() override = default;
  bool doParseNewData(const std::string& text) override;

 private:
  TSKDRec_IsVideoCapable record_;
};
