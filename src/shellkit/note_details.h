#pragma once
// The note details a remote user picks on the note service's page, and what the note details
// form does with them apart from its browser: the stored details (evernote-note-details.ini in
// the settings folder), the reading of the page's values, the tags split into the account's
// own and the orphan ones, the OAuth values of the callback address and the address the
// callback continues with. Pure text and file work: the GUI thread (it reads and writes the
// settings folder); it never opens an address.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/records/name_value_pairs.h"
#include "foundation/text/text_splitting.h"
#include "transport/skype_records.h"

// The stored details.
inline constexpr const char* EVERNOTE_NOTE_DETAILS_INI_FILE_NAME = "evernote-note-details.ini";
inline constexpr const char* INI_SECTION_EVERNOTE_NOTE_DETAILS = "EVERNOTE_NOTE_DETAILS";
inline constexpr const char* INI_KEY_EVERNOTE_EMAIL_ADDRESS = "EVERNOTE_EMAIL_ADDRESS";
inline constexpr const char* INI_KEY_EVERNOTE_NOTEOBOOK = "EVERNOTE_NOTEOBOOK";  // spelled so
inline constexpr const char* INI_KEY_EVERNOTE_TAGS = "EVERNOTE_TAGS";
inline constexpr const char* INI_KEY_EVERNOTE_COMMENT = "EVERNOTE_COMMENT";

// The settings (ini section MAIN_CONFIGURATION; every one empty by default, so that nothing
// leaves the machine unasked): the note-creation service's address (the page's folder, ending
// in "/"), and the note service's own web domain (where its sign-in runs). The system's own
// domain and the note-creation service's domain are the navigation filter's
// (foundation/web/browser_navigation_filter.h).
inline constexpr const char* INI_KEY_NOTE_CREATION_SERVICE_ADDRESS =
    "NOTE_CREATION_SERVICE_ADDRESS";
inline constexpr const char* INI_KEY_NOTE_PROVIDER_WEB_DOMAIN = "NOTE_PROVIDER_WEB_DOMAIN";

// The page's name, and the marker of a callback address already continued.
inline constexpr const char* NOTE_DETAILS_PAGE_NAME = "select-evernote-note-details.php";
inline constexpr const char* NOTE_CALLBACK_NO_RECURSE = "norecurse";

// The note-service account level.
inline constexpr int32_t EVERNOTE_USER_STATUS_FREE = 0;
inline constexpr int32_t EVERNOTE_USER_STATUS_PREMIUM = 1;

struct TEvernoteNoteDetails {
  std::string emailAddress;
  std::string notebook;
  TDynamicStringArray tags;
  TDynamicStringArray orphanTags;
  std::string comment;
  int32_t userStatus = EVERNOTE_USER_STATUS_FREE;
};

struct TEvernoteOAuthValues {
  std::string userId;
  std::string token;
  std::string verifier;
};

// The file's full name in the settings folder.
std::string evernoteNoteDetailsIniFileName();
// The stored details (tags split at ","); empty texts when absent. Orphan tags and the user
// status are not stored.
TEvernoteNoteDetails loadEvernoteNoteDetails();
void saveEvernoteNoteDetails(const TEvernoteNoteDetails& details);

// "Free" or "Premium" without regard to case; another text raises
// "(stringToEvernoteUserStatus) Invalid string."
int32_t stringToEvernoteUserStatus(const std::string& text);

// The digits at the end of a tags input's ID ("as-input-<digits>"); nodeId is the element's ID
// (no value: there is no such element). Raises the designed texts of a missing node, an empty
// ID, an ID of another form.
std::string extractNumericSuffix(const std::optional<std::string>& nodeId);

// The value of one OAuth name among the pairs; a missing one raises
// "(extractOneOAuthUrlArg) Unable to find the following URL argument in the name-value pair
// array created from the URL: " + name.
std::string extractOneOAuthUrlArg(const TDynamicNameValuePairArray& pairs, const std::string& name);
// True, with the three values, when the address's query holds user_id, oauth_token and
// oauth_verifier.
bool oauthValuesOfUrl(const std::string& url, TEvernoteOAuthValues& values);

// The address a callback continues with: the callback address + "&norecurse", then each of the
// e-mail address, notebook and comment that is not empty as name=value (values URL-encoded as
// UTF-8), the first introduced by "?" when the callback had no "?", by "&" otherwise.
std::string callbackContinuationUrl(const std::string& callbackUrl,
                                    const TEvernoteNoteDetails& details);

// The chosen tags split by the account's existing tags (existing: editTagsHidden's value, no
// value when the element is missing): without chosen tags or without the element nothing is an
// orphan; an empty existing list makes every tag an orphan too (the tags stay); otherwise the
// tags found in the list (compared in lower case) stay and the others become the orphans, each
// in the order chosen.
void splitOrphanTags(TDynamicStringArray& tags, const std::optional<std::string>& existing,
                     TDynamicStringArray& orphanTags);

// The JavaScript expression that reads the page's values for noteDetailsOfPage.
std::string noteDetailsPageExpression();
// The details from the expression's items (each present or not), as the page holds them. The
// tags input and its hidden list must be there when there is a tags input: the designed errors
// are raised otherwise.
TEvernoteNoteDetails noteDetailsOfPage(const std::vector<std::optional<std::string>>& items);

// A start-recording request filled from the details and the OAuth values (e-mail and note
// delivery requested, FTP not).
IPtr<IStartRecordingReelwright> newStartRecordingReelwright(const TEvernoteNoteDetails& details,
                                                            const TEvernoteOAuthValues& oauth);
