/*
 * Turns user texts from the Skype client into contacts, name lists, property values and a video
 * flag. Each doParseNewData reads the sub-matches of its class's PATTERN and stores the results in
 * the object, where the getters find them until the next parse. The contact list applies a second
 * pattern repeatedly to split its text into profiles, and raises when the pieces do not account
 * for the whole.
 */
#include "skype/skype_user_parsers.h"

#include "foundation/text/text_filters.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TSKD_SkypeContactsList::TSKD_SkypeContactsList()
    : TSkypeData("TSKD_SkypeContactsList", PATTERN),
      profilePattern_(newSkypeItemPattern(PROFILE_PATTERN, true)) {}

bool TSKD_SkypeContactsList::doParseNewData(const std::string&) {
  // Cleared first, so that parsing again replaces the contacts and an empty list gives a count of
  // 0.
  contacts_.clear();
  const std::string profiles = trimmedSubMatch(1);
  if (profiles.empty()) return true;
  contacts_.reserve(size_t(SKYPE_MAX_CONTACTS));
  TRegExprHolder& profile = *profilePattern_;
  // Adds up the lengths of the whole matches. In "a;A;;;;ONLINE;;FALSE;hi,b;B;;;;AWAY;;TRUE;" the
  // first match has 24 characters with its closing comma and the second 18, together the full 42.
  size_t consumed = 0;
  for (bool found = profile.exec(profiles); found; found = profile.execNext()) {
    consumed += regExprSubMatch(profile, 0).size();
    // Sub-match 10 is what ended the profile: a "," before another profile, or nothing at the end
    // of the text.
    const std::string end = regExprSubMatch(profile, 10);
    if (profile.getHighestMatchedSubExpr() != 10 || (end != "," && !end.empty()))
      throw Exception("(TSKD_SkypeContactsList.doParseNewData) Invalid number of fields found.");
    // Checked before the contact is added, so 1000 contacts pass and the next one raises.
    if (int32_t(contacts_.size()) >= SKYPE_MAX_CONTACTS)
      throw Exception(
          "(TSKD_SkypeContactsList.doParseNewData) Too many contacts found in the contact list.");
    auto field = [&](int32_t index) { return Trim(regExprSubMatch(profile, index)); };
    IPtr<ISkypeContact> contact(new TSkypeContact());
    contact->setSkypeName(field(1));
    contact->setFullName(field(2));
    contact->setHome(field(3));
    contact->setOffice(field(4));
    contact->setMobile(field(5));
    contact->setOnlineStatus(field(6));
    contact->setDisplayName(field(7));
    contact->setCanLeaveVoiceMail(stringToBoolean(field(8)));
    contact->setMoodMessage(field(9));
    contacts_.push_back(contact);
  }
  // A text that holds profiles is nothing but whole profiles.
  if (consumed < profiles.size() && profiles.find(';') != std::string::npos)
    throw Exception("(TSKD_SkypeContactsList.doParseNewData) Invalid number of fields found.");
  // Gives back the room reserved for the maximum, as the list stays in the object after parsing.
  contacts_.shrink_to_fit();
  return true;
}

IPtr<ISkypeContact> TSKD_SkypeContactsList::getSkypeContactByNdx(int32_t index) {
  return skypeListItem(
      contacts_, index,
      "(TSKD_SkypeContactsList.getSkypeContactByNdx) Invalid contact list array index.");
}

bool TSKD_SkypeContactsList::getIsMember(const std::string& skypeName) {
  if (skypeName.empty())
    throw Exception("(TSKD_SkypeContactsList.getIsMember) The Skype name is empty.");
  // SameText ignores case, so "Bob" finds "bob".
  for (const IPtr<ISkypeContact>& contact : contacts_)
    if (SameText(contact->getSkypeName(), skypeName)) return true;
  return false;
}

bool TSKD_SkypeUserSearchResults::doParseNewData(const std::string&) {
  userNames_.clear();
  // Sub-match 2 takes part only when something follows the word. "USERS" alone leaves the list
  // empty, and "USERS a,b" gives two names.
  if (highestMatchedSubExpr() > 1) userNames_ = splitStringToArray(trimmedSubMatch(2), ',', false);
  return true;
}

std::string TSKD_SkypeUserSearchResults::getSkypeUserByNdx(int32_t index) {
  return skypeListItem(
      userNames_, index,
      "(TSKD_SkypeUserSearchResults.getSkypeUserByNdx) Invalid skype user list array index.");
}

bool TSKD_SkypeUserPropertyValue::doParseNewData(const std::string&) {
  // The value is reset because a text may carry none: "USER bob BUDDYSTATUS 3" sets it to "3",
  // while "USER bob BUDDYSTATUS" leaves an empty string.
  propertyValue_ = Variant(std::string());
  userName_ = trimmedSubMatch(1);
  propertyName_ = trimmedSubMatch(2);
  if (highestMatchedSubExpr() > 3) propertyValue_ = Variant(trimmedSubMatch(4));
  return true;
}

bool TSKD_IsVideoCapable::doParseNewData(const std::string& text) {
  skypeDataTrace("(TSKD_IsVideoCapable.doParseNewData) newData: " + text);
  record_.userName = trimmedSubMatch(1);
  record_.isVideoCapable = stringToBoolean(trimmedSubMatch(2));
  return true;
}
