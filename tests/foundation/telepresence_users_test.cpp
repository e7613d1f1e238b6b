// The global dataset manager's telepresence users and access requests: users kept in the field
// cipher, administrator keys of the permissions table, the Skype exchange through a fake link
// and the authorization log, on the virtual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/csv/csv_text.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "foundation/support/csv_header.h"
#include "foundation/telepresence/telepresence_services.h"
#include "plat/files.h"

namespace {

// Records what the access exchange sends, in the Skype link's command words.
class FakeSkypeLink : public ITelepresenceSkypeLink {
 public:
  // This handle turns up in the text of the authorization request, as "hub.server is requesting
  // mutual authorization".
  std::string getCurrentUserHandle() override { return "hub.server"; }
  std::string sendAuthorizationRequestToUser(const std::string& userName,
                                             const std::string& message,
                                             const std::string& requestIdentity) override {
    // Both send methods add one entry to commands and one to identities, so equal indexes belong
    // to the same message. That holds until a test clears commands alone, as several do.
    commands.push_back("SET USER " + userName + " BUDDYSTATUS 2 " + message);
    identities.push_back(requestIdentity);
    return "";
  }
  std::string sendChatMessage(const std::string& userName, const std::string& text,
                              const std::string& requestIdentity) override {
    commands.push_back("MESSAGE " + userName + " " + text);
    identities.push_back(requestIdentity);
    return "";
  }
  std::vector<std::string> commands;
  std::vector<std::string> identities;
};

// Mixed case on purpose: a test below sends it in lower case and must still find the same row.
const char* const kKey = "K3y-Adm1n-7Q";

// Each test starts from freshly written tables and its own manager. The Skype link, the alerts
// function and the program path are set through free functions and outlast the fixture object, so
// SetUp installs them and TearDown takes them back.
class TelepresenceUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/bin/Hubrion.exe");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    // Keys: a valid one (expires next year), an expired one, one of another type, one without
    // an expiry date.
    ASSERT_TRUE(foundationtest::writeCatalogueTables(
        {{"permissions.csv", std::string(kKey) +
                                 ",ADMINISTRATOR,2026-01-01,,2027-01-01,0\r\n"
                                 "OLD-KEY,ADMINISTRATOR,2025-01-01,,2026-06-15,0\r\n"
                                 "USER-KEY,USER,2026-01-01,,2027-01-01,0\r\n"
                                 "NO-DATE-KEY,ADMINISTRATOR,2026-01-01,,,0\r\n"}}));
    // The same folders that writeCatalogueTables fills: permissions lie with the robot's tables,
    // users with the common ones.
    const std::string common = getSettingsFolder() + "data/csv/";
    const std::string robot = getSettingsFolder() + "data/ROVIO_V1/csv/";
    permissionsFile = robot + "permissions.csv";
    usersFile = common + "telepresence-users.csv";
    d = std::make_unique<TfrmD>(nullptr);
    // The tables must be on disk by now, because the manager opens them here. A test that changes
    // a file afterwards needs a second manager to see it.
    d->initializeDatasets();
    link = std::make_shared<FakeSkypeLink>();
    setTelepresenceSkypeLink(link);
    setTelepresenceAlertsFunction([this](const std::string& text) { alerts.push_back(text); });
  }
  void TearDown() override {
    // The alerts function captures this, so it has to be removed before the fixture is destroyed.
    // The link is dropped too, so the next test cannot record into this one's lists.
    setTelepresenceSkypeLink(nullptr);
    setTelepresenceAlertsFunction(nullptr);
    setProgramFilePathOverride("");
  }
  static std::string read(const std::string& file) {
    std::string text;
    plat::readWholeFile(file, text);
    return text;
  }
  std::string log() const { return read(getFullLogFilePath() + "remote_authorizations.log"); }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search moves on by one character, so overlapping matches count as well: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Sends a single request and returns its outcome text. Lines inside that text are separated by a
  // line break but the last has none, unlike processAuthorizationRequests, which ends each answer
  // with one. An exception passes through to the caller.
  std::string request(const std::string& user, const std::string& key) {
    std::string text;
    d->processAuthorizationRequest(user, key, text);
    return text;
  }

  // 2026-06-15 noon.
  hubtest::VirtualTime clock{EncodeDate(2026, 6, 15) + 0.5};
  // Declared after the clock and therefore destroyed before it, so the manager lives on virtual
  // time from start to end.
  std::unique_ptr<TfrmD> d;
  std::shared_ptr<FakeSkypeLink> link;
  std::vector<std::string> alerts;
  std::string permissionsFile, usersFile;
};

}  // namespace

TEST_F(TelepresenceUsers, AValidAdministratorKeyMakesANewUserAnAdministrator) {
  // A grant to an unknown user reports two outcomes, the added user and the accepted request, both
  // with the name in the letter case it was sent in.
  EXPECT_EQ(
      request("New.Pilot", kKey),
      "New telepresence user added to the telepresence users list ->  from remote "
      "user(New.Pilot)\r\n"
      "Request for administrator access was received and accepted ->  from remote user(New.Pilot)");

  // The key is activated today; the user is stored as the cipher text of the lower-case name.
  ASSERT_TRUE(d->jvdsetPermissions->FindByCsvKeyValues({kKey}));
  EXPECT_TRUE(d->jvdsetPermissions->FieldByName("ACTIVATED_TF")->AsBoolean());
  // The clock stands at noon, a day number ending in .5, but the stored activation date is the
  // whole day.
  EXPECT_EQ(double(d->jvdsetPermissions->FieldByName("DATE_ACTIVATED")->AsDateTime()),
            double(EncodeDate(2026, 6, 15)));
  // The row in the file already has the activation date and the flag 1, so the grant is saved
  // during the request and not when the manager closes.
  EXPECT_NE(read(permissionsFile)
                .find(std::string(kKey) + ",ADMINISTRATOR,2026-01-01,2026-06-15,2027-01-01,1"),
            std::string::npos);
  // The keys stay as the table holds them, in a file only its owner may read.
  struct stat st {};
  ASSERT_EQ(::stat(permissionsFile.c_str(), &st), 0);
  // The mask 0777 removes the file type bits from st_mode; 0600 leaves reading and writing to the
  // owner and nothing to group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(d->jvdsetTelepresenceUsers->RecordCount(), 1);
  d->jvdsetTelepresenceUsers->First();
  // Comparing with a newly made cipher text works because enciphering the same name gives the same
  // text each time.
  EXPECT_EQ(d->jvdsetTelepresenceUsers->FieldByName("USER_NAME")->AsString(),
            d->encipherFieldValue("new.pilot"));
  EXPECT_TRUE(d->isTelepresenceUserAdmin("NEW.PILOT"));
  EXPECT_EQ(read(usersFile).find("new.pilot"), std::string::npos);

  // The authorization request under a new GUID, then the answer in a chat message.
  ASSERT_EQ(link->commands.size(), 2u);
  // The link gets the name as the requester wrote it; the lower-case form is for the table alone.
  EXPECT_EQ(link->commands[0],
            "SET USER New.Pilot BUDDYSTATUS 2 hub.server is requesting mutual authorization for "
            "Kinetrove.  However, Remlink may have already authorized us");
  // A GUID in braces has 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces.
  EXPECT_EQ(link->identities[0].size(), 38u);
  EXPECT_EQ(link->identities[0].front(), '{');
  EXPECT_EQ(link->commands[1],
            "MESSAGE New.Pilot authresponse{You have now have access to this server with "
            "administrator status}");
  EXPECT_EQ(link->identities[1], "");
  EXPECT_EQ(alerts,
            std::vector<std::string>{"Administrator-level access has been granted to the following "
                                     "following telepresence user: New.Pilot"});

  // Two outcome lines in the log, and never the key.
  const std::string written = log();
  // One line for each of the two outcomes above.
  EXPECT_EQ(count(written, " from remote user(New.Pilot)"), 2);
  EXPECT_EQ(count(written, "Request for administrator access was received and accepted"), 1);
  EXPECT_EQ(written.find(kKey), std::string::npos);
}

TEST_F(TelepresenceUsers, AUsedKeyAnswersItsAdministratorAndDeniesEveryoneElse) {
  request("new.pilot", kKey);
  // Drops the messages of the first grant, so the counts below cover the second request alone.
  link->commands.clear();

  // Name and key both come in another letter case than at the first request and still lead to the
  // same user and the same row.
  EXPECT_EQ(request("NEW.PILOT", "k3y-adm1n-7q"),
            "New telepresence user added to the telepresence users list ->  from remote "
            "user(NEW.PILOT)\r\n"
            "Request for administrator access from a user who is already has administrator rights "
            "received ->  "
            "from remote user(NEW.PILOT)");
  // An administrator who repeats the request gets the authorization request again as well as the
  // chat answer.
  ASSERT_EQ(link->commands.size(), 2u);
  EXPECT_EQ(link->commands[1],
            "MESSAGE NEW.PILOT authresponse{You are already authorized as an administrator for "
            "this server}");

  // Another user, new or known, gets nothing from a key that was used.
  d->addRemoteTelepresenceUser("guest", false, false);
  link->commands.clear();
  // One name is unknown and one is a plain user, so the refusal is shown not to depend on being in
  // the table.
  for (const char* other : {"intruder", "guest"}) {
    SCOPED_TRACE(other);
    // A used key in other hands is reported as INVALID, the same word as for a key that does not
    // exist, so the answer does not tell that the key was once good.
    EXPECT_EQ(request(other, kKey),
              "Access request received and denied due to an INVALID key ->  from remote user(" +
                  std::string(other) + ")");
  }
  EXPECT_TRUE(link->commands.empty());
  EXPECT_FALSE(d->isTelepresenceUser("intruder"));
  EXPECT_FALSE(d->isTelepresenceUserAdmin("guest"));
  EXPECT_EQ(log().find(kKey), std::string::npos);
}

TEST_F(TelepresenceUsers, AFreshKeyUpgradesAKnownUser) {
  // Stored in lower case, so the request below, sent as "pilot", meets a known user without
  // administrator rights and takes the upgrade path.
  d->addRemoteTelepresenceUser("Pilot", false, false);
  EXPECT_EQ(
      request("pilot", kKey),
      "New telepresence user added to the telepresence users list ->  from remote user(pilot)\r\n"
      "Request for UPGRADE to administrator access was received and accepted ->  from remote "
      "user(pilot)");
  EXPECT_TRUE(d->isTelepresenceUserAdmin("pilot"));
  ASSERT_EQ(link->commands.size(), 2u);
  EXPECT_EQ(
      link->commands[1],
      "MESSAGE pilot authresponse{You are now upgraded to administrator status for this server}");
}

TEST_F(TelepresenceUsers, KeysThatGrantNothingAreDeniedWithTheirWords) {
  struct Case {
    const char* key;
    const char* word;
  };
  // Only the administrator key past its date is called EXPIRED. A key of another type, an unknown
  // key and an empty one share the word INVALID.
  const Case cases[] = {
      {"OLD-KEY", "EXPIRED"}, {"USER-KEY", "INVALID"}, {"NO-SUCH-KEY", "INVALID"}, {"", "INVALID"}};
  // Kept to show that a refusal leaves the permissions file unchanged byte for byte.
  const std::string permissionsBefore = read(permissionsFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(request("new.pilot", c.key),
              std::string("Access request received and denied due to an ") + c.word +
                  " key ->  from remote user(new.pilot)");
  }
  EXPECT_TRUE(link->commands.empty());
  EXPECT_TRUE(alerts.empty());
  EXPECT_FALSE(d->isTelepresenceUser("new.pilot"));
  EXPECT_EQ(read(permissionsFile), permissionsBefore);
  const std::string written = log();
  // Four requests, one log line each: refusals are logged too.
  EXPECT_EQ(count(written, " from remote user(new.pilot)"), 4);
  // The empty key is left out because find("") succeeds in any text and the check could not pass.
  for (const char* key : {"OLD-KEY", "USER-KEY", "NO-SUCH-KEY"})
    EXPECT_EQ(written.find(key), std::string::npos);
}

TEST_F(TelepresenceUsers, AKeyExpiresAtTheStartOfItsDay) {
  bool expired = true;
  // Expires 2026-06-15; the clock stands at its noon.
  EXPECT_FALSE(d->checkAuthorizationKey("old-key", expired));
  EXPECT_TRUE(expired);
  // 0.99 of a day is 23:45:36, so this is the last quarter of an hour before the expiry day
  // begins. The new clock stays in force to the end of the test.
  hubtest::VirtualTime dayBefore(EncodeDate(2026, 6, 14) + 0.99);
  EXPECT_TRUE(d->checkAuthorizationKey("old-key", expired));
  EXPECT_FALSE(expired);
  // This key has not run out on the 14th either, so the refusal comes from its type and expired
  // must stay false.
  EXPECT_FALSE(d->checkAuthorizationKey("USER-KEY", expired));
  EXPECT_FALSE(expired);
}

TEST_F(TelepresenceUsers, AKeyWithoutExpiryDateFailsTheRequest) {
  // Only the fact that an exception is raised matters here, not its wording. A missing date is
  // neither read as "never expires" nor answered with an ordinary refusal.
  EXPECT_NE(raisedMessage([&] { request("new.pilot", "NO-DATE-KEY"); }), "<no exception>");
  EXPECT_TRUE(link->commands.empty());
  EXPECT_FALSE(d->isTelepresenceUser("new.pilot"));
}

TEST_F(TelepresenceUsers, WithoutSkypeLinkAGrantChangesNothing) {
  setTelepresenceSkypeLink(nullptr);
  // The link has to be looked up before anything is stored. If the key were activated or the user
  // added first, this failure would leave a spent key or a user who was never answered.
  EXPECT_EQ(raisedMessage([&] { request("new.pilot", kKey); }),
            "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
            "assigned.  Did you "
            "add a Skype frame to the application?");
  ASSERT_TRUE(d->jvdsetPermissions->FindByCsvKeyValues({kKey}));
  EXPECT_FALSE(d->jvdsetPermissions->FieldByName("ACTIVATED_TF")->AsBoolean());
  EXPECT_FALSE(d->isTelepresenceUser("new.pilot"));
}

TEST_F(TelepresenceUsers, SeveralRequestsAnswerInOrder) {
  std::string text;
  // The refusal of the first request does not stop the second, and the answers keep the order of
  // the list.
  d->processAuthorizationRequests({{"a.pilot", "USER-KEY"}, {"b.pilot", kKey}}, text);
  EXPECT_EQ(
      text,
      "Access request received and denied due to an INVALID key ->  from remote user(a.pilot)\r\n"
      "New telepresence user added to the telepresence users list ->  from remote user(b.pilot)\r\n"
      "Request for administrator access was received and accepted ->  from remote "
      "user(b.pilot)\r\n");
}

TEST_F(TelepresenceUsers, UsersAreFoundInAnyLetterCase) {
  // Blanks around the name are cut before it is stored and shown. In the Western single-byte code
  // pages C9 is a capital E with acute accent and E9 its small form, so folding has to reach
  // beyond ASCII.
  d->addRemoteTelepresenceUser("  Mixed.Case\xC9 ", true, true);
  EXPECT_EQ(alerts,
            std::vector<std::string>{"Administrator-level access has been granted to the following "
                                     "following telepresence user: Mixed.Case\xC9"});
  for (const char* name : {"mixed.case\xE9", "MIXED.CASE\xC9", "Mixed.Case\xC9"})
    EXPECT_TRUE(d->isTelepresenceUser(name)) << name;
  // Part of a stored name is no match.
  EXPECT_FALSE(d->isTelepresenceUser("mixed"));
  EXPECT_FALSE(d->isTelepresenceUserAdmin("mixed"));
  TDynamicStringArray names;
  d->getTelepresenceUserNames(names);
  // The names come back deciphered and in the stored lower-case form, not as they were typed.
  EXPECT_EQ(names, TDynamicStringArray{"mixed.case\xE9"});
  // The duplicate is recognised after folding, and the message shows the folded name.
  EXPECT_EQ(raisedMessage([&] { d->addRemoteTelepresenceUser("MIXED.case\xC9", false, false); }),
            "(TfrmD.addRemoteTelepresenceUser) User already exists: mixed.case\xE9");
}

TEST_F(TelepresenceUsers, AdminStatusIsSetOnKnownUsersOnly) {
  d->addRemoteTelepresenceUser("pilot", true, false);
  d->setTelepresenceUserAdminStatus("PILOT", false);
  EXPECT_FALSE(d->isTelepresenceUserAdmin("pilot"));
  // An unknown name raises an exception; it is not added on the way.
  EXPECT_EQ(
      raisedMessage([&] { d->setTelepresenceUserAdminStatus("nobody", true); }),
      "(TfrmD.setTelepresenceUserAdminStatus) There is no user in the table with the name: nobody");
  // Saved: a second manager reads the same.
  TfrmD again(nullptr);
  // The first manager is still open, so the change must have reached the file when it was made.
  again.initializeDatasets();
  EXPECT_TRUE(again.isTelepresenceUser("pilot"));
  EXPECT_FALSE(again.isTelepresenceUserAdmin("pilot"));
}

TEST_F(TelepresenceUsers, AListOfUsersIsAddedInOrderUpToAnExistingOne) {
  EXPECT_EQ(raisedMessage([&] {
              d->addRemoteTelepresenceUser(TDynamicUserAccessPrivilegesArray_simple{}, true);
            }),
            "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name array is empty.");
  EXPECT_EQ(raisedMessage([&] {
              d->addRemoteTelepresenceUser({{"one", true}, {" ", false}}, true);
            }),
            "(TfrmD.addRemoteTelepresenceUser) A remote telepresence user name in the name array "
            "is blank.");
  // "one" stood before the blank entry and is still missing: the list is checked for blank names
  // before the first user is added.
  EXPECT_FALSE(d->isTelepresenceUser("one"));
  EXPECT_EQ(raisedMessage([&] { d->addRemoteTelepresenceUser(" ", true, true); }),
            "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name is blank.");

  d->addRemoteTelepresenceUser({{" one ", true}, {"Two", false}}, true);
  // The whole list gives one alert, with a line for each user, worded by that user's level.
  EXPECT_EQ(alerts, std::vector<std::string>{"Administrator-level access has been granted to the "
                                             "following following telepresence user: "
                                             "one\r\nUser-level access has been granted to the "
                                             "following following telepresence user: Two"});
  EXPECT_TRUE(d->isTelepresenceUserAdmin("one"));
  EXPECT_FALSE(d->isTelepresenceUserAdmin("two"));

  alerts.clear();
  const TDynamicUserAccessPrivilegesArray_simple users = {
      {"three", false}, {"TWO", true}, {"four", false}};
  // Unlike blank names, an existing user is noticed only when its turn comes. "three" is already
  // added and stays, "four" is never reached, and the alert, which follows a complete list, is not
  // sent.
  EXPECT_EQ(raisedMessage([&] { d->addRemoteTelepresenceUser(users, true); }),
            "(TfrmD.addRemoteTelepresenceUser) User already exists: two");
  EXPECT_TRUE(d->isTelepresenceUser("three"));
  EXPECT_FALSE(d->isTelepresenceUser("four"));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TelepresenceUsers, ABlankKeyIsDeniedOnEveryPath) {
  // A row whose key is empty must never match a key of blanks.
  TJvCsvDataSetExtended* p = d->jvdsetPermissions;
  // Apart from its empty key this row would qualify: it has the administrator type, a date in 2027
  // and no activation. A lookup with a trimmed key could therefore find it and grant access.
  p->Append();
  p->FieldByName("AUTHORIZATION_KEY")->SetAsString("");
  p->FieldByName("TYPE")->SetAsString("ADMINISTRATOR");
  p->FieldByName("DATE_EXPIRES")->SetValue(VarFromDateTime(EncodeDate(2027, 1, 1)));
  p->Post();

  for (const char* key : {"", " ", "   ", "\t", " \t "}) {
    SCOPED_TRACE(std::string("[") + key + "]");
    // Starts as true, so the false expected below must have been written by the call: a blank key
    // is invalid, not expired.
    bool expired = true;
    EXPECT_FALSE(d->checkAuthorizationKey(key, expired));
    EXPECT_FALSE(expired);
    std::string text;
    // The list and the single request are tried under different names, so the checks after the
    // loop show which of the two let a user in.
    d->processAuthorizationRequests({{"blank.one", key}}, text);
    EXPECT_EQ(text,
              "Access request received and denied due to an INVALID key ->  from remote "
              "user(blank.one)\r\n");
    EXPECT_EQ(request("blank.two", key),
              "Access request received and denied due to an INVALID key ->  from remote "
              "user(blank.two)");
  }
  EXPECT_TRUE(link->commands.empty());
  EXPECT_FALSE(d->isTelepresenceUser("blank.one"));
  EXPECT_FALSE(d->isTelepresenceUser("blank.two"));
}

TEST_F(TelepresenceUsers, AKeyKeepsTheDateOfItsFirstUse) {
  request("pilot", kKey);
  // 3 * 24 * 3600 * 1000 is 259,200,000 milliseconds, which puts the clock at noon on 2026-06-18.
  // A date written again would now differ from the 15th.
  clock->advance(plat::Ticks(3) * 24 * 3600 * 1000);
  const std::string before = read(permissionsFile);
  EXPECT_NE(request("pilot", kKey).find("already has administrator rights"), std::string::npos);
  ASSERT_TRUE(d->jvdsetPermissions->FindByCsvKeyValues({kKey}));
  EXPECT_EQ(double(d->jvdsetPermissions->FieldByName("DATE_ACTIVATED")->AsDateTime()),
            double(EncodeDate(2026, 6, 15)));
  // The repeated request is answered without changing the table file at all.
  EXPECT_EQ(read(permissionsFile), before);
}

namespace {

// A lower-case name that no folding changes, different from the others.
bool isStoredForm(const std::string& name) { return !name.empty() && AnsiLowerCase(name) == name; }

}  // namespace

TEST_F(TelepresenceUsers, NamesWhoseCipherTextsDifferInLetterCaseAreTwoUsers) {
  // Two plain names whose cipher texts differ only in the case of one letter. The field key's
  // characters turn digits into letters often enough: each digit of the long name takes every
  // value across the candidates.
  std::string first, second;
  for (int n = 0; n < 10 && second.empty(); ++n) {
    std::string name = "pilot";
    // With n = 0 the digits run 0123..., with n = 3 they run 3456.... The whole name has 5 + 60 +
    // 2 = 67 characters, below the 81 that a later test shows to be too long.
    for (int i = 0; i < 60; ++i) name += char('0' + (n + i) % 10);
    name += ".x";
    const std::string cipher = d->encipherFieldValue(name);
    for (size_t i = 0; i < cipher.size() && second.empty(); ++i) {
      std::string other = cipher;
      const char c = cipher[i];
      // Upper and lower case lie 32 apart in ASCII ('a' is 97, 'A' is 65), so this swaps the case
      // of one letter. Bytes that are not letters have no other case and are passed over.
      if (c >= 'a' && c <= 'z')
        other[i] = char(c - 32);
      else if (c >= 'A' && c <= 'Z')
        other[i] = char(c + 32);
      else
        continue;
      const std::string plain = d->decipherFieldValue(other);
      // The changed cipher text must decipher to a name that lower-casing and trimming leave
      // alone. Otherwise the manager would encipher a different text and the pair would no longer
      // differ by one letter.
      if (!isStoredForm(plain) || Trim(plain) != plain) continue;
      first = name;
      second = plain;
    }
  }
  ASSERT_FALSE(second.empty());
  // This is the condition the test depends on: a lookup that ignores letter case would take the
  // two cipher texts for one user.
  ASSERT_TRUE(AnsiSameText(d->encipherFieldValue(first), d->encipherFieldValue(second)));

  d->addRemoteTelepresenceUser(first, false, false);
  // The second asks with a valid key: it is added as an administrator and answered.
  EXPECT_EQ(request(second, kKey),
            "New telepresence user added to the telepresence users list ->  from remote user(" +
                second + ")\r\nRequest for administrator access was received and accepted ->  " +
                "from remote user(" + second + ")");
  ASSERT_EQ(link->commands.size(), 2u);
  EXPECT_EQ(link->commands[1], "MESSAGE " + second +
                                   " authresponse{You have now have access to this server with "
                                   "administrator status}");
  // Reading the file anew shows that the two rows stay apart after loading too, with their own
  // levels.
  TfrmD again(nullptr);
  again.initializeDatasets();
  EXPECT_TRUE(again.isTelepresenceUser(first));
  EXPECT_FALSE(again.isTelepresenceUserAdmin(first));
  EXPECT_TRUE(again.isTelepresenceUserAdmin(second));
}

TEST_F(TelepresenceUsers, ANameNeverAddedDoesNotPassForAnother) {
  // A name whose cipher text is another user's with a blank or a tab after it: trimmed, the
  // two would be the same text. The byte the blank deciphers to depends on its place, so the
  // names are tried in many lengths.
  std::string added, never;
  for (size_t length = 1; length <= 60 && never.empty(); ++length) {
    for (const char* blank : {" ", "\t"}) {
      std::string name;
      // Repeats the letters of "pilot" up to the wanted length: 7 gives "pilotpi".
      for (size_t i = 0; i < length; ++i) name += "pilot"[i % 5];
      const std::string cipher = d->encipherFieldValue(name);
      if (csvNeedsQuotes(cipher, ',', true)) continue;
      // Deciphering the longer text yields the name that enciphers to the stored text plus one
      // blank, which is the case wanted here.
      const std::string plain = d->decipherFieldValue(cipher + blank);
      if (!isStoredForm(plain)) continue;
      added = name;
      never = plain;
      // Leaves the inner loop only; the outer one ends because isStoredForm accepts no empty name,
      // so never is now filled.
      break;
    }
  }
  ASSERT_FALSE(never.empty());
  // Added as an administrator, so that a mix-up would show in both checks below, as a known user
  // and as one with rights.
  d->addRemoteTelepresenceUser(added, true, false);
  EXPECT_TRUE(d->isTelepresenceUserAdmin(added));
  EXPECT_FALSE(d->isTelepresenceUser(never));
  EXPECT_FALSE(d->isTelepresenceUserAdmin(never));
}

TEST_F(TelepresenceUsers, ARequestThatCannotBeGrantedUsesNoKeyAndSendsNothing) {
  struct Case {
    std::string user;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"   ", "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name is blank."},
      {std::string(81, 'p'),
       "(TfrmD.addRemoteTelepresenceUser) The remote telepresence user name is too long to be "
       "stored: " +
           std::string(81, 'p')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // The name has to be checked before the key is marked as used. In the other order a name that
    // cannot be stored would spend the key and leave nobody with access.
    EXPECT_EQ(raisedMessage([&] { request(c.user, kKey); }), c.message);
    std::string text;
    // The list form raises the same exception instead of turning it into an answer line.
    EXPECT_EQ(raisedMessage([&] {
                d->processAuthorizationRequests({{c.user, kKey}}, text);
              }),
              c.message);
    ASSERT_TRUE(d->jvdsetPermissions->FindByCsvKeyValues({kKey}));
    EXPECT_FALSE(d->jvdsetPermissions->FieldByName("ACTIVATED_TF")->AsBoolean());
    // The flag and the date are set together on a grant, so both are checked to be untouched.
    EXPECT_TRUE(d->jvdsetPermissions->FieldByName("DATE_ACTIVATED")->IsNull());
    EXPECT_TRUE(link->commands.empty());
    EXPECT_EQ(d->jvdsetTelepresenceUsers->RecordCount(), 0);
  }
  // The key still serves a name that can be added; blanks around a name do not count.
  EXPECT_NE(request("  pilot  ", kKey).find("user(pilot)"), std::string::npos);
  EXPECT_TRUE(d->isTelepresenceUserAdmin("pilot"));
}

TEST_F(TelepresenceUsers, ADamagedPermissionsTableNeverShowsItsKeys) {
  // The header names 6 fields while the row has 7, the last being "stray". The fixture's manager
  // has already opened its table, so a second one is needed to read this file.
  ASSERT_TRUE(plat::writeWholeFile(
      permissionsFile,
      "AUTHORIZATION_KEY,TYPE,DATE_CREATED,DATE_ACTIVATED,DATE_EXPIRES,ACTIVATED_TF\r\n"
      "S3cret-K3y,ADMINISTRATOR,2026-01-01,,2027-01-01,0,stray\r\n"));
  TfrmD again(nullptr);
  EXPECT_EQ(raisedMessage([&] { again.initializeDatasets(); }),
            "(TJvCustomCsvDataSet.InternalOpen) Invalid field count for line #: 1.  Expected field "
            "count is 6, actual count is 7.\r\nInput CSV file: " +
                permissionsFile +
                "\r\nLine: ********\r\n");  // a line of another field count is masked whole
}
