#pragma once
// The note service's pages as the stand-in serves them: the note-details page (the element ids
// the programs read), the sign-in's callback address, the forum's page and the create-note
// replies. Pure functions; any thread.
#include <string>

#include "form_fields.h"

namespace nsstandin {

inline constexpr const char* kDetailsPage = "/select-evernote-note-details.php";
inline constexpr const char* kSignInPage = "/evernote-sign-in.php";
inline constexpr const char* kCallbackPage = "/select-evernote-note-details-callback.php";
inline constexpr const char* kCreateNoteScript = "/create-evernote-note.php";
inline constexpr const char* kForumPage = "/talk/";
inline constexpr const char* kForumRealm = "Kinetrove Technical Support Forum";

// What the account has and what the sign-in hands out.
struct Account {
  std::string notebooks = "Reelwrights,Personal";
  std::string tags = "reelwright,robots,family";  // the account's existing tags
  std::string userStatus = "Free";
  std::string userId = "4711";
  std::string token = "S=s1:U=4711:E=standin-token";
  std::string verifier = "standin-verifier-0815";
};

// The details page; the query's emailAddress, notebook and comment fill its fields (the
// continuation after the sign-in), and a query with the three sign-in values shows it signed in.
std::string detailsPage(const Account& account, const FormFields& query);
// The sign-in's redirect target: the callback page with user_id, oauth_token, oauth_verifier.
std::string callbackAddress(const Account& account);
std::string forumPage();
std::string createdReply(const std::string& title);
std::string errorReply();

}  // namespace nsstandin
