// The note-service stand-in as a process of its own, asked over HTTP by curl: the details page
// with the element ids the programs read (its query filling the fields), the sign-in's redirect
// to the callback with the three sign-in values, the forum behind the guest's Basic login (the
// login journalled hidden), the create-note script journalling its thirteen fields decoded, and
// the faults error, 500 and hold; and its form reader as a table of cases.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/delivery_peers.h"
#include "common/real_time.h"
#include "common/temp_root.h"
#include "standins/noteservice/form_fields.h"

namespace {

// curl's output: with -i the status line and headers, then the body.
std::string curl(const std::string& arguments) {
  std::string out;
  FILE* pipe = ::popen(("curl -s -i --max-time 20 " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class NoteServiceStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(notes.start(hubtest::testTempPath("notes.log"), "guest:forum-pass"));
  }
  std::string url(const std::string& path) const { return "'" + notes.address() + path + "'"; }
  hubtest::NoteServiceProcess notes;
};

TEST_F(NoteServiceStandin, TheDetailsPageCarriesTheIdsTheProgramsRead) {
  const std::string page = curl(url("select-evernote-note-details.php"));
  EXPECT_TRUE(has(page, "HTTP/1.1 200 OK")) << page;
  for (const char* id : {"id=\"emailAddress\"", "id=\"everNotebooks\"", "id=\"as-input-1\" name=\"editEvernoteTags\"",
                         "id=\"as-values-1\"", "id=\"editCommentHidden\"", "id=\"editUserStatusHidden\"",
                         "id=\"editTagsHidden\" value=\"reelwright,robots,family\"", "id=\"recordButton\"",
                         "id=\"cancelButton\"", "href=\"/evernote-sign-in.php\""})
    EXPECT_TRUE(has(page, id)) << id;
  // The continuation after the sign-in fills the fields; a value is escaped in the page.
  const std::string filled = curl(url(
      "select-evernote-note-details-callback.php?user_id=4711&oauth_token=t&oauth_verifier=v"
      "&norecurse&emailAddress=notes%40m.example.com&comment=a%22b%3Cc"));
  EXPECT_TRUE(has(filled, "value=\"notes@m.example.com\""));
  EXPECT_TRUE(has(filled, "value=\"a&quot;b&lt;c\""));
  EXPECT_TRUE(has(filled, "id=\"signedIn\""));
}

TEST_F(NoteServiceStandin, TheSignInEndsInTheCallbackRedirect) {
  const std::string reply = curl(url("evernote-sign-in.php"));
  EXPECT_TRUE(has(reply, "HTTP/1.1 302 Found")) << reply;
  EXPECT_TRUE(has(reply, "Location: /select-evernote-note-details-callback.php?user_id=4711"
                         "&oauth_token=S%3Ds1%3AU%3D4711%3AE%3Dstandin-token"
                         "&oauth_verifier=standin-verifier-0815"))
      << reply;
}

TEST_F(NoteServiceStandin, TheForumIsBehindTheGuestLoginWhichTheJournalHides) {
  const std::string refused = curl(url("talk/"));
  EXPECT_TRUE(has(refused, "HTTP/1.1 401 Unauthorized")) << refused;
  EXPECT_TRUE(has(refused, "WWW-Authenticate: Basic realm=\"Kinetrove Technical Support Forum\""));
  EXPECT_TRUE(has(curl("-u guest:wrong " + url("talk/")), "HTTP/1.1 401"));
  const std::string page = curl("-u guest:forum-pass " + url("talk/"));
  EXPECT_TRUE(has(page, "HTTP/1.1 200 OK")) << page;
  EXPECT_TRUE(has(page, "id=\"forumTitle\""));
  std::string journal;
  for (const std::string& line : notes.journal()) journal += line + "\n";
  EXPECT_TRUE(has(journal, "Authorization: Basic <hidden> ok"));
  EXPECT_TRUE(has(journal, "Authorization: Basic <hidden> bad"));
  EXPECT_FALSE(has(journal, "forum-pass"));
  EXPECT_FALSE(has(journal, "Z3Vlc3Q6Zm9ydW0tcGFzcw")) << "the Basic credentials are in the journal";
}

TEST_F(NoteServiceStandin, CreateNoteJournalsTheThirteenFieldsAndTheFaultsApply) {
  const std::string body =
      "user_id=4711&oauth_token=S%3Ds1%3AU%3D4711%3AE%3Dstandin-token&oauth_verifier=nope"
      "&title=T&notebook=N&comment=a+b%26c%3Dd&tags=x,y&orphan_tags=&skype_chats=k"
      "&skype_host=h&skype_guest=g&avi_name=m.avi&wav_name=m.wav";
  const std::string reply = curl("--data-binary '" + body + "' " + url("create-evernote-note.php"));
  EXPECT_TRUE(has(reply, "HTTP/1.1 200 OK"));
  EXPECT_TRUE(has(reply, "Note created: T"));
  EXPECT_FALSE(has(reply, "!ERROR!"));
  std::vector<std::string> fields;
  for (const std::string& line : notes.journal()) {
    const size_t at = line.find(" field ");
    if (at != std::string::npos) fields.push_back(line.substr(at + 7));
    EXPECT_FALSE(has(line, "standin-token")) << "the token is in the journal";
  }
  const std::vector<std::string> expected = {
      "user_id=4711", "oauth_token=<hidden> ok", "oauth_verifier=<hidden> bad", "title=T",
      "notebook=N", "comment=a b&c=d", "tags=x,y", "orphan_tags=", "skype_chats=k",
      "skype_host=h", "skype_guest=g", "avi_name=m.avi", "wav_name=m.wav"};
  EXPECT_EQ(fields, expected);

  notes.fault("error");
  EXPECT_TRUE(has(curl("--data-binary 'title=T' " + url("create-evernote-note.php")), "!ERROR!"));
  notes.fault("500 match=/create-evernote-note.php");
  EXPECT_TRUE(has(curl("--data-binary 'title=T' " + url("create-evernote-note.php")), "HTTP/1.1 500"));
  // The page is not matched by that fault: it answers as before.
  EXPECT_TRUE(has(curl(url("select-evernote-note-details.php")), "HTTP/1.1 200"));

  // A held reply waits for RELEASE, whatever time passes.
  const int id = notes.fault("hold match=/create-evernote-note.php");
  std::string held;
  std::atomic<bool> answered{false};
  std::thread asker([&] {
    held = curl("--data-binary 'title=T' " + url("create-evernote-note.php"));
    answered = true;
  });
  EXPECT_FALSE(notes.waitForJournal("held", 10000).empty());
  EXPECT_FALSE(answered);  // the held text is read only after the join
  EXPECT_EQ(notes.command("RELEASE " + std::to_string(id)), "OK released=1");
  asker.join();
  EXPECT_TRUE(has(held, "Note created: T"));
}

TEST(NoteServiceFormFields, ValuesDecodeAsAFormHandlerDecodesThem) {
  struct Case {
    const char* text;
    nsstandin::FormFields fields;
  } cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=x%26y%3Dz&b=%41+%42", {{"a", "x&y=z"}, {"b", "A B"}}},
      {"&&a&b=", {{"a", ""}, {"b", ""}}},
      {"c=%zz%4&d=%", {{"c", "%zz%4"}, {"d", "%"}}},
      {"e=%E9%00f", {{"e", std::string("\xE9\0f", 3)}}},
      {"k=v=w", {{"k", "v=w"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(nsstandin::splitFormFields(c.text), c.fields);
  }
}

}  // namespace
