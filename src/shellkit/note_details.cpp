/*
 * Gathers the details of an Evernote note, from an INI file or from a web page, and prepares them
 * for delivery. For the page, noteDetailsPageExpression supplies a script whose result array
 * noteDetailsOfPage reads by position, finding the tags through matching element IDs and comparing
 * them with the account's tags. The OAuth values come separately, from the query of a URL.
 * newStartRecordingReelwright then puts details and OAuth values into one request object.
 */
#include "shellkit/note_details.h"

#include <memory>

#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/ini_file.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "rtl/windows_1252.h"

namespace {

// Items of a list at ",", trimmed, empty ones dropped.
TDynamicStringArray listItems(const std::string& text) {
  TDynamicStringArray out;
  for (const std::string& item : splitStringToArray(text, ',', true)) {
    // Trimmed before the test for empty, so "a, ,b" gives "a" and "b" only.
    const std::string t = Trim(item);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// Writes the form that listItems reads back: "a" and "b" become "a,b", with no comma at the end.
std::string joined(const TDynamicStringArray& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

// "name=value" with both URL-encoded (the value as UTF-8).
std::string urlArgument(const std::string& name, const std::string& value) {
  // A list of one pair lets the general argument encoder do the escaping. The value is converted
  // first because the escapes stand for bytes: é is one byte in Windows-1252 but two in UTF-8.
  TDynamicNameVariantPairArray pair(1);
  pair[0].name = name;
  pair[0].value = Variant(rtl::windows1252ToUtf8(value));
  const std::string text = nameVariantPairArrayToCommandLineToUrlArguments(pair, true);
  return text.substr(1);  // without its "?"
}

// The expression's items, by place.
enum PageItem {
  // The order must match the array built in noteDetailsPageExpression; an item added in one place
  // has to be added at the same position in the other.
  kEmail,
  kNotebook,
  kTagInputCount,
  kTagInputId,
  kComment,
  kUserStatus,
  kExistingTags,
  kFirstValueList  // then pairs: the ID of an "as-values-" element, its value
};

}  // namespace

std::string evernoteNoteDetailsIniFileName() {
  return getSettingsFolder() + EVERNOTE_NOTE_DETAILS_INI_FILE_NAME;
}

TEvernoteNoteDetails loadEvernoteNoteDetails() {
  // A missing key reads as an empty string, so a first run yields empty details. User status and
  // orphan tags are not read here and keep their defaults.
  TIniFile ini(evernoteNoteDetailsIniFileName());
  const char* section = INI_SECTION_EVERNOTE_NOTE_DETAILS;
  TEvernoteNoteDetails d;
  d.emailAddress = ini.ReadString(section, INI_KEY_EVERNOTE_EMAIL_ADDRESS, "");
  d.notebook = ini.ReadString(section, INI_KEY_EVERNOTE_NOTEOBOOK, "");
  d.tags = listItems(ini.ReadString(section, INI_KEY_EVERNOTE_TAGS, ""));
  d.comment = ini.ReadString(section, INI_KEY_EVERNOTE_COMMENT, "");
  return d;
}

void saveEvernoteNoteDetails(const TEvernoteNoteDetails& details) {
  // The folder has to exist before the INI file can be written into it.
  ForceDirectories(getSettingsFolder());
  TIniFile ini(evernoteNoteDetailsIniFileName());
  const char* section = INI_SECTION_EVERNOTE_NOTE_DETAILS;
  ini.WriteString(section, INI_KEY_EVERNOTE_EMAIL_ADDRESS, details.emailAddress);
  ini.WriteString(section, INI_KEY_EVERNOTE_NOTEOBOOK, details.notebook);
  ini.WriteString(section, INI_KEY_EVERNOTE_TAGS, joined(details.tags));
  ini.WriteString(section, INI_KEY_EVERNOTE_COMMENT, details.comment);
  ini.UpdateFile();
}

int32_t stringToEvernoteUserStatus(const std::string& text) {
  // Upper and lower case do not matter, so "free" is accepted too; any other text, the empty one
  // included, raises.
  if (SameText(text, "Free")) return EVERNOTE_USER_STATUS_FREE;
  if (SameText(text, "Premium")) return EVERNOTE_USER_STATUS_PREMIUM;
  throw Exception("(stringToEvernoteUserStatus) Invalid string.");
}

std::string extractNumericSuffix(const std::optional<std::string>& nodeId) {
  if (!nodeId) throw Exception("(extractNumericSuffix) The DOM node is unassigned.");
  const std::string& id = *nodeId;
  if (id.empty()) throw Exception("(extractNumericSuffix) The DOM node's ID attribute is empty.");
  // Walks back from the end over the digits. For "as-input-12" it stops at 9, the length of the
  // prefix, and the result is "12".
  size_t digits = id.size();
  while (digits > 0 && id[digits - 1] >= '0' && id[digits - 1] <= '9') --digits;
  constexpr std::string_view kPrefix = "as-input-";
  // The length test must come before the substr, since digits - kPrefix.size() is unsigned and
  // would wrap for a short ID. The prefix need only stand directly before the digits; other text
  // may precede it.
  if (digits == id.size() || digits < kPrefix.size() ||
      std::string_view(id).substr(digits - kPrefix.size(), kPrefix.size()) != kPrefix)
    throw Exception(
        "(extractNumericSuffix) Unable to parse the DOM node's ID attribute is empty: " + id);
  return id.substr(digits);
}

std::string extractOneOAuthUrlArg(const TDynamicNameValuePairArray& pairs,
                                  const std::string& name) {
  const int at = findNameValuePair(name, pairs, true);
  if (at < 0)
    throw Exception(
        "(extractOneOAuthUrlArg) Unable to find the following URL argument in the name-value "
        "pair array created from the URL: " +
        name);
  return pairs[size_t(at)].value;
}

bool oauthValuesOfUrl(const std::string& url, TEvernoteOAuthValues& values) {
  TDynamicNameValuePairArray pairs;
  urlQueryToNameValuePairs(url, pairs);
  // All three names are looked for before any value is stored, so a false result leaves the
  // caller's values untouched. It also keeps extractOneOAuthUrlArg, which raises for a missing
  // name, from being called on an ordinary URL.
  for (const char* name : {"user_id", "oauth_token", "oauth_verifier"})
    if (!isNameValuePairPresent(name, pairs, true)) return false;
  values.userId = extractOneOAuthUrlArg(pairs, "user_id");
  values.token = extractOneOAuthUrlArg(pairs, "oauth_token");
  values.verifier = extractOneOAuthUrlArg(pairs, "oauth_verifier");
  return true;
}

std::string callbackContinuationUrl(const std::string& callbackUrl,
                                    const TEvernoteNoteDetails& details) {
  std::string url = callbackUrl + "&" + NOTE_CALLBACK_NO_RECURSE;
  bool first = true;
  const bool hadQuery = callbackUrl.find('?') != std::string::npos;
  // The values are appended in this order, and empty ones are left out altogether. Tags and user
  // status are not part of the URL.
  const std::pair<const char*, const std::string*> values[] = {
      {"emailAddress", &details.emailAddress},
      {"notebook", &details.notebook},
      {"comment", &details.comment}};
  for (const auto& [name, value] : values) {
    if (value->empty()) continue;
    url += (first && !hadQuery) ? "?" : "&";
    first = false;
    url += urlArgument(name, *value);
  }
  return url;
}

void splitOrphanTags(TDynamicStringArray& tags, const std::optional<std::string>& existing,
                     TDynamicStringArray& orphanTags) {
  // Cleared before the early returns, so orphans from an earlier call never remain.
  orphanTags.clear();
  // An absent text means that the account's tags are unknown, so no tag is called an orphan. A
  // text that is present but lists no tags is different: then every tag is one.
  if (tags.empty() || !existing) return;
  const TDynamicStringArray accountTags = listItems(*existing);
  if (accountTags.empty()) {
    orphanTags = tags;
    return;
  }
  TDynamicStringArray kept;
  for (const std::string& tag : tags) {
    bool found = false;
    // Compares in lower case but keeps the spelling and order of the note's tags. With tags "Work"
    // and "new" and account tags "work,home", "Work" is kept and "new" becomes an orphan.
    for (const std::string& own : accountTags)
      if (AnsiLowerCase(own) == AnsiLowerCase(tag)) found = true;
    (found ? kept : orphanTags).push_back(tag);
  }
  // Assigned only after the loop, which is still reading tags until then.
  tags = kept;
}

std::string noteDetailsPageExpression() {
  // The script returns seven fixed items in the order of PageItem, then an ID and a value for each
  // "as-values-" element. An element that is not on the page gives null at its place rather than
  // shifting the later items. The count is turned into a string to be of the same kind as the
  // other items.
  return R"JS((() => {
  const valueOf = e => e ? ("value" in e ? e.value : e.getAttribute("value")) : null;
  const byId = id => valueOf(document.getElementById(id));
  const tagInputs = [...document.querySelectorAll("[name]")].filter(
      e => (e.getAttribute("name") || "").toLowerCase() === "editevernotetags");
  const out = [byId("emailAddress"), byId("everNotebooks"), String(tagInputs.length),
               tagInputs.length ? tagInputs[0].id : null, byId("editCommentHidden"),
               byId("editUserStatusHidden"), byId("editTagsHidden")];
  for (const e of document.querySelectorAll("[id^='as-values-']")) {
    out.push(e.id, e.getAttribute("value") || "");
  }
  return out;
})())JS";
}

TEvernoteNoteDetails noteDetailsOfPage(const std::vector<std::optional<std::string>>& items) {
  // A place past the end reads as absent, so a short result is handled like a page without those
  // elements.
  auto item = [&](size_t at) -> std::optional<std::string> {
    return at < items.size() ? items[at] : std::nullopt;
  };
  TEvernoteNoteDetails d;
  if (auto v = item(kEmail)) d.emailAddress = *v;
  if (auto v = item(kNotebook)) d.notebook = *v;
  // Without a tag input on the page the tags stay empty and no ID is parsed. With several, the
  // script passes on the ID of the first.
  if (item(kTagInputCount).value_or("0") != "0") {
    const std::string digits = extractNumericSuffix(item(kTagInputId));
    // The number ties the two elements together: the tags typed into "as-input-12" are held by
    // "as-values-12".
    const std::string valuesId = "as-values-" + digits;
    std::optional<std::string> values;
    // Steps over ID and value pairs; the at + 1 bound ignores a last ID that has no value. If an
    // ID occurs twice, the later value wins.
    for (size_t at = kFirstValueList; at + 1 < items.size(); at += 2)
      if (items[at] && *items[at] == valuesId) values = items[at + 1].value_or("");
    if (!values)
      throw Exception(
          "(OnExploreDOM_grabdetails) Unable to find the hidden autoSuggest text element using "
          "an ID attribute value of : " +
          valuesId);
    d.tags = listItems(*values);
  }
  if (auto v = item(kComment)) d.comment = *v;
  // A missing status element leaves the default in place, but one with an unknown text raises and
  // no details are returned.
  if (auto v = item(kUserStatus)) d.userStatus = stringToEvernoteUserStatus(*v);
  // Has to follow the filling of d.tags, which it compares with the account's tags and may
  // shorten.
  splitOrphanTags(d.tags, item(kExistingTags), d.orphanTags);
  return d;
}

IPtr<IStartRecordingReelwright> newStartRecordingReelwright(const TEvernoteNoteDetails& details,
                                                            const TEvernoteOAuthValues& oauth) {
  IPtr<IStartRecordingReelwright> r(new TStartRecordingReelwright());
  // Email and Evernote delivery are both requested, and FTP is switched off below.
  r->setEmailDeliveryRequested(true);
  r->setDestEmailAddress(details.emailAddress);
  r->setEvernoteDelivery(true);
  r->setEvernoteNotebook(details.notebook);
  r->setEvernoteTags(details.tags);
  // Orphan tags are handed over apart from the tags, so they must have been split off beforehand,
  // as noteDetailsOfPage does.
  r->setEvernoteOrphanTags(details.orphanTags);
  r->setEvernoteComment(details.comment);
  r->setDestSkypeHandle("");
  r->setUserStatus(details.userStatus);
  r->setOAuthUserID(oauth.userId);
  r->setOAuthToken(oauth.token);
  r->setOAuthVerifier(oauth.verifier);
  r->setFtpDeliveryRequested(false);
  return r;
}
