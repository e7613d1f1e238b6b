/*
 * Checks the records that identify a running application and its resources: how they are filled,
 * cleared, compared and turned into log text. Sample builders give fully populated records, and
 * table-driven tests change one field at a time to show which fields count. Tests of the local
 * identity steer the program path and command line through override functions, which their fixture
 * takes back afterwards. The temporary ID is also checked across processes: one test starts this
 * same executable again, lets the child write its IDs to a file and reads them back.
 */
#include "foundation/records/identity_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "plat/known_folders.h"
#include "plat/messages.h"
#include "plat/process.h"
#include "plat/sync.h"

extern char** environ;

namespace {

// Doubles as switch and argument: its presence turns the child test on, and its value is the path
// the child writes to.
constexpr const char* kChildOutVar = "IDENT_CHILD_OUT";

// Tests the shape only, not whether the other characters are hex digits. 38 is 36 characters of
// GUID text plus two braces, and the opening brace shifts the dashes to 9, 14, 19 and 24. The
// length test must come first, because it keeps the indexing inside the string.
bool isBracedGuidText(const std::string& s) {
  return s.size() == 38 && s.front() == '{' && s.back() == '}' && s[9] == '-' && s[14] == '-' &&
         s[19] == '-' && s[24] == '-';
}

// Gives every field a non-default value, so a test that clears or overwrites the record can tell
// when a field was left behind.
TApplicationIdentityRec sampleIdentity() {
  TApplicationIdentityRec r;
  r.processID = 4242;
  r.applicationTemporaryID = "{1111AAAA-2222-3333-4444-555555555555}";
  r.exeFileName = "Server.exe";
  r.launchRequestID = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
  r.commandLineArguments = {{"exeName", Variant(std::string("/opt/Server.exe")), ""}};
  return r;
}

// The identity part goes in through the setter under test, so two results differ only in what a
// test changes afterwards.
TExtendedResourceID sampleExtended() {
  TExtendedResourceID id;
  setExtendedResourceIDIdentity(id, sampleIdentity());
  id.resourceID = "{99999999-8888-7777-6666-555555555555}";
  return id;
}

class LocalIdentityTest : public ::testing::Test {
 protected:
  // The overrides outlive a single test, so they are reset here, which also runs when an ASSERT
  // has ended the test early.
  void TearDown() override {
    setCommandLineArgumentsOverride(std::nullopt);
    setProgramFilePathOverride("");
  }
};

}  // namespace

// Run only as the child of TemporaryID.SecondInstanceGetsAnotherAndThreadsAgree: several threads
// race for the first temporary ID of a fresh process and write what each got.
TEST(IdentityChild, WritesTemporaryIDs) {
  const char* out = std::getenv(kChildOutVar);
  // In an ordinary run the variable is absent and the test skips itself, so it costs nothing when
  // the whole suite runs.
  if (!out) GTEST_SKIP() << "child mode only";
  // The vector gets its full size before any thread starts. Each thread then writes its own
  // element, so no lock is needed and no element moves.
  std::vector<std::string> ids(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); ++i)
    threads.emplace_back([&ids, i] { ids[i] = getApplicationTemporaryID(); });
  // Joining comes before writing the file, since the strings may not be read while a thread can
  // still assign them.
  for (std::thread& t : threads) t.join();
  std::ofstream f(out);
  for (const std::string& id : ids) f << id << "\n";
}

TEST(TemporaryID, StableGuidTextForTheRun) {
  std::string first = getApplicationTemporaryID();
  EXPECT_TRUE(isBracedGuidText(first)) << first;
  EXPECT_EQ(first, getApplicationTemporaryID());
}

TEST(TemporaryID, SecondInstanceGetsAnotherAndThreadsAgree) {
  // HUB_TEST_TMP must be set and name a writable directory.
  std::string outPath = std::string(std::getenv("HUB_TEST_TMP")) + "/child-ids.txt";
  plat::ProcessStartInfo info;
  // Running the same executable gives a fresh process that has not yet made its temporary ID.
  info.applicationPath = plat::exeName();
  info.commandLine = "child --gtest_filter=IdentityChild.WritesTemporaryIDs";
  // The child's list starts as a copy of this process's environment, and the marker variable is
  // added last.
  for (char** e = environ; *e; ++e) info.environment.emplace_back(*e);
  info.environment.push_back(std::string(kChildOutVar) + "=" + outPath);
  std::unique_ptr<plat::Process> child = plat::Process::start(info);
  // The child must have ended before its exit code and its file mean anything.
  ASSERT_EQ(WaitForSingleObject(child->Handle(), INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(child->exitCode(), 0u);

  std::ifstream f(outPath);
  std::vector<std::string> ids;
  for (std::string line; std::getline(f, line);) ids.push_back(line);
  // A skipped child test would also exit with 0, so it is the eight lines that show the threads
  // really ran.
  ASSERT_EQ(ids.size(), 8u);
  // A set folds equal strings together, so size 1 means that all eight threads got the same ID.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u)
      << "threads saw different IDs";
  EXPECT_TRUE(isBracedGuidText(ids[0])) << ids[0];
  EXPECT_NE(ids[0], getApplicationTemporaryID());
}

TEST_F(LocalIdentityTest, FillsFromTheRunningProgram) {
  setProgramFilePathOverride("/opt/hub/Server.exe");
  setCommandLineArgumentsOverride(std::vector<std::string>{
      "job=x", "pipeLaunchRequestID={AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"});
  TApplicationIdentityRec r;
  // Preset so that the check below proves the field is overwritten, not just left alone.
  r.launchRequestID = "stale";
  getLocalApplicationIdentity(r);
  EXPECT_EQ(r.processID, int32_t(getpid()));
  EXPECT_EQ(r.processID, int32_t(GetCurrentProcessId()));
  EXPECT_EQ(r.applicationTemporaryID, getApplicationTemporaryID());
  EXPECT_EQ(r.exeFileName, "Server.exe");
  EXPECT_EQ(r.launchRequestID, "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
  TDynamicNameVariantPairArray expected;
  commandLineToNameVariantPairs(expected);
  EXPECT_TRUE(isSameNameVariantPairArray(r.commandLineArguments, expected));
  // One pair comes ahead of the two given arguments, which makes three in total and puts "job" at
  // index 1.
  ASSERT_EQ(r.commandLineArguments.size(), 3u);
  EXPECT_EQ(r.commandLineArguments[1].name, "job");
}

// The argument name must match in full and in case. Without a match the field becomes empty and
// loses its old value. In the fifth row the upper-case name is passed over, and the exact name
// after it supplies "{Y}".
TEST_F(LocalIdentityTest, LaunchRequestIDNeedsTheExactArgumentName) {
  struct Case {
    std::vector<std::string> args;
    std::string launchID;
  } cases[] = {
      {{}, ""},
      {{"PipeLaunchRequestID={X}"}, ""},
      {{"pipelaunchrequestid={X}"}, ""},
      {{"pipeLaunchRequestIDs={X}"}, ""},
      {{"PIPELAUNCHREQUESTID={X}", "pipeLaunchRequestID={Y}"}, "{Y}"},
      {{"pipeLaunchRequestID=42"}, "42"},  // typed as a number, read back as text
  };
  for (const Case& c : cases) {
    setCommandLineArgumentsOverride(c.args);
    TApplicationIdentityRec r;
    r.launchRequestID = "stale";
    getLocalApplicationIdentity(r);
    EXPECT_EQ(r.launchRequestID, c.launchID) << (c.args.empty() ? "(no args)" : c.args[0]);
  }
}

TEST_F(LocalIdentityTest, LocalAndNewExtendedResourceIDs) {
  setCommandLineArgumentsOverride(std::vector<std::string>{});
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  // The application's own resource ID is its temporary ID, so this record stands for the
  // application itself.
  EXPECT_EQ(local.resourceID, local.applicationTemporaryID);
  EXPECT_EQ(local.resourceID, getApplicationTemporaryID());

  // New IDs share the identity of this process and differ in the resource ID alone, which is
  // enough to make them unequal.
  TExtendedResourceID a, b;
  newLocalExtendedResourceID(a);
  newLocalExtendedResourceID(b);
  EXPECT_TRUE(
      isSameApplicationIdentity(identityOfExtendedResourceID(a), identityOfExtendedResourceID(b)));
  EXPECT_TRUE(isSameApplicationIdentity(identityOfExtendedResourceID(a),
                                        identityOfExtendedResourceID(local)));
  EXPECT_TRUE(isBracedGuidText(a.resourceID)) << a.resourceID;
  EXPECT_NE(a.resourceID, b.resourceID);
  EXPECT_NE(a.resourceID, local.resourceID);
  EXPECT_FALSE(isSameExtendedResourceID(a, b));
  EXPECT_FALSE(isSameExtendedResourceID(a, local));
  EXPECT_TRUE(isSameExtendedResourceID(a, a));
}

TEST(SkypeStreamID, StreamToIdentityAndText) {
  // The fourth value, 7, is the pending count and does not show up in the text.
  TSkypeApplicationStreamIDRec s{"app", "bob", 3, 7, 0};
  EXPECT_EQ(skypeStreamIDToString(s), "{app:bob:3}");

  TApplicationIdentityRec r = sampleIdentity();  // every field set, the arguments too
  // The stream's fields are mapped onto identity fields: application name to exe name, partner
  // handle to temporary ID, stream number to process ID. The launch ID becomes the literal text
  // "(none)", and old arguments are dropped.
  skypeStreamIDToApplicationIdentity(s, r);
  EXPECT_EQ(r.processID, 3);
  EXPECT_EQ(r.applicationTemporaryID, "bob");
  EXPECT_EQ(r.exeFileName, "app");
  EXPECT_EQ(r.launchRequestID, "(none)");
  EXPECT_TRUE(r.commandLineArguments.empty());

  TExtendedResourceID id = sampleExtended();
  skypeStreamIDToExtendedResourceID(s, id);
  EXPECT_EQ(id.resourceID, "{app:bob:3}");
  // Both conversions must agree on the identity, or the same stream would compare as two
  // applications.
  EXPECT_TRUE(isSameApplicationIdentity(identityOfExtendedResourceID(id), r));
  EXPECT_TRUE(id.commandLineArguments.empty());
  EXPECT_EQ(extendedResourceIDToString(id),
            "(REMOTE APP ID -> tempID:bob, exeName:app, processID:000000000003, "
            "launchRequestStepID:(none)) <=== for Resource ID ====> {app:bob:3}");

  // An invalid stream still has a text, with the number in signed decimal, unlike the padded hex
  // of a process ID.
  EXPECT_EQ(skypeStreamIDToString(TSkypeApplicationStreamIDRec{"app", "bob", -1, 0, 0}),
            "{app:bob:-1}");
}

TEST(SkypeStreamID, InitAndValidity) {
  // Starts with every field set, so the checks show that init resets each of them.
  TSkypeApplicationStreamIDRec s{"app", "bob", 3, 7, 9};
  initSkypeStreamID(s);
  EXPECT_EQ(s.applicationName, "");
  EXPECT_EQ(s.partnerHandle, "");
  EXPECT_EQ(s.streamNumber, -1);
  EXPECT_EQ(s.pendingCount, 0);
  EXPECT_EQ(s.reserved, 0);
  EXPECT_TRUE(isSkypeStreamIDInvalid(s));

  // A stream ID is invalid when either name is empty or the number is exactly -1. Zero and -2 both
  // pass, so the test is not for negative numbers.
  struct Case {
    TSkypeApplicationStreamIDRec s;
    bool invalid;
  } cases[] = {
      {{"app", "bob", 3, 0, 0}, false},  {{"app", "bob", 0, 0, 0}, false},
      {{"app", "bob", -2, 0, 0}, false}, {{"app", "bob", -1, 0, 0}, true},
      {{"", "bob", 3, 0, 0}, true},      {{"app", "", 3, 0, 0}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isSkypeStreamIDInvalid(c.s), c.invalid) << skypeStreamIDToString(c.s);
}

TEST(SkypeStreamID, Sameness) {
  const TSkypeApplicationStreamIDRec base{"app", "bob", 3, 1, 0};
  struct Case {
    TSkypeApplicationStreamIDRec other;
    bool same;
  } cases[] = {
      {{"app", "bob", 3, 1, 0}, true},
      {{"app", "bob", 3, 99, 5}, true},  // pending count and reserved are ignored
      {{"App", "bob", 3, 1, 0}, false},
      {{"app", "Bob", 3, 1, 0}, false},
      {{"app", "bob", 4, 1, 0}, false},
      {{"app ", "bob", 3, 1, 0}, false},
  };
  // Compared in both directions, so that sameness cannot depend on the argument order. The row
  // with "app " shows that names are not trimmed.
  for (const Case& c : cases) {
    EXPECT_EQ(isSameSkypeStreamID(base, c.other), c.same) << skypeStreamIDToString(c.other);
    EXPECT_EQ(isSameSkypeStreamID(c.other, base), c.same) << skypeStreamIDToString(c.other);
  }
}

TEST(IdentityComparison, ExactOnFourFieldsArgumentsIgnored) {
  const TApplicationIdentityRec base = sampleIdentity();
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to a plain function pointer and can sit in the
    // table.
    void (*change)(TApplicationIdentityRec&);
    bool same;
  } cases[] = {
      {"copy", [](TApplicationIdentityRec&) {}, true},
      {"arguments",
       [](TApplicationIdentityRec& r) {
         r.commandLineArguments.push_back({"x", Variant(1), ""});
       },
       true},
      {"no arguments", [](TApplicationIdentityRec& r) { r.commandLineArguments.clear(); }, true},
      {"exe case", [](TApplicationIdentityRec& r) { r.exeFileName = "server.exe"; }, false},
      {"exe name", [](TApplicationIdentityRec& r) { r.exeFileName = "Client.exe"; }, false},
      {"temp ID case",
       [](TApplicationIdentityRec& r) {
         r.applicationTemporaryID = "{1111aaaa-2222-3333-4444-555555555555}";
       },
       false},
      {"temp ID",
       [](TApplicationIdentityRec& r) {
         r.applicationTemporaryID = "{1111AAAA-2222-3333-4444-555555555556}";
       },
       false},
      {"process ID", [](TApplicationIdentityRec& r) { r.processID = 4243; }, false},
      {"launch ID case",
       [](TApplicationIdentityRec& r) {
         r.launchRequestID = "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}";
       },
       false},
      {"launch ID empty", [](TApplicationIdentityRec& r) { r.launchRequestID.clear(); }, false},
  };
  for (const Case& c : cases) {
    // Starting from a new copy keeps the change of one row out of the next.
    TApplicationIdentityRec other = base;
    c.change(other);
    const bool expected = c.same;
    EXPECT_EQ(isSameApplicationIdentity(base, other), expected) << c.what;
    EXPECT_EQ(isSameApplicationIdentity(other, base), expected) << c.what;

    // Both records have the same resource ID, so the result hangs on the identity alone and must
    // match the one above.
    TExtendedResourceID a = sampleExtended(), b = sampleExtended();
    setExtendedResourceIDIdentity(b, other);
    EXPECT_EQ(isSameExtendedResourceID(a, b), expected) << c.what;
  }
}

TEST(IdentityComparison, ResourceIDExactAndArrayOfIDs) {
  TExtendedResourceID a = sampleExtended();
  TExtendedResourceID b = a;
  EXPECT_TRUE(isSameExtendedResourceID(a, b));
  // The two IDs differ only in the case of the last digit, which already makes them different.
  b.resourceID = "{99999999-8888-7777-6666-55555555555A}";
  a.resourceID = "{99999999-8888-7777-6666-55555555555a}";
  EXPECT_FALSE(isSameExtendedResourceID(a, b));
  b.resourceID = a.resourceID + " ";
  EXPECT_FALSE(isSameExtendedResourceID(a, b));

  TDynamicExtendedResourceIDArray ids(2, sampleExtended());
  ids[1].resourceID = "other";
  EXPECT_TRUE(isSameExtendedResourceID(ids[0], sampleExtended()));
  EXPECT_FALSE(isSameExtendedResourceID(ids[1], sampleExtended()));
}

TEST(IdentityEmptiness, InitialisedRecordsAreEmpty) {
  // Starts from a full record, since a default one would pass even if init did nothing.
  TApplicationIdentityRec r = sampleIdentity();
  initApplicationIdentity(r);
  EXPECT_EQ(r.processID, 0);
  EXPECT_TRUE(r.applicationTemporaryID.empty() && r.exeFileName.empty() &&
              r.launchRequestID.empty());
  EXPECT_TRUE(r.commandLineArguments.empty());
  EXPECT_TRUE(isApplicationIdentityEmpty(r));

  TExtendedResourceID id = sampleExtended();
  initExtendedResourceID(id);
  EXPECT_TRUE(id.resourceID.empty());
  EXPECT_TRUE(id.commandLineArguments.empty());
  EXPECT_TRUE(isExtendedResourceIDEmpty(id));

  // Only command-line arguments: still empty.
  r.commandLineArguments = sampleIdentity().commandLineArguments;
  EXPECT_TRUE(isApplicationIdentityEmpty(r));
  id.commandLineArguments = r.commandLineArguments;
  EXPECT_TRUE(isExtendedResourceIDEmpty(id));

  // Each row sets one field of an otherwise default record. Values that look blank still count:
  // -1, a single space and "(none)" all make the record non-empty.
  struct Case {
    const char* what;
    void (*change)(TExtendedResourceID&);
  } cases[] = {
      {"processID", [](TExtendedResourceID& x) { x.processID = -1; }},
      {"temp ID", [](TExtendedResourceID& x) { x.applicationTemporaryID = " "; }},
      {"exe", [](TExtendedResourceID& x) { x.exeFileName = "a"; }},
      {"launch ID", [](TExtendedResourceID& x) { x.launchRequestID = "(none)"; }},
  };
  for (const Case& c : cases) {
    TExtendedResourceID x;
    c.change(x);
    EXPECT_FALSE(isExtendedResourceIDEmpty(x)) << c.what;
    EXPECT_FALSE(isApplicationIdentityEmpty(identityOfExtendedResourceID(x))) << c.what;
  }
  // The resource ID counts for the extended record but is no part of the identity, so the two
  // emptiness checks disagree here.
  TExtendedResourceID onlyResource;
  onlyResource.resourceID = "r";
  EXPECT_FALSE(isExtendedResourceIDEmpty(onlyResource));
  EXPECT_TRUE(isApplicationIdentityEmpty(identityOfExtendedResourceID(onlyResource)));
}

TEST(IdentityTexts, ExactLogTexts) {
  TApplicationIdentityRec r = sampleIdentity();
  r.processID = 255;
  EXPECT_EQ(applicationIdentityToString(r),
            "(REMOTE APP ID -> tempID:{1111AAAA-2222-3333-4444-555555555555}, exeName:Server.exe, "
            "processID:0000000000FF, launchRequestStepID:{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE})");

  // The process ID is written as upper-case hex, padded with zeros to 12 digits. A 32-bit value
  // fills at most 8 of them, so -1 must not be sign-extended into the first four.
  struct Case {
    int32_t pid;
    const char* hex;
  } cases[] = {
      {0, "000000000000"},
      {255, "0000000000FF"},
      {0x7FFFFFFF, "00007FFFFFFF"},
      {-1, "0000FFFFFFFF"},  // the 32-bit value, never more than 12 digits
  };
  for (const Case& c : cases) {
    TApplicationIdentityRec x;
    x.processID = c.pid;
    EXPECT_EQ(applicationIdentityToString(x),
              std::string("(REMOTE APP ID -> tempID:, exeName:, processID:") + c.hex +
                  ", launchRequestStepID:)");
  }

  // Has the same identity as r, so the expected text can be built from the identity text plus the
  // separator and the resource ID.
  TExtendedResourceID id = sampleExtended();
  id.processID = 255;
  EXPECT_EQ(extendedResourceIDToString(id),
            applicationIdentityToString(r) +
                " <=== for Resource ID ====> {99999999-8888-7777-6666-555555555555}");
}

// Pins the labels to their exact wording, so a change of text has to be made here as well.
TEST(IdentityRecords, FieldLabels) {
  EXPECT_STREQ(IDENTITY_LABEL_PROCESS_ID, "Process ID");
  EXPECT_STREQ(IDENTITY_LABEL_APPLICATION_TEMPORARY_ID, "Application Temporary ID");
  EXPECT_STREQ(IDENTITY_LABEL_EXE_FILE_NAME, "Exe File Name");
  EXPECT_STREQ(IDENTITY_LABEL_LAUNCH_REQUEST_ID, "Launch Request ID");
  EXPECT_STREQ(IDENTITY_LABEL_COMMAND_LINE_ARGUMENTS, "Command Line Arguments");
}
