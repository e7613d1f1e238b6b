// What the note details form does apart from its browser: the callback address continued with
// the stored details (URL-encoded), the tags input's number, the tags split into the account's
// own and the orphans, the OAuth values of an address, the page's values read, the stored file
// and the start-recording request built from the details.
#include "shellkit/note_details.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "plat/files.h"
#include "vcl/forms.h"

namespace {

TEvernoteNoteDetails detailsOf(const std::string& email, const std::string& notebook,
                               const std::string& comment) {
  TEvernoteNoteDetails d;
  d.emailAddress = email;
  d.notebook = notebook;
  d.comment = comment;
  return d;
}

TEST(NoteDetails, TheCallbackContinuesWithTheStoredDetailsEncoded) {
  struct Case {
    std::string callback;
    TEvernoteNoteDetails details;
    std::string expected;
  } cases[] = {
      // A query already there, the notebook empty: no notebook argument.
      {"http://n.example/cb/callback.php?user_id=1&oauth_token=t&oauth_verifier=v",
       detailsOf("me@x.org", "", "first note"),
       "http://n.example/cb/callback.php?user_id=1&oauth_token=t&oauth_verifier=v&norecurse"
       "&emailAddress=me%40x.org&comment=first%20note"},
      // No query: the first value is introduced by "?", after the marker, as designed.
      {"http://n.example/callback", detailsOf("", "Trips", "x"),
       "http://n.example/callback&norecurse?notebook=Trips&comment=x"},
      // A value cannot add arguments of its own: "&", "=", "#" and "%" are encoded.
      {"http://n.example/callback?a=1", detailsOf("a&b=c#d%", "", ""),
       "http://n.example/callback?a=1&norecurse&emailAddress=a%26b%3Dc%23d%25"},
      // A Windows-1252 letter goes as its UTF-8 bytes.
      {"http://n.example/callback?a=1", detailsOf("", "caf\xE9", ""),
       "http://n.example/callback?a=1&norecurse&notebook=caf%C3%A9"},
      {"http://n.example/callback?a=1", detailsOf("", "", ""),
       "http://n.example/callback?a=1&norecurse"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callbackContinuationUrl(c.callback, c.details), c.expected) << c.callback;
}

TEST(NoteDetails, TheTagsInputsNumberAndItsErrors) {
  EXPECT_EQ(extractNumericSuffix(std::string("as-input-1")), "1");
  EXPECT_EQ(extractNumericSuffix(std::string("x-as-input-042")), "042");
  struct Case {
    std::optional<std::string> id;
    std::string error;
  } cases[] = {
      {std::nullopt, "(extractNumericSuffix) The DOM node is unassigned."},
      {std::string(), "(extractNumericSuffix) The DOM node's ID attribute is empty."},
      {std::string("as-input-"),
       "(extractNumericSuffix) Unable to parse the DOM node's ID attribute is empty: as-input-"},
      {std::string("as-values-3"),
       "(extractNumericSuffix) Unable to parse the DOM node's ID attribute is empty: as-values-3"},
      {std::string("as-input-3x"),
       "(extractNumericSuffix) Unable to parse the DOM node's ID attribute is empty: as-input-3x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] { extractNumericSuffix(c.id); }), c.error);
}

TEST(NoteDetails, ChosenTagsSplitIntoTheAccountsOwnAndOrphans) {
  using Tags = TDynamicStringArray;
  struct Case {
    Tags chosen;
    std::optional<std::string> existing;
    Tags tags, orphans;
  } cases[] = {
      // One of three is the account's (in another case): it stays, the others are orphans.
      {{"Travel", "robots", "Work"}, std::string("home, travel"), {"Travel"}, {"robots", "Work"}},
      // No editTagsHidden element: every tag stays, no orphans.
      {{"a", "b"}, std::nullopt, {"a", "b"}, {}},
      // An empty list of the account's tags: every tag is an orphan too, and stays a tag.
      {{"a", "b"}, std::string(" , "), {"a", "b"}, {"a", "b"}},
      {{}, std::string("a"), {}, {}},
  };
  for (Case& c : cases) {
    Tags orphans{"left over"};
    splitOrphanTags(c.chosen, c.existing, orphans);
    EXPECT_EQ(c.chosen, c.tags);
    EXPECT_EQ(orphans, c.orphans);
  }
}

TEST(NoteDetails, OAuthValuesComeOnlyWithAllThreeNames) {
  TEvernoteOAuthValues v;
  ASSERT_TRUE(
      oauthValuesOfUrl("http://h/callback?user_id=u%2042&oauth_token=t%26k&oauth_verifier=9", v));
  EXPECT_EQ(v.userId, "u 42");
  EXPECT_EQ(v.token, "t&k");
  EXPECT_EQ(v.verifier, "9");
  EXPECT_FALSE(oauthValuesOfUrl("http://h/callback?user_id=u&oauth_token=t", v));
  EXPECT_EQ(raisedMessage([] { extractOneOAuthUrlArg({}, "oauth_token"); }),
            "(extractOneOAuthUrlArg) Unable to find the following URL argument in the name-value "
            "pair array created from the URL: oauth_token");
}

TEST(NoteDetails, ThePagesValuesBecomeTheDetails) {
  using Items = std::vector<std::optional<std::string>>;
  // email, notebook, tag inputs, first tag input's id, comment, status, account tags, then the
  // as-values- elements as pairs.
  const Items page{"me@x.org",         "Trips",  "1",           "as-input-2", "hello",
                   "premium",          "travel", "as-values-1", "wrong",      "as-values-2",
                   " Travel ,,robots,"};
  const TEvernoteNoteDetails d = noteDetailsOfPage(page);
  EXPECT_EQ(d.emailAddress, "me@x.org");
  EXPECT_EQ(d.notebook, "Trips");
  EXPECT_EQ(d.tags, TDynamicStringArray{"Travel"});
  EXPECT_EQ(d.orphanTags, TDynamicStringArray{"robots"});
  EXPECT_EQ(d.comment, "hello");
  EXPECT_EQ(d.userStatus, EVERNOTE_USER_STATUS_PREMIUM);

  // No status element: Free; no tags input: no tags.
  const TEvernoteNoteDetails plain = noteDetailsOfPage(
      Items{"a@b.c", std::nullopt, "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(plain.userStatus, EVERNOTE_USER_STATUS_FREE);
  EXPECT_TRUE(plain.tags.empty());
  EXPECT_EQ(raisedMessage([] {
              noteDetailsOfPage(Items{"", "", "1", "as-input-7", "", "Free", std::nullopt});
            }),
            "(OnExploreDOM_grabdetails) Unable to find the hidden autoSuggest text element using "
            "an ID attribute value of : as-values-7");
  EXPECT_EQ(raisedMessage([] {
              noteDetailsOfPage(Items{"", "", "0", std::nullopt, "", "Gold", std::nullopt});
            }),
            "(stringToEvernoteUserStatus) Invalid string.");
}

TEST(NoteDetails, TheDetailsAreStoredUnderTheirDesignedKeys) {
  TEvernoteNoteDetails d = detailsOf("me@x.org", "Trips", "a comment");
  d.tags = {"one", "two"};
  d.orphanTags = {"two"};
  saveEvernoteNoteDetails(d);
  std::string text;
  ASSERT_TRUE(plat::readWholeFile(evernoteNoteDetailsIniFileName(), text));
  EXPECT_NE(text.find("[EVERNOTE_NOTE_DETAILS]"), std::string::npos) << text;
  EXPECT_NE(text.find("EVERNOTE_NOTEOBOOK=Trips"), std::string::npos) << text;
  EXPECT_NE(text.find("EVERNOTE_TAGS=one,two"), std::string::npos) << text;
  const TEvernoteNoteDetails back = loadEvernoteNoteDetails();
  EXPECT_EQ(back.emailAddress, "me@x.org");
  EXPECT_EQ(back.notebook, "Trips");
  EXPECT_EQ(back.tags, (TDynamicStringArray{"one", "two"}));
  EXPECT_EQ(back.comment, "a comment");
}

TEST(NoteDetails, TheStartRecordingRequestIsFilledFromTheDetails) {
  TEvernoteNoteDetails d = detailsOf("me@x.org", "Trips", "c");
  d.tags = {"a"};
  d.orphanTags = {"b"};
  d.userStatus = EVERNOTE_USER_STATUS_PREMIUM;
  const auto r = newStartRecordingReelwright(d, TEvernoteOAuthValues{"u", "t", "v"});
  EXPECT_TRUE(r->getEmailDeliveryRequested());
  EXPECT_EQ(r->getDestEmailAddress(), "me@x.org");
  EXPECT_TRUE(r->getEvernoteDelivery());
  EXPECT_EQ(r->getEvernoteNotebook(), "Trips");
  EXPECT_EQ(r->getEvernoteTags(), TDynamicStringArray{"a"});
  EXPECT_EQ(r->getEvernoteOrphanTags(), TDynamicStringArray{"b"});
  EXPECT_EQ(r->getEvernoteComment(), "c");
  EXPECT_EQ(r->getDestSkypeHandle(), "");
  EXPECT_EQ(r->getUserStatus(), 1);
  EXPECT_EQ(r->getOAuthUserID(), "u");
  EXPECT_EQ(r->getOAuthToken(), "t");
  EXPECT_EQ(r->getOAuthVerifier(), "v");
  EXPECT_FALSE(r->getFtpDeliveryRequested());
}

}  // namespace

#include "common/recording_shell_launcher.h"
#include "foundation/settings/app_settings.h"
#include "shellkit/get_evernote_frame.h"
#include "vcl/button_controls.h"
#include "vcl/label.h"

namespace {

TEST(GetEvernoteFrame, ItsButtonOpensTheDownloadPageOnlyWhenItIsSet) {
  auto shell = std::make_shared<hubtest::RecordingShellLauncher>();
  plat::setShellLauncher(shell);
  TForm form(nullptr);
  auto* frame = new TframeGetEvernote(&form);
  frame->SetParent(&form);
  form.Show();
  EXPECT_EQ(frame->btnGetEvernote->Caption(), "Get Evernote Now");
  ASSERT_TRUE(frame->btnGetEvernote->click());
  EXPECT_TRUE(shell->opened.empty());
  EXPECT_EQ(frame->lblStatus->Caption(), "The download page is not configured.");
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_NOTE_SERVICE_DOWNLOAD_PAGE,
                  "https://notes.example/download");
  ASSERT_TRUE(frame->btnGetEvernote->click());
  EXPECT_EQ(shell->opened, std::vector<std::string>{"https://notes.example/download"});
  EXPECT_EQ(frame->lblStatus->Caption(), "");
  plat::setShellLauncher(nullptr);
}

}  // namespace
