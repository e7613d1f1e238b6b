/*
 * Checks two kinds of named-variant record: a contact whose fields all exist from the start, and a
 * start-recording request whose fields appear when they are set. Typed accessors are checked
 * against the generic field list, so a test sees both the value and the name and type it is stored
 * under. Records also travel through the wire form and are adopted on the far side, where names
 * become strict. The last part covers the OAuth fields: text meant for logs shows a mask, while
 * the wire and storage forms carry the real values.
 */
#include "transport/skype_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/pipes_primitives.h"
#include "rtl/variant.h"
#include "transport/support/wire.h"

namespace {

// Reads a field by its stored name, past the typed getters, so tests can see its raw type and
// text. An unknown name raises from getVariable and passes straight through.
Variant valueOf(IAssociativeArray& record, std::string_view name) {
  Variant v;
  record.getVariable(name, v);
  return v;
}

std::string nameValueText(IAssociativeArray& record) {
  std::string text;
  record.toNameValueText(text);
  return text;
}

using Contact = IPtr<ISkypeContact>;
using StartRec = IPtr<IStartRecordingReelwright>;

// ---------------- contact ----------------

TEST(SkypeContact, NewContactHoldsTheNineFieldsAsEmptyTexts) {
  // Contact names are strict from construction, so the full set of fields has to be present before
  // any setter runs.
  Contact contact(new TSkypeContact());
  EXPECT_EQ(namesOf(*contact),
            (std::vector<std::string>{"SelfClassName", "SkypeName", "FullName", "Home", "Office",
                                      "Mobile", "OnlineStatus", "DisplayName", "CanLeaveVoiceMail",
                                      "MoodMessage"}));
  EXPECT_EQ(valueOf(*contact, "SelfClassName").AsString(), "TSkypeContact");
  EXPECT_TRUE(contact->getStrictNames());
  // Index 0 is SelfClassName, which has a value.
  for (int32_t i = 1; i < contact->getCount(); ++i) {
    TNameVariantPair pair;
    contact->getPairByIndex(i, pair);
    // CanLeaveVoiceMail is included: it is a text until its setter stores a Boolean.
    EXPECT_EQ(pair.value.VType(), varString) << pair.name;
    EXPECT_EQ(pair.value.AsString(), "") << pair.name;
  }
  EXPECT_EQ(contact->getSkypeName(), "");
  EXPECT_EQ(contact->getMoodMessage(), "");
}

TEST(SkypeContact, CanLeaveVoiceMailFailsUntilSet) {
  Contact contact(new TSkypeContact());
  EXPECT_THROW(contact->getCanLeaveVoiceMail(), EVariantError);
  contact->setCanLeaveVoiceMail(true);
  EXPECT_TRUE(contact->getCanLeaveVoiceMail());
  // Setting replaces the value together with its type, so the field moves from an empty varString
  // to varBoolean.
  EXPECT_EQ(valueOf(*contact, "CanLeaveVoiceMail").VType(), varBoolean);
  contact->setCanLeaveVoiceMail(false);
  EXPECT_FALSE(contact->getCanLeaveVoiceMail());
}

// Ties a field name to its setter and getter through member pointers, so one loop can test them
// all. CanLeaveVoiceMail is not in the table because its accessors work with bool and do not fit
// these signatures.
struct ContactTextField {
  const char* name;
  void (ISkypeContact::*set)(const std::string&);
  std::string (ISkypeContact::*get)();
};

TEST(SkypeContact, EachTextSetterWritesItsOwnFieldInPlace) {
  const ContactTextField fields[] = {
      {"SkypeName", &ISkypeContact::setSkypeName, &ISkypeContact::getSkypeName},
      {"FullName", &ISkypeContact::setFullName, &ISkypeContact::getFullName},
      {"Home", &ISkypeContact::setHome, &ISkypeContact::getHome},
      {"Office", &ISkypeContact::setOffice, &ISkypeContact::getOffice},
      {"Mobile", &ISkypeContact::setMobile, &ISkypeContact::getMobile},
      {"OnlineStatus", &ISkypeContact::setOnlineStatus, &ISkypeContact::getOnlineStatus},
      {"DisplayName", &ISkypeContact::setDisplayName, &ISkypeContact::getDisplayName},
      {"MoodMessage", &ISkypeContact::setMoodMessage, &ISkypeContact::getMoodMessage},
  };
  for (const ContactTextField& f : fields) {
    // A new contact for each field, so the other seven are known to be blank when they are
    // checked.
    Contact contact(new TSkypeContact());
    // Taken before the set and compared afterwards: a setter that wrote under a misspelt name
    // would either raise or change this list.
    std::vector<std::string> before = namesOf(*contact);
    ((*contact).*f.set)(std::string("value of ") + f.name);
    // Read once through the typed getter and once by name. A setter and getter that shared the
    // same wrong name would agree with each other but fail the second check.
    EXPECT_EQ(((*contact).*f.get)(), std::string("value of ") + f.name) << f.name;
    EXPECT_EQ(valueOf(*contact, f.name).AsString(), std::string("value of ") + f.name);
    EXPECT_EQ(namesOf(*contact), before) << f.name;  // set, never add
    // No other field changed.
    for (const ContactTextField& other : fields)
      if (&other != &f) {
        // Catches crossed accessors. With f on Home, for example, the Office getter must still
        // answer an empty text.
        EXPECT_EQ(((*contact).*other.get)(), "") << f.name << " -> " << other.name;
      }
  }
}

TEST(SkypeContact, StrictNamesRefuseAnUnknownField) {
  Contact contact(new TSkypeContact());
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { valueOf(*contact, "Nickname"); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: Nickname");
  // Names are matched with regard to case: "skypename" does not find SkypeName and is refused like
  // any unknown name.
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { contact->setVariable("skypename", "x"); }),
            "(TAssociativeArray.doSetVariable) Invalid variable name: skypename");
}

TEST(SkypeContact, TravelsWholeAsNameVariantText) {
  Contact contact(new TSkypeContact());
  contact->setSkypeName("echo123");
  contact->setFullName("Echo, Sound Test");
  contact->setMobile("+44 20 7946 0000");
  contact->setOnlineStatus("ONLINE");
  contact->setCanLeaveVoiceMail(true);
  // The equals sign, comma and bar might be taken for separators in a text form, so they test that
  // values are carried whole.
  contact->setMoodMessage("a=b, c|d");
  // The copy is a plain TAssociativeArray, so equality has to rest on the pairs, not on both sides
  // having the same C++ class.
  IPtr<IAssociativeArray> back(new TAssociativeArray(throughWire(*contact)));
  EXPECT_TRUE(back->isEqual(IPtr<IAssociativeArray>(contact.get())));
  EXPECT_EQ(namesOf(*back), namesOf(*contact));
  // The type survives as well: the flag arrives as a Boolean, not as its text.
  EXPECT_EQ(valueOf(*back, "CanLeaveVoiceMail").VType(), varBoolean);
  EXPECT_EQ(valueOf(*back, "MoodMessage").AsString(), "a=b, c|d");
}

TEST(SkypeContact, IsToldApartByItsInterface) {
  IPtr<IAssociativeArray> record(new TSkypeContact());
  IPtr<ISkypeContact> contact;
  // Supports fills contact when the interface is there. This is an ASSERT because the list below
  // calls through that pointer.
  ASSERT_TRUE(Supports(record, contact));
  EXPECT_FALSE(Supports<IStartRecordingReelwright>(record.get()));
  TDynamicSkypeContactIntfArray list{contact, Contact(new TSkypeContact())};
  // Written to the second entry and read from both, which shows that each contact has its own
  // fields.
  list[1]->setSkypeName("second");
  EXPECT_EQ(list[0]->getSkypeName(), "");
  EXPECT_EQ(list[1]->getSkypeName(), "second");
}

// ---------------- start-recording request ----------------

TEST(StartRecordingReelwright, NewRecordHoldsOnlyItsClassName) {
  StartRec rec(new TStartRecordingReelwright());
  EXPECT_EQ(namesOf(*rec), (std::vector<std::string>{"SelfClassName"}));
  EXPECT_EQ(valueOf(*rec, "SelfClassName").AsString(), "TStartRecordingReelwright");
  // Names are not strict here, in contrast to the contact. That is why a missing field can be
  // added later and why it gives a different error when read.
  EXPECT_FALSE(rec->getStrictNames());
}

TEST(StartRecordingReelwright, GetterOfAnUnsetFieldRaisesNotGivenAValue) {
  StartRec rec(new TStartRecordingReelwright());
  // Caught by hand because both the message and the exception's VariableName are checked.
  try {
    rec->getDestEmailAddress();
    // Without this line a getter that returned quietly would let the test pass.
    FAIL() << "no exception";
  } catch (const EAA_VariableNotFound& e) {
    EXPECT_EQ(e.Message,
              "(TAssociativeArray.doGetVariable) Variable has not been given a value yet: "
              "DEST_EMAIL_ADDRESS");
    EXPECT_EQ(e.VariableName, "DEST_EMAIL_ADDRESS");
  }
  EXPECT_THROW(rec->getUserStatus(), EAA_VariableNotFound);
  EXPECT_THROW(rec->getEvernoteTags(), EAA_VariableNotFound);
  // The three failed reads left SelfClassName alone; a getter does not create the field it looks
  // for.
  EXPECT_EQ(rec->getCount(), 1);  // reading added nothing
}

TEST(StartRecordingReelwright, SetterAddsItsField) {
  StartRec rec(new TStartRecordingReelwright());
  rec->setEvernoteComment("first take");
  // The setter creates its field, where a contact or error-details setter would need it to exist
  // already.
  EXPECT_EQ(namesOf(*rec), (std::vector<std::string>{"SelfClassName", "EVERNOTE_COMMENT"}));
  EXPECT_EQ(rec->getEvernoteComment(), "first take");
  rec->setEvernoteComment("second take");  // replaced, not added again
  EXPECT_EQ(rec->getCount(), 2);
  EXPECT_EQ(rec->getEvernoteComment(), "second take");
}

// Every setter stores its designed field name with the field's Variant type.
TEST(StartRecordingReelwright, EveryFieldHasItsNameAndType) {
  // The order of these calls matters: fields are listed in the order they were first set, and the
  // table below is matched by position.
  StartRec rec(new TStartRecordingReelwright());
  rec->setEmailDeliveryRequested(true);
  rec->setDestEmailAddress("someone@example.org");
  rec->setEvernoteDelivery(true);
  rec->setEvernoteNotebook("Robot movies");
  rec->setEvernoteTags({"a", "b"});
  rec->setEvernoteOrphanTags({"c"});
  rec->setEvernoteComment("comment");
  rec->setDestSkypeHandle("guest.one");
  rec->setUserStatus(1);
  rec->setOAuthUserID("user-7");
  rec->setOAuthToken("S=s1:U=7:E=1");
  rec->setOAuthVerifier("verif");
  rec->setFtpDeliveryRequested(false);

  struct Expected {
    const char* name;
    TVarType type;
    // The stored value as text. The Boolean rows get theirs from VarToStr, so the table does not
    // depend on how true and false are spelt.
    std::string text;
  };
  const Expected expected[] = {
      {"EMAIL_DELIVERY_REQUESTED", varBoolean, VarToStr(Variant(true))},
      {"DEST_EMAIL_ADDRESS", varString, "someone@example.org"},
      {"EVERNOTE_DELIVERY", varBoolean, VarToStr(Variant(true))},
      {"EVERNOTE_NOTEBOOK", varString, "Robot movies"},
      {"EVERNOTE_TAGS", varString, "a,b"},
      {"EVERNOTE_ORPHAN_TAGS", varString, "c"},
      {"EVERNOTE_COMMENT", varString, "comment"},
      {"DEST_SKYPE_HANDLE", varString, "guest.one"},
      {"USER_STATUS", varInteger, "1"},
      {"OAUTH_USER_ID", varString, "user-7"},
      {"OAUTH_TOKEN", varString, "S=s1:U=7:E=1"},
      {"OAUTH_VERIFIER", varString, "verif"},
      {"FTP_DELIVERY_REQUESTED", varBoolean, VarToStr(Variant(false))},
  };
  // Thirteen fields and SelfClassName. An ASSERT, since the loop reads up to index 13 and a
  // shorter record would make every later message misleading.
  ASSERT_EQ(rec->getCount(), 14);
  for (size_t i = 0; i < std::size(expected); ++i) {
    TNameVariantPair pair;
    // Shifted by one to step over SelfClassName: expected[0] is compared with pair 1.
    rec->getPairByIndex(int32_t(i + 1), pair);
    EXPECT_EQ(pair.name, expected[i].name);
    EXPECT_EQ(pair.value.VType(), expected[i].type) << pair.name;
    EXPECT_EQ(VarToStr(pair.value), expected[i].text) << pair.name;
  }
  EXPECT_TRUE(rec->getEmailDeliveryRequested());
  EXPECT_TRUE(rec->getEvernoteDelivery());
  EXPECT_FALSE(rec->getFtpDeliveryRequested());
  EXPECT_EQ(rec->getUserStatus(), 1);
  EXPECT_EQ(rec->getOAuthUserID(), "user-7");
  EXPECT_EQ(rec->getOAuthToken(), "S=s1:U=7:E=1");
  EXPECT_EQ(rec->getOAuthVerifier(), "verif");
  EXPECT_EQ(rec->getDestSkypeHandle(), "guest.one");
  EXPECT_EQ(rec->getEvernoteNotebook(), "Robot movies");
}

TEST(StartRecordingReelwright, UserStatusKeepsTheWhole32BitRange) {
  StartRec rec(new TStartRecordingReelwright());
  // Both ends of the range, with -1 and 0 between them, would expose a value that was narrowed or
  // kept unsigned on its way through the Variant.
  for (int32_t v : {INT32_MIN, -1, 0, INT32_MAX}) {
    rec->setUserStatus(v);
    EXPECT_EQ(rec->getUserStatus(), v);
  }
}

TEST(StartRecordingReelwright, TagsAreJoinedAsGivenAndReadBackCleaned) {
  StartRec rec(new TStartRecordingReelwright());
  rec->setEvernoteTags({"x", " y ", ""});
  // The setter joins with bare commas and cleans nothing: "x", " y " and "" give "x, y ,".
  // Cleaning is left to the getter, which splits at commas, trims the parts and drops the empty
  // ones.
  EXPECT_EQ(valueOf(*rec, "EVERNOTE_TAGS").AsString(), "x, y ,");
  EXPECT_EQ(rec->getEvernoteTags(), (TDynamicStringArray{"x", "y"}));

  // The fifth case splits into "\tred\r\n", "", "  green  " and "blue\x01". Trimming strips blanks
  // and control characters, the empty part goes, and red, green and blue remain. Spaces inside a
  // part stay, so "two words" is one tag.
  struct Case {
    std::string stored;
    TDynamicStringArray read;
  };
  const Case cases[] = {
      {"", {}},
      {",,", {}},
      {" , \t ,", {}},
      {"one", {"one"}},
      {"\tred\r\n,,  green  ,blue\x01", {"red", "green", "blue"}},
      {"two words, b", {"two words", "b"}},
  };
  for (const Case& c : cases) {
    // Stores the raw text directly, so the getter is tested on input that the joining setter would
    // not produce. The first pass also adds the field, which loose names allow.
    rec->setVariable("EVERNOTE_ORPHAN_TAGS", c.stored);
    EXPECT_EQ(rec->getEvernoteOrphanTags(), c.read) << c.stored;
  }
  // An empty list is stored as an empty text and does not remove the field, so the getter answers
  // an empty list instead of raising.
  rec->setEvernoteOrphanTags({});
  EXPECT_EQ(valueOf(*rec, "EVERNOTE_ORPHAN_TAGS").AsString(), "");
  EXPECT_TRUE(rec->getEvernoteOrphanTags().empty());
  // The two lists are separate fields.
  EXPECT_EQ(rec->getEvernoteTags(), (TDynamicStringArray{"x", "y"}));
}

TEST(StartRecordingReelwright, AdoptedRecordKeepsTheReceivedPairsAndStrictNames) {
  StartRec sent(new TStartRecordingReelwright());
  sent->setDestSkypeHandle("guest.one");
  sent->setEvernoteTags({"a", "b"});
  sent->setOAuthToken("tok");
  // The adopted record gets its fields from the decoded pairs, in the sender's order.
  StartRec rec(new TStartRecordingReelwright(throughWire(*sent)));
  EXPECT_EQ(namesOf(*rec), namesOf(*sent));
  EXPECT_TRUE(rec->isEqual(IPtr<IAssociativeArray>(sent.get())));
  // Adoption turns strict names on although the sender's record had them off. A missing field is
  // therefore reported below as an invalid name, not as one without a value yet.
  EXPECT_TRUE(rec->getStrictNames());
  EXPECT_EQ(rec->getOAuthToken(), "tok");
  EXPECT_EQ(rec->getEvernoteTags(), (TDynamicStringArray{"a", "b"}));
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { rec->getOAuthVerifier(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: OAUTH_VERIFIER");
  // A setter still adds its field under strict names.
  rec->setOAuthVerifier("v");
  EXPECT_EQ(rec->getOAuthVerifier(), "v");
  // The two records share no storage, so a field added to the received one does not appear in the
  // sent one.
  EXPECT_FALSE(sent->variableExists("OAUTH_VERIFIER"));
}

TEST(StartRecordingReelwright, AdoptionTakesThePeersClassNameAsItIs) {
  TDynamicNameVariantPairArray pairs{{"SelfClassName", Variant("TPeerRecord"), ""},
                                     {"USER_STATUS", Variant(0), ""}};
  StartRec rec(new TStartRecordingReelwright(pairs));
  EXPECT_EQ(valueOf(*rec, "SelfClassName").AsString(), "TPeerRecord");
  // A stored zero is a value like any other and must not be taken for a missing field.
  EXPECT_EQ(rec->getUserStatus(), 0);
}

TEST(StartRecordingReelwright, EmptyPairsGiveARecordWithItsClassName) {
  // With no pairs to adopt, the constructor supplies the class name itself. With a non-empty list,
  // as in the test above, the name comes from the pairs.
  StartRec rec(new TStartRecordingReelwright(TDynamicNameVariantPairArray{}));
  EXPECT_EQ(namesOf(*rec), (std::vector<std::string>{"SelfClassName"}));
  EXPECT_EQ(valueOf(*rec, "SelfClassName").AsString(), "TStartRecordingReelwright");
  // Loaded later from a name/variant text.
  StartRec sent(new TStartRecordingReelwright());
  sent->setOAuthUserID("u1");
  std::string text;
  sent->getAsNvp2String(text);
  // Loads the fields into a record that already exists, the other way in besides the adopting
  // constructor.
  rec->setFromNvp2String(text);
  EXPECT_EQ(rec->getOAuthUserID(), "u1");
}

// ---------------- secrets ----------------

class StartRecordingSecrets : public ::testing::Test {
 protected:
  // The order of the setters fixes the order of the fields in the expected text of the first test
  // below.
  void SetUp() override {
    impl = new TStartRecordingReelwright();
    rec = StartRec(impl);
    rec->setDestSkypeHandle("guest.one");
    rec->setOAuthUserID("user-77");
    rec->setOAuthToken("S=s1:U=9a:E=15f:N=secret-token");
    rec->setOAuthVerifier("verifier-xyz");
    rec->setUserStatus(1);
  }
  static void expectNoSecret(const std::string& text) {
    // Looks for pieces as well as whole values, so a token that was only partly masked would still
    // be caught by "S=s1" or "secret-token".
    for (const char* secret : {"user-77", "secret-token", "S=s1", "verifier-xyz"})
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in: " << text;
  }
  // Plain pointer to the object that rec keeps alive, kept because getLoggableJson is called on
  // the class. Use it only while rec holds the object.
  TStartRecordingReelwright* impl = nullptr;
  StartRec rec;
};

TEST_F(StartRecordingSecrets, NameValueTextShowsTheMask) {
  // Each mask is eight asterisks whatever the value's length: the seven characters of "user-77"
  // and the much longer token look alike.
  const std::string expected =
      "SelfClassName=TStartRecordingReelwright DEST_SKYPE_HANDLE=guest.one "
      "OAUTH_USER_ID=******** OAUTH_TOKEN=******** OAUTH_VERIFIER=******** USER_STATUS=1";
  IAssociativeArray& asArray = *rec;  // also through the base interface
  EXPECT_EQ(nameValueText(asArray), expected);
  std::string text2;
  asArray.toNameValueText2(text2);
  EXPECT_EQ(text2, expected);
  expectNoSecret(text2);
  // The record itself is unchanged.
  EXPECT_EQ(rec->getOAuthToken(), "S=s1:U=9a:E=15f:N=secret-token");
}

TEST_F(StartRecordingSecrets, EmptyAndAbsentSecrets) {
  // A separate record, because the fixture's one already has all three secrets set.
  StartRec other(new TStartRecordingReelwright());
  other->setOAuthToken("");
  other->setEvernoteComment("c");
  // An empty token gets the same mask as a full one, so the text does not reveal that it is empty.
  // Secrets that were not set are not listed at all.
  EXPECT_EQ(nameValueText(*other),
            "SelfClassName=TStartRecordingReelwright OAUTH_TOKEN=******** EVERNOTE_COMMENT=c");
}

TEST_F(StartRecordingSecrets, LoggableJsonIsMaskedAndStorageJsonIsWhole) {
  std::string logged;
  impl->getLoggableJson(logged);
  expectNoSecret(logged);
  // Shows that the secret fields are masked and not simply dropped; the next check shows that
  // ordinary values stay readable.
  EXPECT_NE(logged.find("********"), std::string::npos);
  EXPECT_NE(logged.find("guest.one"), std::string::npos);

  std::string stored;
  rec->getObjectAsJson(stored);
  // Restoring from the storage form must give back the real token, so masking that form would lose
  // data.
  StartRec back(new TStartRecordingReelwright());
  back->setObjectFromJson(stored);
  EXPECT_EQ(back->getOAuthToken(), "S=s1:U=9a:E=15f:N=secret-token");
  EXPECT_EQ(back->getOAuthVerifier(), "verifier-xyz");
}

TEST_F(StartRecordingSecrets, WireFormCarriesThemWholeAndTheReceiverMasksToo) {
  std::string wire;
  rec->getAsNvp2String(wire);
  // Decodes the text directly and hands the pairs to the adopting constructor, as a receiver
  // would.
  StartRec received(new TStartRecordingReelwright(decode_nvp2(wire)));
  EXPECT_EQ(received->getOAuthUserID(), "user-77");
  EXPECT_EQ(received->getOAuthToken(), "S=s1:U=9a:E=15f:N=secret-token");
  EXPECT_EQ(received->getOAuthVerifier(), "verifier-xyz");
  EXPECT_TRUE(received->isEqual(IPtr<IAssociativeArray>(rec.get())));
  // Masking belongs to the record class, so a record filled from received pairs hides the same
  // fields without any further setup.
  expectNoSecret(nameValueText(*received));
}

TEST(StartRecordingSecretField, OnlyTheThreeOAuthFields) {
  for (const char* name : {"OAUTH_USER_ID", "OAUTH_TOKEN", "OAUTH_VERIFIER"})
    EXPECT_TRUE(isStartRecordingSecretField(name)) << name;
  // The match is on the whole name and minds case: "oauth_token" and the bare prefix "OAUTH" are
  // both ordinary fields.
  for (const char* name : {"oauth_token", "OAUTH", "DEST_SKYPE_HANDLE", "SelfClassName", ""})
    EXPECT_FALSE(isStartRecordingSecretField(name)) << name;
}

}  // namespace
