/*
 * Tests the custom command job kinds: their text form and its reading back, the masking of
 * secrets, reports, the factory, answers to a submitter, and the trip through a pipe frame. Four
 * builder functions make jobs with fixed field values whose texts must match the golden constants.
 * For comparison fieldsOf() flattens a job into name and text pairs, so a failing test shows which
 * field differs. The fixture registers the kinds before its first test, and readBack() makes a
 * fresh job of the same type and fills it from a text.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/raised.h"
#include "foundation/records/name_value_pairs.h"
#include "plat/messages.h"
#include "robot/ccj_generic.h"
#include "robot/ccj_http.h"
#include "robot/ccj_pyscript.h"
#include "robot/ccj_runpgm.h"
#include "robot/custom_command_job_kinds.h"
#include "robot/support/golden_job_texts.h"
#include "rtl/datetime.h"
#include "transport/ccj_messages.h"
#include "transport/support/frames.h"
#include "transport/support/wire.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A null array gives "(none)" instead of being dereferenced, so a job without an array can be
// listed too.
std::string pairsText(const TSharedNameVariantPairArray& pairs) {
  return pairs ? nameVariantPairsToString(*pairs) : "(none)";
}

// Every field of a job, by its getters, as texts: two jobs are equal when these are.
Fields fieldsOf(ICustomCommandJob& job) {
  // s refers to the statistics object inside the job, while k is a copy of the key fields.
  const TCustomCommandJobStatistics& s = *job.getCustomCommandJobStatistics();
  const TCustomCommandJobKeyFields k = job.getCustomCommandJobKeyFields();
  // Times are written down to the millisecond (nn is minutes in this format, zzz milliseconds), so
  // a lost fraction counts as a difference. Flags go through to_string and appear as 0 or 1. The
  // job's name, version stamp and secret marks are not in the list, so equality of two lists says
  // nothing about them.
  Fields f = {
      {"type", job.getCustomCommandJobType()},
      {"repeat", std::to_string(job.getRepeatCount())},
      {"master", std::to_string(job.getIsMasterScriptJob())},
      {"callsOther", std::to_string(job.getCallsOtherKinetroveCommands())},
      {"jobID", job.getJobID()},
      {"statsThread", s.getIDOfThreadThatRanTheJob()},
      {"statsStart", FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", s.getStartTime())},
      {"statsEnd", FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", s.getEndTime())},
      {"statsMaster", s.getMasterJobThatSpawnedUsID()},
      {"input", pairsText(job.getInputParameters())},
      {"output", pairsText(job.getOutputVariables())},
      {"substitution", pairsText(job.getSubstitutionVariables())},
      {"frame", std::to_string(job.getRunCommandFrameWindowHandle())},
      {"timeOut", std::to_string(job.getTimeOutSeconds())},
      {"errorMessage", job.getResponseErrorMessage()},
      {"error", std::to_string(job.getResponseErrorOccurred())},
      {"timedOut", std::to_string(job.getResponseTimeOutOccurred())},
      {"aborted", std::to_string(job.getResponseJobSuccessfullyAborted())},
      {"keyThread", std::to_string(k.threadIdWhoCreatedMe)},
      {"keyAuthor", k.authorDisplayAsName},
      {"keyRobot", k.robotName},
      {"keyScript", k.scriptName},
      {"keyCommand", k.commandName},
      {"keyBlock", k.commandBlockName},
  };
  // Supports() sets the pointer and returns true when the job implements that interface. The
  // fields of the job's own kind are thus appended after the common ones.
  IPtr<ICustomCommandJob_http> http;
  IPtr<ICustomCommandJob_runpgm> program;
  IPtr<ICustomCommandJob_pyscript> python;
  IPtr<ICustomCommandJob_generic> generic;
  if (Supports<ICustomCommandJob_http>(&job, http))
    f.insert(f.end(), {{"url", http->getUrl()},
                       {"requestType", std::to_string(http->getRequestType())},
                       {"user", http->getUserName()},
                       {"password", http->getPassword()},
                       {"document", http->getResponseDocument()},
                       {"status", std::to_string(http->getResponseStatusCode())}});
  if (Supports<ICustomCommandJob_runpgm>(&job, program))
    f.insert(f.end(), {{"file", program->getApplicationFileName()},
                       {"out", program->getResponseOutputCaptured()},
                       {"err", program->getResponseErrorOutputCaptured()},
                       {"exit", std::to_string(program->getResponseExitCode())}});
  if (Supports<ICustomCommandJob_pyscript>(&job, python))
    f.insert(f.end(), {{"module", python->getModuleName()},
                       {"script", python->getPythonScript()},
                       {"notify", std::to_string(python->getNotificationWindowHandle())},
                       {"memo", std::to_string(python->getCustomMemoForPythonOutput())},
                       {"exClass", python->getResponseExceptionClassName()},
                       {"exVar", python->getResponseExceptionVariableName()},
                       {"exType", python->getResponseExceptionType()},
                       {"exCategory", std::to_string(python->getResponseExceptionTypeExtended())},
                       {"exText", python->getResponsePythonExceptionString()},
                       {"exLine", std::to_string(python->getResponsePythonExceptionLineNumber())}});
  // Keep these two at the end: the round trip test reaches genericType as the second entry from
  // the back. The delegate is reduced to whether one is set, as it has no text form here.
  if (Supports<ICustomCommandJob_generic>(&job, generic))
    f.insert(f.end(), {{"genericType", generic->getGenericCommandType()},
                       {"delegate", std::to_string(bool(generic->getRunJobDelegate()))}});
  return f;
}

// The robot name is the same for all the golden jobs, so it is not a parameter.
TCustomCommandJobKeyFields keys(uint32_t thread, const char* author, const char* script,
                                const char* command, const char* block) {
  TCustomCommandJobKeyFields k;
  k.threadIdWhoCreatedMe = thread;
  k.authorDisplayAsName = author;
  k.robotName = "ROVIO_V1";
  k.scriptName = script;
  k.commandName = command;
  k.commandBlockName = block;
  return k;
}

// The result is a shared pointer, and a job given it works on the same array as the caller.
TSharedNameVariantPairArray pairsArray(TDynamicNameVariantPairArray pairs) {
  return std::make_shared<TDynamicNameVariantPairArray>(std::move(pairs));
}

// ---------------- the golden jobs ----------------

IPtr<TCustomCommandJob_runpgm> programJob() {
  IPtr<TCustomCommandJob_runpgm> job(
      new TCustomCommandJob_runpgm(false, false, "C:\\tools\\run.exe"));
  // A fresh job has a generated ID and the ID of the thread that made it. Both are replaced by
  // fixed values here and in the other builders, since the golden texts could not stay constant
  // otherwise.
  job->setJobID("{JOB-1}");
  job->setCustomCommandJobKeyFields(
      keys(7, "AUTHOR_NAME_NULL", "SCRIPT_NAME_NULL", "runIt", "COMMAND_BLOCK_NAME_NULL"));
  job->setResponseOutputCaptured("ok");
  job->setResponseExitCode(3);
  return job;
}

IPtr<TCustomCommandJob_http> httpJob() {
  IPtr<TCustomCommandJob_http> job(new TCustomCommandJob_http(
      false, true, "http://[$IP_ADDRESS$]/rev.cgi", mhrtPost, "admin", "s3cret"));
  job->setJobID("{JOB-2}");
  // -1 means repeat forever.
  job->setRepeatCount(-1);
  TCustomCommandJobStatistics& s = *job->getCustomCommandJobStatistics();
  s.setIDOfThreadThatRanTheJob("T-42");
  // Both times have milliseconds: the job runs from 05:06:07.089 to 05:06:08.100, which is 1.011
  // seconds, so dropping the fraction would change the fields compared.
  s.setStartTime(EncodeDateTime(2026, 3, 4, 5, 6, 7, 89));
  s.setEndTime(EncodeDateTime(2026, 3, 4, 5, 6, 8, 100));
  s.setMasterJobThatSpawnedUsID("{MASTER-1}");
  job->setInputParameters(pairsArray({{"speed", Variant(5), ""}}));
  job->setSubstitutionVariables(pairsArray(
      {{"IP_ADDRESS", Variant("192.168.1.5"), ""}, {"PASSWORD", Variant("s3cret"), ""}}));
  // The mark is given in lower case while the variable is named PASSWORD; names are matched
  // without regard to case.
  job->markSecretSubstitutionVariable("password");
  // The largest 32-bit value as thread ID: it comes back equal only if it is read as unsigned.
  job->setCustomCommandJobKeyFields(keys(0xFFFFFFFFu, "AUTHOR_NAME_NULL", "SCRIPT_NAME_NULL",
                                         "forward", "COMMAND_BLOCK_NAME_NULL"));
  // The text is 24 characters long: 9 for the first line, 2 for the line break and 13 for the
  // second. The report test expects that length, so change both together.
  job->setResponseDocument("Cmd = nav\r\nresponses = 0");
  job->setResponseStatusCode(200);
  return job;
}

IPtr<TCustomCommandJob_pyscript> pythonJob() {
  // The script holds quotes, angle brackets and a line break, so the round trip also covers
  // characters that a quoted text format has to escape. Its start and end times are left unset,
  // which the report test relies on.
  IPtr<TCustomCommandJob_pyscript> job(
      new TCustomCommandJob_pyscript(true, true, "drive_square", "print(\"<hi>\")\r\nx = 1"));
  job->setJobID("{JOB-3}");
  job->setRepeatCount(2);
  job->setOutputVariables(pairsArray({{"result", Variant(true), ""}}));
  job->setTimeOutSeconds(30);
  job->setResponseErrorOccurred(true);
  job->setCustomCommandJobKeyFields(keys(12, "ada", "square.py", "drive_square", "main"));
  job->setNotificationWindowHandle(4660);
  job->setResponseExceptionClassName("NameError");
  job->setResponseExceptionVariableName("y");
  job->setResponseExceptionType("NameError");
  job->setResponseExceptionTypeExtended(PY_ERR_UNDEFINED_VARIABLE);
  job->setResponsePythonExceptionString("name 'y' is not defined");
  job->setResponsePythonExceptionLineNumber(2);
  return job;
}

IPtr<TCustomCommandJob_generic> genericJob() {
  // There is no delegate, so a copy read from text, which has none either, agrees in that field.
  IPtr<TCustomCommandJob_generic> job(
      new TCustomCommandJob_generic("SET_VARIABLE", nullptr, true, true));
  job->setJobID("{JOB-4}");
  job->setTimeOutSeconds(5);
  job->setResponseErrorMessage("No such variable");
  job->setResponseErrorOccurred(true);
  // Thread 0 and empty names check that empty key fields are written and read like others.
  job->setCustomCommandJobKeyFields(keys(0, "", "", "setSpeed", ""));
  return job;
}

class CustomCommandJobTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the factory knows the type names by the time
  // jobs are created by type.
  static void SetUpTestSuite() { registerCustomCommandJobKinds(customCommandJobKinds()); }

  // The copy starts with the factory's defaults and takes nothing from job but its type. Whatever
  // else agrees afterwards must have come from the text or be a default.
  static IPtr<ICustomCommandJob> readBack(ICustomCommandJob& job, const std::string& text) {
    IPtr<ICustomCommandJob> copy =
        createCustomCommandJobByType("test", job.getCustomCommandJobType());
    copy->setObjectFromString(text);
    return copy;
  }
};

}  // namespace

// ---------------- texts and round trips ----------------

TEST_F(CustomCommandJobTest, EveryKindWritesItsGoldenText) {
  // masked is the ordinary text and local the one with secrets. The two differ for the HTTP job
  // alone, which is the one with a password and a variable marked secret.
  struct Case {
    IPtr<ICustomCommandJob> job;
    std::string masked, local;
  } cases[] = {
      {IPtr<ICustomCommandJob>(programJob()), kRunProgramText, kRunProgramText},
      {IPtr<ICustomCommandJob>(httpJob()), kHttpMaskedText, kHttpLocalText},
      {IPtr<ICustomCommandJob>(pythonJob()), kPythonText, kPythonText},
      {IPtr<ICustomCommandJob>(genericJob()), kGenericText, kGenericText},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.job->getCustomCommandJobType());
    EXPECT_EQ(c.job->getObjectAsString(), c.masked);
    EXPECT_EQ(c.job->getObjectAsStringWithSecrets(), c.local);
  }
}

TEST_F(CustomCommandJobTest, EveryKindComesBackEqualFieldByField) {
  // The generic kind is left out of this loop because its type and delegate do not come back from
  // the text; it is checked at the end.
  IPtr<ICustomCommandJob> jobs[] = {IPtr<ICustomCommandJob>(programJob()),
                                    IPtr<ICustomCommandJob>(httpJob()),
                                    IPtr<ICustomCommandJob>(pythonJob())};
  for (IPtr<ICustomCommandJob>& job : jobs) {
    SCOPED_TRACE(job->getCustomCommandJobType());
    // The form with secrets is needed here, since a masked text would bring the password back
    // empty.
    IPtr<ICustomCommandJob> copy = readBack(*job, job->getObjectAsStringWithSecrets());
    EXPECT_EQ(fieldsOf(*copy), fieldsOf(*job));
    // and the golden text reads to the same job
    const std::string golden = job->getObjectAsStringWithSecrets();
    // Writing the copy again must give the identical text, so reading neither drops nor reorders
    // anything that is written.
    EXPECT_EQ(readBack(*job, golden)->getObjectAsStringWithSecrets(), golden);
  }
  // Bytes above 0x7F, the compaction's own 0xFF among them, come back unchanged.
  IPtr<TCustomCommandJob_runpgm> program = programJob();
  // Quotes, a comma and a backslash are mixed in, as they are part of the text format's own
  // syntax.
  program->setResponseErrorOutputCaptured("caf\xE9 \xFF\xFF\x80 \"quoted\", a\\b");
  // A new job already has an input array, so an entry can be added without setting one first.
  program->getInputParameters()->push_back({"na\xEFve", Variant("\xFF<x>"), ""});
  // This job has no secrets, so the ordinary text is enough for a full comparison.
  EXPECT_EQ(fieldsOf(*readBack(*program, program->getObjectAsString())), fieldsOf(*program));
  // The generic kind's own two fields stay behind.
  IPtr<TCustomCommandJob_generic> generic = genericJob();
  IPtr<ICustomCommandJob> copy = readBack(*generic, kGenericText);
  Fields expected = fieldsOf(*generic);
  // The second entry from the back is genericType. The copy keeps the factory's "not set yet"
  // where the original has SET_VARIABLE; the last entry, the delegate, is 0 in both.
  expected.end()[-2].second = "not set yet";
  EXPECT_EQ(fieldsOf(*copy), expected);
}

TEST_F(CustomCommandJobTest, FieldsTheTextDoesNotHoldKeepTheirValues) {
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("test", "RUN_PROGRAM");
  job->setJobID("{MINE}");
  // The text carries the exit code alone. A field that is absent must not be reset, so the ID set
  // just before has to survive.
  job->setObjectFromString(
      R"(versionStamp:"1.1",TCustomCommandJob_runpgm:"FResponseExitCode:\"9\"")");
  IPtr<ICustomCommandJob_runpgm> program;
  ASSERT_TRUE(Supports<ICustomCommandJob_runpgm>(job.get(), program));
  EXPECT_EQ(program->getResponseExitCode(), 9);
  EXPECT_EQ(job->getJobID(), "{MINE}");
}

TEST_F(CustomCommandJobTest, BadJobTextsGiveTheirDesignedErrors) {
  const std::string own = "TCustomCommandJob_http";
  // Wraps fields in a valid stamp and class name, so that such a row can fail on its fields alone.
  // Quotes take one more backslash for each level of nesting: \" around a field's value, \\"
  // inside that value, \\\" one level further in.
  auto http = [](const std::string& fields) {
    return R"(versionStamp:"1.1",TCustomCommandJob_http:")" + fields + "\"";
  };
  // Messages are compared in full, spelling and line breaks included, so rewording one means
  // changing its row. The rows also fix the order of the checks: the stamp must come first in the
  // text, the class name is compared next, then the stamp's value, and then the fields are read. A
  // frame handle of -1 is a readable integer outside the permitted range, so it gives the range
  // message, whereas "many" fails as a number.
  struct Case {
    const char* kind;
    std::string text;
    std::string message;
  } cases[] = {
      {"HTTP", kRunProgramText,
       "(TCustomCommandJob.setObjectFromString) Class name of the encoded object("
       "TCustomCommandJob_runpgm) does not match our class name: TCustomCommandJob_http"},
      // the class is looked at before the stamp
      {"GENERIC", kHttpLocalText,
       "(TCustomCommandJob.setObjectFromString) Class name of the encoded object("
       "TCustomCommandJob_http) does not match our class name: TCustomCommandJob_generic"},
      {"HTTP", R"(versionStamp:"1",TCustomCommandJob_http:"FUrl:\"x\"")",
       "Versoin stamp mismatch while unserializing a Custom Command Job of type: HTTP\r\n"
       "Expected version: 1.1\r\nFound version: 1\r\n"},
      {"GENERIC", R"(versionStamp:"1.1",TCustomCommandJob_generic:"FJobID:\"x\"")",
       "Versoin stamp mismatch while unserializing a Custom Command Job of type: GENERIC\r\n"
       "Expected version: 1\r\nFound version: 1.1\r\n"},
      {"HTTP", http(""), "(TCustomCommandJob.setObjectFromString) Encoded field array is empty."},
      {"HTTP", http(R"(FModuleName:\"x\")"),
       "(TCustomCommandJob.unserializeField) The following field name is invalid or is not "
       "supported yet: FModuleName"},
      {"RUN_PROGRAM", R"(versionStamp:"1.1",TCustomCommandJob_runpgm:"furl:\"x\"")",
       "(TCustomCommandJob.unserializeField) The following field name is invalid or is not "
       "supported yet: furl"},
      {"HTTP", http(R"(FIsMasterScriptJob:\"yes\")"),
       "(stringToBoolean) The provided string does not contain a boolean value: yes"},
      {"HTTP", http(R"(FRequestType:\"PUT\")"),
       "(stringToMyHttpRequestType) Unknown HTTP request type."},
      {"HTTP", http(R"(FRunCommandFrameWindowHandle:\"-1\")"), "Range check error"},
      {"HTTP", http(R"(FRepeatCount:\"many\")"), "'many' is not a valid integer value"},
      {"PYTHON_SCRIPT",
       R"(versionStamp:"1.1",TCustomCommandJob_pyscript:"FResponseExceptionTypeExtended:\"Invalid pyerrValue\"")",
       "(stringToPyErrorCategory) Invalid error message category: Invalid pyerrValue"},
      {"HTTP", http(R"(FCustomCommandJobKeyFields:\"robot:\\"R\\"\")"),
       "(unserializeCustomCommandJobKeyFields) Invalid field name: robot"},
      {"HTTP",
       http(R"(FCustomCommandJobStatistics:\"TCustomCommandJobStatistics:\\"a:\\\"1\\\"\\"\")"),
       "(TCustomCommandJobStatistics.setObjectFromString) Found 1 fields, expected 4."},
      {"HTTP", R"(TCustomCommandJob_http:"FUrl:\"x\"",versionStamp:"1.1")",
       "(decodeVersionStampedClassObject) First field in package was not the Version Stamp, "
       "element name found: TCustomCommandJob_http"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new job for each row, so fields assigned before one failure cannot influence the next.
    IPtr<ICustomCommandJob> job = createCustomCommandJobByType("test", c.kind);
    EXPECT_EQ(raisedMessage([&] { job->setObjectFromString(c.text); }), c.message);
  }
  // The same stamp failure again, this time for the exception's type and its separate members,
  // which callers can use without taking the message apart.
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("test", "HTTP");
  try {
    job->setObjectFromString(R"(versionStamp:"1",TCustomCommandJob_http:"FUrl:\"x\"")");
    // Without this a call that raises nothing would skip the catch block and let the test pass.
    ADD_FAILURE() << "no exception";
  } catch (const ECCJVersionStampException& e) {
    EXPECT_EQ(e.JobType, "HTTP");
    EXPECT_EQ(e.ExpectedVersion, "1.1");
    EXPECT_EQ(e.FoundVersion, "1");
  }
  // Fields read before a failure stay assigned.
  raisedMessage(
      [&] { job->setObjectFromString(http(R"(FUrl:\"seen\",FBogus:\"x\",FUserName:\"never\")")); });
  IPtr<ICustomCommandJob_http> h;
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(job.get(), h));
  EXPECT_EQ(h->getUrl(), "seen");
  // Reading stops at the unknown FBogus, so the user name after it is not reached and stays empty.
  EXPECT_EQ(h->getUserName(), "");
}

TEST_F(CustomCommandJobTest, IntegerFieldsAreReadAsDecimalOnly) {
  // Lists integer fields from three kinds, each with the class name its text must carry, because a
  // job refuses the text of another class.
  struct Case {
    const char* kind;
    const char* className;
    const char* field;
  } fields[] = {
      {"HTTP", "TCustomCommandJob_http", "FRepeatCount"},
      {"HTTP", "TCustomCommandJob_http", "FTimeOutSeconds"},
      {"HTTP", "TCustomCommandJob_http", "FResponseStatusCode"},
      {"HTTP", "TCustomCommandJob_http", "FRunCommandFrameWindowHandle"},
      {"RUN_PROGRAM", "TCustomCommandJob_runpgm", "FResponseExitCode"},
      {"PYTHON_SCRIPT", "TCustomCommandJob_pyscript", "FCustomMemoForPythonOutput"},
      {"PYTHON_SCRIPT", "TCustomCommandJob_pyscript", "FResponsePythonExceptionLineNumber"},
      {"PYTHON_SCRIPT", "TCustomCommandJob_pyscript", "FNotificationWindowHandle"},
  };
  // Builds a job text with a single field, so the outcome depends on value alone.
  auto text = [](const Case& c, const std::string& value) {
    return std::string(R"(versionStamp:"1.1",)") + c.className + R"(:")" + c.field + R"(:\")" +
           value + R"(\"")";
  };
  for (const Case& c : fields) {
    SCOPED_TRACE(c.field);
    IPtr<ICustomCommandJob> job = createCustomCommandJobByType("test", c.kind);
    // Delphi's own StrToInt takes $10, 0x10 and x10 as hexadecimal 16 and skips leading blanks.
    // Job fields refuse these forms, as well as trailing blanks, an empty text and an exponent.
    for (const char* value : {"$10", "0x10", "x10", " 10", "10 ", "", "1e3"})
      EXPECT_EQ(raisedMessage([&] { job->setObjectFromString(text(c, value)); }),
                "'" + std::string(value) + "' is not a valid integer value");
    // Leading zeros are allowed and do not turn the number into another base.
    EXPECT_EQ(raisedMessage([&] { job->setObjectFromString(text(c, "0010")); }), "<no exception>");
  }
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("test", "HTTP");
  // fields[0] is FRepeatCount, a signed field, so a minus sign is accepted here.
  job->setObjectFromString(text(fields[0], "-16"));
  EXPECT_EQ(job->getRepeatCount(), -16);
  // The thread ID of the key fields likewise.
  EXPECT_EQ(
      raisedMessage([&] {
        // The thread ID sits one level deeper, inside the text of the key fields, and must follow
        // the same decimal rule.
        job->setObjectFromString(
            R"(versionStamp:"1.1",TCustomCommandJob_http:"FCustomCommandJobKeyFields:\"threadIdWhoCreatedMe:\\"$1F\\"\"")");
      }),
      "'$1F' is not a valid integer value");
}

// ---------------- secrets ----------------

TEST_F(CustomCommandJobTest, SecretsAreMaskedExceptInTheLocalForm) {
  IPtr<TCustomCommandJob_http> job = httpJob();
  const std::string masked = job->getObjectAsString();
  // The password and the marked variable hold the same value, so one search covers both places
  // where it could show up.
  EXPECT_EQ(masked.find("s3cret"), std::string::npos);
  EXPECT_NE(job->getObjectAsStringWithSecrets().find("s3cret"), std::string::npos);
  EXPECT_TRUE(job->isSecretSubstitutionVariable("Password"));
  EXPECT_FALSE(job->isSecretSubstitutionVariable("IP_ADDRESS"));
  // The masking changes only the text: the job keeps its secrets.
  EXPECT_EQ(job->getPassword(), "s3cret");
  // Index 1 is the PASSWORD variable; the order given in httpJob() is kept.
  EXPECT_EQ((*job->getSubstitutionVariables())[1].value.AsString(), "s3cret");

  // A job rebuilt from a masked text has no password and knows which variable was secret.
  IPtr<ICustomCommandJob> copy = createCustomCommandJobByType("decodeCCJFromMBE", "HTTP");
  copy->setObjectFromString(masked);
  IPtr<ICustomCommandJob_http> http;
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(copy.get(), http));
  // The mask has to be read as an empty password. If it were stored as it stands, the rebuilt job
  // would treat the mask as the real password.
  EXPECT_EQ(http->getPassword(), "");
  EXPECT_EQ((*copy->getSubstitutionVariables())[1].value.AsString(), "");
  // The unmarked variable comes through unchanged, so masking goes by the mark and not by the
  // array as a whole.
  EXPECT_EQ((*copy->getSubstitutionVariables())[0].value.AsString(), "192.168.1.5");
  // The mark itself is carried in the text. Otherwise a copy that is given the value again would
  // write it out in the clear.
  EXPECT_TRUE(copy->isSecretSubstitutionVariable("PASSWORD"));
  // nothing left to mask: empty stays empty
  EXPECT_EQ(copy->getObjectAsString().find(CCJ_SECRET_MASK), std::string::npos);
}

// ---------------- reports ----------------

TEST_F(CustomCommandJobTest, EveryKindReportsWithoutItsSecrets) {
  // The common start of a report for a job named forward that is no master script and has no
  // error. The Python report is spelled out separately because it differs in the first, second and
  // fourth of these lines.
  const std::string head =
      "Custom Command Job report:    Is Master script Job = false\r\n"
      "    Main Job user message: forward\r\n"
      "    Error Message = \r\n"
      "    bErrorOccurred = false\r\n"
      "    bTimeOutOccurred = false\r\n"
      "    bJobSuccessfullyAborted = false\r\n";
  IPtr<TCustomCommandJob_http> http = httpJob();
  // The name is what the report prints as the main job user message.
  http->setName("forward");
  // The placeholder in the URL is printed as it stands, and the document is represented by its
  // length of 24 rather than its content.
  EXPECT_EQ(http->getReport(), head +
                                   " ---------------------------------HTTP = \r\n"
                                   "Url = http://[$IP_ADDRESS$]/rev.cgi\r\n"
                                   "RequestType = POST\r\n"
                                   "TimeOut Seconds = 0\r\n"
                                   "UserName = admin\r\n"
                                   "Password = ********\r\n"
                                   "Response Document Length = 24\r\n");
  // An empty password is printed as empty and not as stars, so a reader can tell that none was
  // set.
  http->setPassword("");
  EXPECT_NE(http->getReport().find("Password = \r\n"), std::string::npos);

  IPtr<TCustomCommandJob_runpgm> program = programJob();
  program->setName("forward");
  EXPECT_EQ(program->getReport(), head +
                                      " ---------------------------------Run Program = \r\n"
                                      "ApplicationFileName = C:\\tools\\run.exe\r\n"
                                      "ResponseOutputCaptured = ok\r\n"
                                      "ResponseErrorOutputCaptured = \r\n"
                                      "ResponseExitCode = 3\r\n");

  // No name is set here, so the report shows the default. As the job has neither start nor end
  // time, it counts as not started and not completed, and its duration is given as -1 second.
  IPtr<TCustomCommandJob_pyscript> python = pythonJob();
  EXPECT_EQ(
      python->getReport(),
      "Custom Command Job report:    Is Master script Job = true\r\n"
      "    Main Job user message: (Not set yet)\r\n"
      "    Error Message = \r\n"
      "    bErrorOccurred = true\r\n"
      "    bTimeOutOccurred = false\r\n"
      "    bJobSuccessfullyAborted = false\r\n"
      " ---------------------------------Python Script = \r\n"
      "Module Name = drive_square\r\n"
      "Python Script = (See Module Code)\r\n"
      "Job Statistics: \r\n"
      "    ID of Python Run Command Thread that ran or is running this job: (Not set yet.)\r\n"
      "    Started: false\r\n"
      "    Completed: false\r\n"
      "    Duration: -1.00000 seconds\r\n");

  IPtr<TCustomCommandJob_generic> generic = genericJob();
  // The common part was covered above, so the comparison begins at the separator line. If that
  // line were absent, find would return npos and substr would throw.
  const std::string report = generic->getReport();
  EXPECT_EQ(report.substr(report.find(" ---")),
            " ---------------------------------TimeOut Seconds = 5\r\n");
  EXPECT_NE(report.find("    Error Message = No such variable\r\n"), std::string::npos);
}

// ---------------- the factory and fresh jobs ----------------

TEST_F(CustomCommandJobTest, TheFactoryMakesEmptyJobsOfExactTypeNames) {
  IPtr<ICustomCommandJob> http = createCustomCommandJobByType("test", "HTTP");
  IPtr<ICustomCommandJob_http> h;
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(http.get(), h));
  EXPECT_EQ(h->getRequestType(), mhrtGet);
  // Joining the three texts gives an empty string only if each of them is empty.
  EXPECT_EQ(h->getUrl() + h->getUserName() + h->getPassword(), "");
  EXPECT_EQ(http->getVersionStamp(), "1.1");

  // The job returned by the factory is a temporary that goes away after the check. The interface
  // pointer filled by Supports() holds its own reference and keeps the job alive for the lines
  // below.
  IPtr<ICustomCommandJob_pyscript> p;
  ASSERT_TRUE(Supports<ICustomCommandJob_pyscript>(
      createCustomCommandJobByType("t", "PYTHON_SCRIPT").get(), p));
  EXPECT_EQ(p->getModuleName(), "not set yet");
  EXPECT_EQ(p->getPythonScript(), "");
  EXPECT_EQ(p->getResponseExceptionTypeExtended(), PY_ERR_UNKNOWN);
  IPtr<ICustomCommandJob_runpgm> r;
  ASSERT_TRUE(Supports<ICustomCommandJob_runpgm>(
      createCustomCommandJobByType("t", "RUN_PROGRAM").get(), r));
  EXPECT_EQ(r->getApplicationFileName(), "");
  IPtr<ICustomCommandJob_generic> g;
  ASSERT_TRUE(
      Supports<ICustomCommandJob_generic>(createCustomCommandJobByType("t", "GENERIC").get(), g));
  EXPECT_EQ(g->getGenericCommandType(), "not set yet");
  EXPECT_FALSE(g->getRunJobDelegate());
  // Generic jobs carry stamp 1 while HTTP jobs carry 1.1. The stamp is compared when a text is
  // read, so changing either one makes existing texts of that kind unreadable.
  EXPECT_EQ(g->getVersionStamp(), "1");

  for (const char* type : {"HTTP", "RUN_PROGRAM", "PYTHON_SCRIPT", "GENERIC"}) {
    IPtr<ICustomCommandJob> job = createCustomCommandJobByType("t", type);
    EXPECT_EQ(job->getCustomCommandJobType(), type);
    EXPECT_FALSE(job->getIsMasterScriptJob());
    EXPECT_FALSE(job->getCallsOtherKinetroveCommands());
    // The default name has no full stop, while the default thread text below ends with one. They
    // are two separate texts and must not be merged.
    EXPECT_EQ(job->getName(), "(Not set yet)");
    // The creating thread is recorded at construction, without a setter being called.
    EXPECT_EQ(job->getCustomCommandJobKeyFields().threadIdWhoCreatedMe, GetCurrentThreadId());
    EXPECT_EQ(job->getCustomCommandJobStatistics()->getIDOfThreadThatRanTheJob(), "(Not set yet.)");
    EXPECT_EQ(job->getJobID().size(), 38u);
    // A second job of the same type must get a different ID, so an ID belongs to one job and not
    // to its kind.
    EXPECT_NE(job->getJobID(), createCustomCommandJobByType("t", type)->getJobID());
  }
  // Type names are matched with regard to case, so "http" is unknown although "HTTP" exists. The
  // first argument is put at the front of the message to show which caller asked.
  EXPECT_EQ(
      raisedMessage([] { createCustomCommandJobByType("decodeCCJFromMBE", "http"); }),
      "(decodeCCJFromMBE:createCustomCommandJobByType) Unknown custom command job type: http");
}

TEST_F(CustomCommandJobTest, RepeatForeverIsOnlyMinusOne) {
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("t", "HTTP");
  // -2 is included to show that the test is for exactly -1 and not for negative counts in general.
  for (auto [count, forever] : {std::pair{-1, true}, {0, false}, {1, false}, {-2, false}}) {
    job->setRepeatCount(count);
    EXPECT_EQ(job->isRepeatForever(), forever) << count;
  }
}

TEST_F(CustomCommandJobTest, ArraysAreSharedNotCopied) {
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("t", "HTTP");
  TSharedNameVariantPairArray params = pairsArray({{"speed", Variant(5), ""}});
  job->setInputParameters(params);
  (*params)[0].value = Variant(7);
  // The value was changed through the caller's pointer after the array was handed over, and the
  // job sees 7 instead of 5.
  EXPECT_EQ((*job->getInputParameters())[0].value.AsInteger(), 7);
  // A new job has an output array from the start, and the getter returns the array itself, so an
  // entry added through it stays in the job.
  job->getOutputVariables()->push_back({"out", Variant("x"), ""});
  EXPECT_EQ(job->getOutputVariables()->size(), 1u);
  Variant v;
  // The associative form reflects the array's present content: it has the entry just added, and
  // for speed the changed value 7.
  job->getOutputVariablesAsAssocArray()->getVariable("out", v);
  EXPECT_EQ(v.AsString(), "x");
  job->getInputParametersAsAssocArray()->getVariable("speed", v);
  EXPECT_EQ(v.AsInteger(), 7);
  // Setting null leaves an empty array behind, so callers can go on using the getter's result
  // without a null check.
  job->setSubstitutionVariables(nullptr);
  ASSERT_TRUE(job->getSubstitutionVariables());
  EXPECT_TRUE(job->getSubstitutionVariables()->empty());
  // Reading a text gives the job arrays of its own; the old holder keeps the old one.
  job->setObjectFromString(kHttpLocalText);
  // The text holds speed 5. Had the reader filled the existing array, the caller's 7 would have
  // been overwritten.
  EXPECT_EQ((*params)[0].value.AsInteger(), 7);
  EXPECT_EQ((*job->getInputParameters())[0].value.AsInteger(), 5);
}

// ---------------- answering the submitter ----------------

namespace {

// Stands in for the connection to a submitter. It keeps the last error and close flag it was
// given, and its other send methods do nothing.
class RecordingEasyInterface : public TPostMessageUserData,
                               public virtual ITinySocketEasyInterface {
 public:
  RecordingEasyInterface() : TPostMessageUserData("RecordingEasyInterface") {}
  std::string getRequestStepID() override { return "{STEP}"; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& e, bool close) override {
    error = e;
    closed = close;
  }
  void sendMessageToRemoteClient(const std::string&) override {}
  void sendSimpleResult(const IPtr<IAssociativeArray>&) override {}
  void sendBroadcastResult(const IPtr<IAssociativeArray>&) override {}
  void sendCCJResult(const IPtr<IInterface>&) override {}
  IPtr<IErrorObject> error;
  bool closed = false;
};

}  // namespace

TEST_F(CustomCommandJobTest, ErrorsGoToTheSubmitterOrRaise) {
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("t", "RUN_PROGRAM");
  IPtr<IErrorObject> error(new TErrorObject("it broke"));
  // A missing error object is refused first, even though this job has no submitter and has not
  // failed either.
  EXPECT_EQ(raisedMessage([&] { job->reportErrorToCCJSubmitter(nullptr, false, true); }),
            "(TCustomCommandJob.reportErrorToCCJSubmitter) The error object is unassigned.");
  // No submitter: nothing, or an exception when asked for one.
  EXPECT_NO_THROW(job->reportErrorToCCJSubmitter(error, false, false));
  // Raising needs a failed job. This one has no error set, so the exception's own check complains
  // instead of the expected exception arriving.
  EXPECT_EQ(raisedMessage([&] { job->reportErrorToCCJSubmitter(error, false, true); }),
            "(ECustomCommandJob.Create) The custom command job did not error out.");
  job->setResponseErrorOccurred(true);
  // The message differs from the "it broke" of the error object, to show which of the two the
  // exception carries: it is the job's.
  job->setResponseErrorMessage("exit code 3");
  try {
    job->reportErrorToCCJSubmitter(error, false, true);
    ADD_FAILURE() << "no exception";
  } catch (const ECCJReturnToSenderUnassigned& e) {
    EXPECT_EQ(e.Message, "exit code 3");
    // The reason for raising is kept apart from the message, so the user sees why the job failed
    // while the context tells that no one could be answered.
    EXPECT_EQ(e.ContextText,
              "(TCustomCommandJob.reportErrorToCCJSubmitter) The return to sender interface is "
              "unassigned.");
    EXPECT_EQ(e.Job.get(), job.get());
  }
  IPtr<RecordingEasyInterface> submitter(new RecordingEasyInterface);
  job->setReturnToSender(IPtr<ITinySocketEasyInterface>(submitter));
  // The last argument still asks for an exception, but with a submitter present the error is
  // delivered and nothing is raised.
  job->reportErrorToCCJSubmitter(error, true, true);
  // The submitter receives the very same error object, not a copy.
  EXPECT_EQ(submitter->error.get(), error.get());
  EXPECT_TRUE(submitter->closed);
}

TEST_F(CustomCommandJobTest, FailedJobExceptionsNeedAFailedJob) {
  // The constructor refuses a null job by raising its own exception, so the object named in the
  // throw statement never comes into being.
  EXPECT_EQ(raisedMessage([] { throw ECustomCommandJob(nullptr, "ctx"); }),
            "(ECustomCommandJob.Create) The custom command job is unassigned.");
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("t", "GENERIC");
  EXPECT_EQ(raisedMessage([&] { throw ECustomCommandJob(job, "ctx"); }),
            "(ECustomCommandJob.Create) The custom command job did not error out.");
  job->setResponseErrorOccurred(true);
  job->setResponseErrorMessage("variable unknown");
  // Once the job has an error, the intended exception arrives. Its message is the job's error text
  // and not the context "ctx".
  EXPECT_EQ(raisedMessage<ECustomCommandJob>([&] { throw ECustomCommandJob(job, "ctx"); }),
            "variable unknown");
}

TEST_F(CustomCommandJobTest, TheRequestIDToAnswerNeedsSenderAndHeader) {
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("t", "HTTP");
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  job->setReturnHeaderFields(header);
  // A header alone is not enough: without a sender there is nobody to answer, and the result is
  // empty rather than an error.
  EXPECT_EQ(job->getReturnToSenderRequestID(), "");
  job->setReturnToSender(IPtr<ITinySocketEasyInterface>(new RecordingEasyInterface));
  // Sender and header are both present now, but the header has no request ID yet.
  EXPECT_EQ(job->getReturnToSenderRequestID(), "");
  // The ID is set after the header was handed over and is still found, so the job refers to the
  // caller's header and does not copy it.
  header->setPipeRequestID("{REQ-9}");
  EXPECT_EQ(job->getReturnToSenderRequestID(), "{REQ-9}");
  // Taking the header away makes the ID empty again, so it is looked up on each call and not
  // remembered.
  job->setReturnHeaderFields(nullptr);
  EXPECT_EQ(job->getReturnToSenderRequestID(), "");
}

// ---------------- through the transport ----------------

TEST_F(CustomCommandJobTest, AJobResultFrameComesBackAsTheSameKind) {
  std::unique_ptr<TJvVigenereCipher> cipher = testCipher();
  IPtr<TCustomCommandJob_http> job = httpJob();
  // The header describes the request being answered. Together with the sender set below it gives
  // the job a request ID to answer, which it would lack if either were absent.
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  header->setPipeMessageID("DATA_LINK_REQUEST");
  header->setPipeRequestType("CUSTOM_COMMAND_JOB_REQUEST");
  header->setPipeRequestID("{REQ-1}");
  job->setReturnHeaderFields(header);
  job->setReturnToSender(IPtr<ITinySocketEasyInterface>(new RecordingEasyInterface));
  const std::string frameText =
      encodePipeMessage_customCommandJobResult(cipher.get(), IPtr<ICustomCommandJob>(job));

  // The frame goes through the receiving side before it is decoded, so framing and encryption are
  // covered along with the job text.
  IPtr<INewPipeMessageFromDataLink> frame = receiveFrame(frameText);
  ASSERT_TRUE(frame);
  IPtr<ICustomCommandJob> back = decodeCCJ(cipher.get(), frame);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getCustomCommandJobType(), "HTTP");
  // The fixed ID comes back, so the decoder restores the sent job's identity and does not leave
  // the one generated for a new job.
  EXPECT_EQ(back->getJobID(), "{JOB-2}");
  // A result to a requester carries the masked text: no password comes back.
  IPtr<ICustomCommandJob_http> http;
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(back.get(), http));
  // The user name is no secret and passes through unmasked.
  EXPECT_EQ(http->getUserName(), "admin");
  EXPECT_EQ(http->getPassword(), "");
}
