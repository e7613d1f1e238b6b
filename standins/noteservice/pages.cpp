/*
 * Builds the service's HTML replies and the sign-in's redirect address as strings, from an Account
 * and the decoded query fields. Values go through percent where they enter an address and through
 * htmlEscape where they enter markup. No state is kept between calls, so whatever the details page
 * should show after the sign-in has to arrive again in its query.
 */
#include "pages.h"

namespace nsstandin {

namespace {

// Encodes byte by byte, so "S=s1" becomes "S%3Ds1" and a blank "%20", which formDecode turns back.
// The loop variable is unsigned because a negative char would make c >> 4 an index before the
// start of hex.
std::string percent(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string options(const std::string& list, const std::string& chosen) {
  std::string out;
  size_t start = 0;
  // The last item has no comma after it, so the end of the list stands in for one and start then
  // moves past size(), which ends the loop. "A,,B" gives items at 0 and 3; the empty one between
  // is skipped, and an empty list gives no options.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(start, comma - start);
    // The comparison uses the raw item, before escaping. A chosen name that is not in the list
    // leaves no option marked.
    if (!item.empty())
      out += "<option value=\"" + htmlEscape(item) + "\"" + (item == chosen ? " selected" : "") +
             ">" + htmlEscape(item) + "</option>";
    start = comma + 1;
  }
  return out;
}

}  // namespace

std::string callbackAddress(const Account& a) {
  return std::string(kCallbackPage) + "?user_id=" + percent(a.userId) +
         "&oauth_token=" + percent(a.token) + "&oauth_verifier=" + percent(a.verifier);
}

std::string detailsPage(const Account& a, const FormFields& query) {
  // A non-empty oauth_token alone decides this; its value is not compared with the account's, and
  // the user ID shown comes from the account.
  const bool signedIn = !fieldValue(query, "oauth_token").empty();
  const std::string email = fieldValue(query, "emailAddress");
  const std::string comment = fieldValue(query, "comment");
  // The hidden comment field starts with the same text as the visible one, because the script
  // copies only on input and an unedited comment would otherwise be missing there. Typed tags
  // reach as-values-1 the same way.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\">"
         "<title>Reelwright note details</title></head><body>\n"
         "<h1>Your Reelwright's note</h1>\n" +
         std::string(signedIn ? "<p id=\"signedIn\">Signed in as user " + htmlEscape(a.userId) + ".</p>\n"
                              : "<p><a id=\"signInLink\" href=\"" + std::string(kSignInPage) +
                                    "\">Sign in to your note account</a></p>\n") +
         "<p><label>E-mail Notes to <input type=\"text\" id=\"emailAddress\" name=\"emailAddress\" "
         "value=\"" + htmlEscape(email) + "\"></label></p>\n"
         "<p><label>Notebook <select id=\"everNotebooks\" name=\"everNotebooks\">" +
         options(a.notebooks, fieldValue(query, "notebook")) + "</select></label></p>\n"
         "<p><label>Tags <input type=\"text\" id=\"as-input-1\" name=\"editEvernoteTags\" "
         "value=\"\"></label>\n"
         "<input type=\"hidden\" id=\"as-values-1\" value=\"\"></p>\n"
         "<p><label>Comment <textarea id=\"editComment\">" + htmlEscape(comment) +
         "</textarea></label>\n"
         "<input type=\"hidden\" id=\"editCommentHidden\" value=\"" + htmlEscape(comment) + "\">\n"
         "<input type=\"hidden\" id=\"editUserStatusHidden\" value=\"" + htmlEscape(a.userStatus) + "\">\n"
         "<input type=\"hidden\" id=\"editTagsHidden\" value=\"" + htmlEscape(a.tags) + "\"></p>\n"
         "<p><button type=\"button\" id=\"recordButton\">Record</button>\n"
         "<button type=\"button\" id=\"cancelButton\">Cancel</button></p>\n"
         "<script>\n"
         "document.getElementById('as-input-1').addEventListener('input', function () {\n"
         "  document.getElementById('as-values-1').value = this.value;\n"
         "});\n"
         "document.getElementById('editComment').addEventListener('input', function () {\n"
         "  document.getElementById('editCommentHidden').value = this.value;\n"
         "});\n"
         "</script>\n</body></html>\n";
}

std::string forumPage() {
  return "<!DOCTYPE html>\n<html><head><title>Kinetrove Technical Support Forum</title></head>"
         "<body><h1 id=\"forumTitle\">Technical Support Forum</h1>"
         "<p id=\"guestNotice\">Signed in as the guest.</p></body></html>\n";
}

// The title is escaped, so markup in it shows as plain text.
std::string createdReply(const std::string& title) {
  return "<html><body>Note created: " + htmlEscape(title) + "</body></html>";
}

std::string errorReply() {
  return "<html><body>!ERROR! The note could not be created: the account refused it.</body></html>";
}

}  // namespace nsstandin
