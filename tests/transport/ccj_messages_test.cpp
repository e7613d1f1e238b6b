/*
 * Checks how custom command jobs become text, travel in enciphered pipe messages and are read
 * back. A job writes itself as a version stamp plus one element named after its class; an encoder
 * puts that text in the message body and describes the job in header fields; decoding picks a
 * maker by the header's job type and lets the new job read the body. Small job classes and a
 * silent answering side stand at the ends of that path. The makers live in a registry that
 * outlasts a single test, so the suite registers two kinds up front, and tests that touch the
 * registry must leave it as the others expect.
 */
#include "transport/ccj_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/pipes_primitives.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"
#include "transport/support/frames.h"
#include "transport/support/wire.h"

namespace {

// Has to equal the name given to RTL_CLASS_NAME in TestProgramJob, because the tests compare it
// with ClassName() and with the element name found in encoded text.
constexpr const char* kProgramClass = "TCustomCommandJob_runpgm";

// ---------------- a small job kind: a program job with a few fields ----------------

class TestProgramJob : public TPostMessageUserData, public virtual ICustomCommandJob {
 public:
  // This name does double duty: it becomes the name of the class element in the job text, and
  // customCommandJobTypeOfClass maps it to RUN_PROGRAM. Changing it breaks both the golden texts
  // and the type lookup.
  RTL_CLASS_NAME(TCustomCommandJob_runpgm, TPostMessageUserData)
  explicit TestProgramJob(std::string stamp = "1.1")
      : TPostMessageUserData("(Not set yet)"), stamp_(std::move(stamp)) {}

  std::string getJobID() override { return jobID; }
  TCustomCommandJobStatistics* getCustomCommandJobStatistics() override { return &statistics; }
  TCustomCommandJobKeyFields getCustomCommandJobKeyFields() override { return keyFields; }
  void setCustomCommandJobKeyFields(const TCustomCommandJobKeyFields& value) override {
    keyFields = value;
  }
  std::string getObjectAsString() override {
    // Only these four fields enter the text. The statistics and the return-to-sender data stay
    // behind, so a decoded job starts with its own defaults for them. A name added here also needs
    // a branch in setObjectFromString, which throws on names it doesn't know.
    const TDynamicNameValuePairArray fields = {
        {"FJobID", jobID},
        {"FApplicationFileName", applicationFileName},
        {"FResponseExitCode", std::to_string(exitCode)},
        {"FAuthor", keyFields.authorDisplayAsName},
    };
    return encodeVersionStampedClassObject(this, getVersionStamp(), fields);
  }
  void setObjectFromString(const std::string& text) override {
    setCustomCommandJobFromString(
        *this, text, [this](const std::string& name, const std::string& value) {
          // Called with a name and its decoded value, so fields are matched by name and not by
          // position. A field absent from the text keeps the value the job had before. std::stoi
          // accepts "-3" but throws on text without a leading number, such as an empty value.
          if (name == "FJobID")
            jobID = value;
          else if (name == "FApplicationFileName")
            applicationFileName = value;
          else if (name == "FResponseExitCode")
            exitCode = std::stoi(value);
          else if (name == "FAuthor")
            keyFields.authorDisplayAsName = value;
          else
            throw Exception(
                "(TCustomCommandJob.unserializeField) The following field name is invalid "
                "or is not supported yet: " +
                name);
        });
  }
  std::string getVersionStamp() override { return stamp_; }
  std::string getCustomCommandJobType() override {
    // Derived from the class name rather than stored, so a subclass that only changes
    // RTL_CLASS_NAME reports its own type: TestHttpJob gives HTTP without overriding this method.
    return customCommandJobTypeOfClass(ClassName());
  }
  IPtr<ITinySocketEasyInterface> getReturnToSender() override { return returnToSender; }
  void setReturnToSender(const IPtr<ITinySocketEasyInterface>& value) override {
    returnToSender = value;
  }
  IPtr<IPipeMessageHeaderHelper> getReturnHeaderFields() override { return returnHeader; }
  void setReturnHeaderFields(const IPtr<IPipeMessageHeaderHelper>& value) override {
    returnHeader = value;
  }

  // Each new job starts with this same ID, so a test that wants to prove the ID was decoded must
  // clear it in the target job first.
  std::string jobID = "{JOB-1}";
  std::string applicationFileName;
  int exitCode = 0;
  TCustomCommandJobKeyFields keyFields;
  // Both times have to be set for the job to count as completed. That answer reaches the receiver
  // through the header field ccjJobIsCompleted, not through the job text.
  TCustomCommandJobStatistics statistics;
  // The return pair: encodePipeMessage_customCommandJobResult refuses a job unless this and
  // returnHeader are both assigned, and it takes the request ID of the answer from returnHeader.
  IPtr<ITinySocketEasyInterface> returnToSender;
  IPtr<IPipeMessageHeaderHelper> returnHeader;

 private:
  // Fixed at construction. A job built with "1.0" writes text that a default "1.1" job refuses,
  // which is how the tests produce a version mismatch.
  std::string stamp_;
};

// The same job under another class name.
class TestHttpJob : public TestProgramJob {
 public:
  // Overriding the name alone is enough to make a different kind; fields, stamp and parsing are
  // inherited, so a refusal between the two classes can only come from the class name.
  RTL_CLASS_NAME(TCustomCommandJob_http, TestProgramJob)
};

// An answering side that holds its own step ID, to show that a result never carries it.
class StubEasyInterface : public TPostMessageUserData, public virtual ITinySocketEasyInterface {
 public:
  StubEasyInterface() : TPostMessageUserData("StubEasyInterface") {}
  // Deliberately unlike any request ID used in the headers, so a result that picked it up by
  // mistake would fail the comparison with "{REQUESTER-7}".
  std::string getRequestStepID() override { return "{ANSWERING-STEP}"; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>&, bool) override {}
  void sendMessageToRemoteClient(const std::string&) override {}
  void sendSimpleResult(const IPtr<IAssociativeArray>&) override {}
  void sendBroadcastResult(const IPtr<IAssociativeArray>&) override {}
  void sendCCJResult(const IPtr<IInterface>&) override {}
};

using Job = IPtr<TestProgramJob>;
using Header = IPtr<IPipeMessageHeaderHelper>;

// Gives a braced list its concrete array type, so that field lists can be written inline as
// arguments.
TDynamicNameValuePairArray pairs(std::initializer_list<TNameValuePair> list) { return list; }

// Works on a copy of the pairs and keeps their order and any duplicates, so comparing two results
// checks the sequence of the header fields as well as their presence.
std::vector<std::string> namesOf(const Header& header) {
  TDynamicNameVariantPairArray all;
  header->getNameVariantPairsCopy(all);
  std::vector<std::string> names;
  for (const TNameVariantPair& p : all) names.push_back(p.name);
  return names;
}

// The header of the request that a job answers.
Header requestHeader(const std::string& requestID) {
  Header h(new TPipeMessageHeaderHelper(true, 10, false));
  // Marked as a request on purpose: a result encoder that fills this header has to overwrite the
  // message ID, and a test can tell from the old value that nothing was written.
  h->setPipeMessageID("DATA_LINK_REQUEST");
  h->setPipeRequestType("CUSTOM_COMMAND_JOB_REQUEST");
  h->setPipeRequestID(requestID);
  return h;
}

// Googletest builds a new fixture object for each test, so the cipher is not shared between tests,
// whereas the registered makers are.
class CcjMessagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once before the first test of the suite. GENERIC and PYTHON_SCRIPT are left out because
    // the factory tests rely on finding no maker for them. Each maker must return a new job, since
    // the decoder fills the one it gets.
    registerCustomCommandJobKind("RUN_PROGRAM",
                                 [] { return IPtr<ICustomCommandJob>(new TestProgramJob); });
    registerCustomCommandJobKind("HTTP", [] { return IPtr<ICustomCommandJob>(new TestHttpJob); });
  }

  std::unique_ptr<TJvVigenereCipher> cipher = testCipher();

  Job newJob() {
    Job job(new TestProgramJob);
    // The backslashes, quotes and comma all collide with the syntax of the job text, so a round
    // trip with this name fails if any level of quoting goes wrong. The negative exit code checks
    // that the sign survives too.
    job->applicationFileName = "C:\\bin\\run \"it\", now.exe";
    job->exitCode = -3;
    TCustomCommandJobKeyFields keys;
    keys.authorDisplayAsName = "AUTHOR_NAME_NULL";
    job->setCustomCommandJobKeyFields(keys);
    return job;
  }

  // A frame as a carrier hands it on: cut from the stream, then wrapped with its connection.
  IPtr<INewPipeMessageFromDataLink> receive(const std::string& frame) {
    return receiveFrame(frame);
  }
  // A frame with the given header and the job text as its body.
  IPtr<INewPipeMessageFromDataLink> receive(const Header& header, const std::string& body) {
    return receive(encodePipeMessage(cipher.get(), header, body, true));
  }
  // A header that decodeCCJ accepts together with a RUN_PROGRAM body. Tests of refusals start from
  // it and spoil one thing, so the pipe object type, message ID, request type and ccj fields must
  // all stay valid here.
  Header ccjResultHeader() {
    Header h = requestHeader("{REQ}");
    h->setPipeMessageID("DATA_LINK_RESULT");
    h->setPipeObjectType("objectType_ccj");
    h->addOrReplaceVariable("ccjJobID", Variant(std::string("{JOB-1}")));
    h->addOrReplaceVariable("ccjJobType", Variant(std::string("RUN_PROGRAM")));
    h->addOrReplaceVariable("ccjAuthorDisplayAsName", Variant(std::string("me")));
    h->addOrReplaceVariable("ccjJobIsCompleted", Variant(true));
    return h;
  }
};

}  // namespace

// ---------------- the version-stamped package ----------------

TEST_F(CcjMessagesTest, PackageGoldenText) {
  Job job(new TestProgramJob);
  // Neither field holds a compaction term, so the inner text stays readable.
  const std::string text = encodeVersionStampedClassObject(
      job.get(), "1.1", pairs({{"FRepeatCount", "3"}, {"FApplicationFileName", "run \"it\".exe"}}));
  // Shows the two levels of quoting. The value run "it".exe first becomes run \"it\".exe inside
  // its field; when the whole field list is quoted again, each quote gains one more backslash,
  // giving run \\"it\\".exe. The backslash already present is not doubled, and the quotes around a
  // field value, escaped only once, appear as \".
  EXPECT_EQ(text,
            "versionStamp:\"1.1\","
            "TCustomCommandJob_runpgm:\"FRepeatCount:\\\"3\\\",FApplicationFileName:\\\"run "
            "\\\\\"it\\\\\".exe\\\"\"");
  EXPECT_EQ(encodeClassObjectFields(job.get(), pairs({{"a", "b"}})),
            "TCustomCommandJob_runpgm:\"a:\\\"b\\\"\"");
}

TEST_F(CcjMessagesTest, PackageRoundTripsAwkwardValues) {
  Job job(new TestProgramJob);
  // Quotes, commas, colons, a 0xFF byte, and terms of the compaction (one of whose codes is '"').
  const TDynamicNameValuePairArray fields = pairs({
      {"FPlain", "x"},
      {"FQuotes", "say \"a, b\": c"},
      {"FBackslashInside", "C:\\dir\\\"q\" z"},
      {"FHigh", std::string("\xFF\xFF-\xFF", 4)},
      {"FTerm", "CUSTOM_COMMAND_JOB_REQUEST"},
      {"FTerms", "DATA_LINK_RESULT,versionStamp"},
      {"FEmpty", ""},
  });
  const std::string text = encodeVersionStampedClassObject(job.get(), "1.1", fields);
  std::string className, stamp;
  TDynamicNameValuePairArray decoded;
  decodeVersionStampedClassObject(text, className, stamp, decoded);
  EXPECT_EQ(className, kProgramClass);
  EXPECT_EQ(stamp, "1.1");
  // Must stop the test on a mismatch, because the loop below indexes decoded with the positions of
  // fields.
  ASSERT_EQ(decoded.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(decoded[i].name, fields[i].name);
    EXPECT_EQ(decoded[i].value, fields[i].value) << fields[i].name;
  }
}

TEST_F(CcjMessagesTest, JobWithoutFieldsDecodesToOneEmptyField) {
  Job job(new TestProgramJob);
  const std::string text = encodeVersionStampedClassObject(job.get(), "1.1", {});
  // An empty field list still yields a class element, with an empty value. Reading that value back
  // gives one pair with an empty name instead of no pairs, so code that walks the decoded fields
  // has to expect it. The field reader of TestProgramJob, for one, would throw on an empty name.
  EXPECT_EQ(text, "versionStamp:\"1.1\",TCustomCommandJob_runpgm:\"\"");
  std::string className, stamp;
  TDynamicNameValuePairArray fields;
  decodeVersionStampedClassObject(text, className, stamp, fields);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "");
  EXPECT_EQ(fields[0].value, "");
}

TEST_F(CcjMessagesTest, MalformedPackagesAreRefused) {
  // Both elements are well formed on their own, so each case below fails only through the number
  // or the order of the elements: three, one, and then two with the stamp in second place.
  const std::string classElement = encodeElement(kProgramClass, encode_nvp(pairs({{"a", "b"}})));
  const std::string stampElement = encodeElement("versionStamp", "1.1");
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {stampElement + "," + classElement + ",extra:\"x\"",
       "(decodeVersionStampedClassObject:splitPackage) Invalid pipe message. Expected 2 fields, "
       "found: 3"},
      {stampElement,
       "(decodeVersionStampedClassObject:splitPackage) Invalid pipe message. Expected "
       "2 fields, found: 1"},
      {classElement + "," + stampElement,
       "(decodeVersionStampedClassObject) First field in package was not the Version Stamp, "
       "element "
       "name found: TCustomCommandJob_runpgm"},
  };
  for (const Case& c : cases) {
    // Preset to a marker so the checks after the call can show that the class name and stamp are
    // assigned only once the package has passed. The state of fields after a failure is not
    // checked.
    std::string className = "untouched", stamp = "untouched";
    TDynamicNameValuePairArray fields;
    EXPECT_EQ(
        raisedMessage([&] { decodeVersionStampedClassObject(c.text, className, stamp, fields); }),
        c.message);
    EXPECT_EQ(className, "untouched");
    EXPECT_EQ(stamp, "untouched");
  }
}

TEST_F(CcjMessagesTest, UnassignedJobIsRefusedByTheEncoder) {
  // The message names encodeClassObjectFields because the stamped encoder leaves the class
  // element, and with it the null check, to that function.
  EXPECT_EQ(raisedMessage([] { encodeVersionStampedClassObject(nullptr, "1", {}); }),
            "(encodeClassObjectFields) The custom command job interface object is unassigned.");
}

// ---------------- the job's reading of its text ----------------

TEST_F(CcjMessagesTest, JobTextRoundTripsThroughTheJob) {
  Job job = newJob();
  Job copy(new TestProgramJob);
  // Without this the default ID would already equal the expected one and the check would pass even
  // if FJobID were never read.
  copy->jobID = "";
  copy->setObjectFromString(job->getObjectAsString());
  EXPECT_EQ(copy->jobID, "{JOB-1}");
  EXPECT_EQ(copy->applicationFileName, job->applicationFileName);
  EXPECT_EQ(copy->exitCode, -3);
  EXPECT_EQ(copy->keyFields.authorDisplayAsName, "AUTHOR_NAME_NULL");
}

TEST_F(CcjMessagesTest, JobTextOfAnotherClassIsRefused) {
  Job http(new TestHttpJob);
  Job program = newJob();
  EXPECT_EQ(raisedMessage([&] { program->setObjectFromString(http->getObjectAsString()); }),
            "(TCustomCommandJob.setObjectFromString) Class name of the encoded object("
            "TCustomCommandJob_http) does not match our class name: TCustomCommandJob_runpgm");
  // The HTTP job's text carries an empty file name, so finding the old value here proves that the
  // class name is checked before any field is handed to the job.
  EXPECT_EQ(program->applicationFileName, "C:\\bin\\run \"it\", now.exe");
}

TEST_F(CcjMessagesTest, JobTextOfAnotherVersionIsRefused) {
  Job older(new TestProgramJob("1.0"));
  Job job = newJob();
  // A try block is used in place of raisedMessage because the test also reads the exception's own
  // members and its class. FAIL covers the case where nothing is thrown, which would otherwise go
  // unnoticed.
  try {
    job->setObjectFromString(older->getObjectAsString());
    FAIL() << "no exception";
  } catch (const ECCJVersionStampException& e) {
    EXPECT_EQ(e.Message,
              "Versoin stamp mismatch while unserializing a Custom Command Job of type: "
              "RUN_PROGRAM\r\nExpected version: 1.1\r\nFound version: 1.0\r\n");
    EXPECT_EQ(e.JobType, "RUN_PROGRAM");
    EXPECT_EQ(e.ExpectedVersion, "1.1");
    EXPECT_EQ(e.FoundVersion, "1.0");
    EXPECT_EQ(e.ClassName(), "ECCJVersionStampException");
    // Handlers that look at the class by name must still recognise this as an ordinary Exception,
    // although it carries extra fields.
    EXPECT_TRUE(e.InheritsFromName("Exception"));
  }
  EXPECT_EQ(job->jobID, "{JOB-1}");
}

TEST_F(CcjMessagesTest, JobTypeOfClass) {
  const std::pair<std::string, std::string> known[] = {
      {"TCustomCommandJob_pyscript", "PYTHON_SCRIPT"},
      {"TCustomCommandJob_runpgm", "RUN_PROGRAM"},
      {"TCustomCommandJob_http", "HTTP"},
      {"TCustomCommandJob_generic", "GENERIC"},
  };
  for (const auto& [className, type] : known)
    EXPECT_EQ(customCommandJobTypeOfClass(className), type);
  // The lookup needs the full class name in exact case: the bare base name, a lower-case spelling
  // and an empty string all raise an error instead of falling back to GENERIC.
  for (const std::string className : {"TCustomCommandJob", "tcustomcommandjob_http", ""})
    EXPECT_EQ(raisedMessage([&] { customCommandJobTypeOfClass(className); }),
              "(TCustomCommandJob.getCustomCommandJobType) Unknown custom command job type: " +
                  className);
}

TEST_F(CcjMessagesTest, StatisticsCompletion) {
  struct Case {
    TDateTime start, end;
    bool completed;
  } cases[] = {{0, 0, false},
               {46000.5, 0, false},
               {0, 46000.5, false},
               {46000.25, 46000.5, true},
               {46000.5, 46000.5, true}};
  // Zero stands for a time not set, and either one missing means not completed. With start 46000.5
  // and end 0 the start is the larger number, yet the answer is false and not an error, so the
  // zero test comes before the order test. Equal times count as completed.
  for (const Case& c : cases) {
    TCustomCommandJobStatistics s;
    s.setStartTime(c.start);
    s.setEndTime(c.end);
    EXPECT_EQ(s.getIsCompleted(), c.completed) << c.start << " " << c.end;
  }
  TCustomCommandJobStatistics backwards;
  // With both times set, a start after the end raises an error. Encoders that ask for completion
  // can therefore throw because of the job's data alone.
  backwards.setStartTime(46000.5);
  backwards.setEndTime(46000.25);
  EXPECT_EQ(raisedMessage([&] { backwards.getIsCompleted(); }),
            "(TCustomCommandJobStatistics.getIsCompleted) The start time is greater than the end "
            "time.");
}

// ---------------- the factory of job kinds ----------------

TEST_F(CcjMessagesTest, FactoryMakesRegisteredKindsAndRefusesOthers) {
  IPtr<ICustomCommandJob> job = createCustomCommandJobByType("caller", "RUN_PROGRAM");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->getObjectInstance()->ClassName(), kProgramClass);
  EXPECT_EQ(createCustomCommandJobByType("caller", "HTTP")->getCustomCommandJobType(), "HTTP");
  // Type names are matched exactly: case matters and a trailing space is not trimmed. The first
  // argument serves only to prefix the message, so the reader of an error can see which caller
  // asked.
  for (const std::string type : {"http", "Run_Program", "", "PYTHON_SCRIPT "})
    EXPECT_EQ(
        raisedMessage([&] { createCustomCommandJobByType("decodeCCJFromMBE", type); }),
        "(decodeCCJFromMBE:createCustomCommandJobByType) Unknown custom command job type: " + type);
  // A designed kind whose maker is not registered (yet).
  EXPECT_EQ(raisedMessage([] { createCustomCommandJobByType("caller", "GENERIC"); }),
            "(caller:createCustomCommandJobByType) No maker is registered for the custom command "
            "job type: GENERIC");
  // Registration accepts only the designed type names, so a misspelt kind fails at once here and
  // not later when a job of that kind arrives.
  EXPECT_EQ(raisedMessage([] {
              registerCustomCommandJobKind("SHELL", [] { return IPtr<ICustomCommandJob>(); });
            }),
            "(registerCustomCommandJobKind) Unknown custom command job type: SHELL");
}

TEST_F(CcjMessagesTest, FactoryKindCanBeReplacedAndRemoved) {
  // A maker that returns null is accepted at registration, since it is not run until a job is
  // requested; the failure then has its own message, distinct from having no maker.
  registerCustomCommandJobKind("PYTHON_SCRIPT", [] { return IPtr<ICustomCommandJob>(); });
  EXPECT_EQ(raisedMessage([] { createCustomCommandJobByType("c", "PYTHON_SCRIPT"); }),
            "(c:createCustomCommandJobByType) The maker of the custom command job type made no "
            "job: PYTHON_SCRIPT");
  registerCustomCommandJobKind("PYTHON_SCRIPT",
                               [] { return IPtr<ICustomCommandJob>(new TestProgramJob); });
  // The job made here calls itself RUN_PROGRAM while PYTHON_SCRIPT was asked for, so the factory
  // does not compare the two. When decoding, it is the class name in the body that catches such a
  // mix-up.
  EXPECT_TRUE(createCustomCommandJobByType("c", "PYTHON_SCRIPT"));
  // Registering nullptr removes the maker. It also keeps this test's maker from lingering in the
  // registry for tests that run later.
  registerCustomCommandJobKind("PYTHON_SCRIPT", nullptr);
  EXPECT_EQ(raisedMessage([] { createCustomCommandJobByType("c", "PYTHON_SCRIPT"); }),
            "(c:createCustomCommandJobByType) No maker is registered for the custom command job "
            "type: PYTHON_SCRIPT");
}

// ---------------- job messages ----------------

TEST_F(CcjMessagesTest, JobMessageHeaderFieldsInTableOrder) {
  Job job = newJob();
  job->statistics.setStartTime(46000.25);
  job->statistics.setEndTime(46000.5);
  // With no header passed in, the encoder makes its own, so the order of names checked below comes
  // entirely from the encoding.
  const std::string frame = doEncodePipeMessage_ccj(
      "{RQ}", "DATA_LINK_REQUEST", "CUSTOM_COMMAND_JOB_REQUEST", nullptr, job, cipher.get());
  Header header;
  std::string body;
  ASSERT_TRUE(decodePipeMessage_headerfields(cipher.get(), frame, header, body));
  EXPECT_EQ(namesOf(header), (std::vector<std::string>{
                                 "SelfClassName", "pipeObjectType", "ccjJobID", "ccjJobType",
                                 "ccjAuthorDisplayAsName", "ccjJobIsCompleted", "pipeRequestID",
                                 "pipeMessageID", "pipeRequestType", "pipeMessageBodyIsCiphered"}));
  // Wrapping the plain header gives typed access to the ccj fields; the constructor also
  // validates, throwing if the object type is not CCJ or the author field is missing.
  IPtr<IPipeMessageHeaderHelper_ccj> ccj(new TPipeMessageHeaderHelper_ccj(header, false));
  EXPECT_EQ(ccj->getPipeObjectType(), "objectType_ccj");
  EXPECT_EQ(ccj->getCcjJobID(), "{JOB-1}");
  EXPECT_EQ(ccj->getCcjJobType(), "RUN_PROGRAM");
  EXPECT_EQ(ccj->getCcjAuthorDisplayAsName(), "AUTHOR_NAME_NULL");
  EXPECT_TRUE(ccj->getCcjJobIsCompleted());
  EXPECT_EQ(ccj->getPipeRequestID(), "{RQ}");
  EXPECT_EQ(ccj->getPipeMessageID(), "DATA_LINK_REQUEST");
  EXPECT_EQ(ccj->getPipeRequestType(), "CUSTOM_COMMAND_JOB_REQUEST");
  EXPECT_TRUE(ccj->getPipeMessageBodyIsCiphered());
  // The body is the job text, enciphered.
  EXPECT_NE(body, job->getObjectAsString());
  // Deciphering gives back exactly what the job writes, so the encoder adds nothing to the text
  // and leaves the job's fields as they were.
  EXPECT_EQ(decipherPipeText(cipher.get(), body), job->getObjectAsString());
}

TEST_F(CcjMessagesTest, GivenHeaderIsFilledWithAddOrReplace) {
  Job job = newJob();
  Header header = requestHeader("{OLD}");
  header->addOrReplaceVariable("ccjJobID", Variant(std::string("{STALE}")));
  header->addOrReplaceVariable("extra", Variant(std::string("kept")));
  // The returned frame is ignored because the subject here is the header passed in, which is
  // filled in place. "{STALE}" becomes "{JOB-1}" and "{OLD}" becomes "{NEW}", while the unrelated
  // variable "extra" survives. The job has no times set, so it is reported as not completed.
  doEncodePipeMessage_ccj("{NEW}", "DATA_LINK_RESULT", "CUSTOM_COMMAND_JOB_REQUEST", header, job,
                          cipher.get());
  IPtr<IPipeMessageHeaderHelper_ccj> ccj(new TPipeMessageHeaderHelper_ccj(header, false));
  EXPECT_EQ(ccj->getCcjJobID(), "{JOB-1}");
  EXPECT_EQ(ccj->getPipeRequestID(), "{NEW}");
  EXPECT_EQ(ccj->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_FALSE(ccj->getCcjJobIsCompleted());
  Variant extra;
  header->getVariable("extra", extra);
  EXPECT_EQ(extra.AsString(), "kept");
}

TEST_F(CcjMessagesTest, JobMessageRefusals) {
  Job job = newJob();
  struct Case {
    std::string requestID, messageID, requestType;
    bool withJob;
    std::string message;
  } cases[] = {
      {"", "M", "T", true, "(doEncodePipeMessage_ccj) Request ID is empty."},
      {"R", "", "T", true, "(doEncodePipeMessage_ccj) Message ID is empty."},
      {"R", "M", "", true, "(doEncodePipeMessage_ccj) Request Type is empty."},
      {"R", "M", "T", false,
       "(doEncodePipeMessage_ccj) The custom command job interface object is unassigned."},
  };
  // Each row spoils a single argument and leaves the rest usable, so the expected message is tied
  // to that argument alone.
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] {
                doEncodePipeMessage_ccj(c.requestID, c.messageID, c.requestType, nullptr,
                                        c.withJob ? job : Job(), cipher.get());
              }),
              c.message);
  // The body is always enciphered, so a cipher is needed.
  EXPECT_EQ(raisedMessage([&] { encodePipeMessage_ccjResult("R", nullptr, job, nullptr); }),
            "(encodePipeMessage) Ciphering of the message body was requested but the cipher is "
            "unassigned.");
}

TEST_F(CcjMessagesTest, FailingJobLeavesTheGivenHeaderUnchanged) {
  Job job = newJob();
  // Start after end makes getIsCompleted throw while the message is being put together, which is
  // the failure this test needs.
  job->statistics.setStartTime(46000.5);
  job->statistics.setEndTime(46000.25);
  Header header = requestHeader("{RQ}");
  const std::vector<std::string> before = namesOf(header);
  EXPECT_EQ(raisedMessage([&] { encodePipeMessage_ccjResult("{RQ}", cipher.get(), job, header); }),
            "(TCustomCommandJobStatistics.getIsCompleted) The start time is greater than the end "
            "time.");
  // The job's values must be gathered before the first write to the header. Otherwise ccj names
  // would already be in the list, or the message ID would have turned into DATA_LINK_RESULT,
  // leaving the caller with a half-filled header.
  EXPECT_EQ(namesOf(header), before);
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_REQUEST");
}

// ---------------- job results ----------------

TEST_F(CcjMessagesTest, JobResultCarriesTheRequestersRequestID) {
  Job job = newJob();
  job->statistics.setStartTime(46000.25);
  job->statistics.setEndTime(46000.5);
  job->setReturnToSender(IPtr<ITinySocketEasyInterface>(new StubEasyInterface));
  job->setReturnHeaderFields(requestHeader("{REQUESTER-7}"));

  // Follows the whole path: the job is encoded as an answer, received as a frame, and then decoded
  // with the same cipher. The request ID comes from the return header, so the requester can match
  // the answer to its own request.
  IPtr<INewPipeMessageFromDataLink> frame =
      receive(encodePipeMessage_customCommandJobResult(cipher.get(), job));
  Header header = frame->getHeaderFields();
  EXPECT_EQ(header->getPipeRequestID(), "{REQUESTER-7}");
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(header->getPipeRequestType(), "CUSTOM_COMMAND_JOB_REQUEST");
  EXPECT_TRUE(header->isCustomCommandJobResult());

  IPtr<ICustomCommandJob> received = decodeCCJ(cipher.get(), frame);
  ASSERT_TRUE(received);
  // The decoder hands back only the interface, so the cast is needed to reach the fields. It also
  // confirms that the registered RUN_PROGRAM maker built the object.
  IPtr<TestProgramJob> same(dynamic_cast<TestProgramJob*>(received.get()));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->jobID, "{JOB-1}");
  EXPECT_EQ(same->applicationFileName, job->applicationFileName);
  EXPECT_EQ(same->exitCode, -3);
  EXPECT_EQ(same->keyFields.authorDisplayAsName, "AUTHOR_NAME_NULL");
  // The return header is not part of the job text, so the receiving side starts without one and
  // has to assign its own before answering in turn.
  EXPECT_FALSE(same->getReturnHeaderFields());
}

TEST_F(CcjMessagesTest, JobResultRefusals) {
  auto message = [&](const Job& job) {
    return raisedMessage([&] { encodePipeMessage_customCommandJobResult(cipher.get(), job); });
  };
  const std::string prefix = "(encodePipeMessage_customCommandJobResult) ";
  EXPECT_EQ(message(Job()), prefix + "The custom command job interface object is unassigned.");
  Job job = newJob();
  // The same job is changed step by step so that one requirement is missing at a time: first the
  // sender, then the return header, and finally the request ID inside that header.
  job->setReturnHeaderFields(requestHeader("{R}"));
  EXPECT_EQ(message(job), prefix + "The return-to-sender interface object is unassigned.");
  job->setReturnToSender(IPtr<ITinySocketEasyInterface>(new StubEasyInterface));
  job->setReturnHeaderFields(nullptr);
  EXPECT_EQ(message(job),
            prefix + "The return-to-sender header fields interface object is unassigned.");
  Header noID(new TPipeMessageHeaderHelper(true, 10, false));
  noID->setPipeMessageID("DATA_LINK_REQUEST");
  job->setReturnHeaderFields(noID);
  EXPECT_EQ(message(job), prefix +
                              "The return-to-sender header fields interface object does not "
                              "contain a request step ID.");
}

// ---------------- reading a received job ----------------

TEST_F(CcjMessagesTest, DecodeRefusesFramesThatAreNoJobResult) {
  // The body is valid in all the cases; what differs is the header, so a refusal comes from the
  // header itself or from its disagreement with the body.
  const std::string body = newJob()->getObjectAsString();
  struct Case {
    std::function<void(IPipeMessageHeaderHelper&)> change;
    std::string message;
  } cases[] = {
      // The ccj header's own checks come first, before the message ID is looked at.
      {[](IPipeMessageHeaderHelper& h) {
         // Breaks two things at once. If the message ID were examined first, the error would be
         // the one about data link results; getting the missing author instead fixes the order of
         // the checks.
         h.setPipeMessageID("DATA_LINK_REQUEST");
         TDynamicNameVariantPairArray all, kept;
         h.getNameVariantPairsCopy(all);
         for (auto& p : all)
           if (p.name != "ccjAuthorDisplayAsName") kept.push_back(p);
         // Replacing the full list is how a variable is dropped here: the copy is filtered and
         // written back without the author field.
         h.setNameVariantPairs(kept);
       },
       "(TPipeMessageHeaderHelper_ccj.Create) The author's \"display as\" field is missing."},
      {[](IPipeMessageHeaderHelper& h) { h.setPipeObjectType("objectTypeSimpleResult"); },
       "(TPipeMessageHeaderHelper_ccj.Create) The pipe message header type is not of type CCJ."},
      {[](IPipeMessageHeaderHelper& h) { h.setPipeMessageID("DATA_LINK_REQUEST"); },
       "(decodeCCJ) The message id was not that of a data link result."},
      {[](IPipeMessageHeaderHelper& h) { h.setPipeRequestType("CCJ_PACKAGE_REQUEST"); },
       "(decodeCCJ) The (original) request type was not that of a custom command job."},
      {[](IPipeMessageHeaderHelper& h) {
         h.addOrReplaceVariable("ccjJobType", Variant(std::string("SHELL")));
       },
       "(decodeCCJFromMBE:createCustomCommandJobByType) Unknown custom command job type: SHELL"},
      {[](IPipeMessageHeaderHelper& h) {
         // The header's type chooses the maker, so an HTTP job is built, and that job then refuses
         // a body written by the RUN_PROGRAM class. Header and body must therefore agree on the
         // kind.
         h.addOrReplaceVariable("ccjJobType", Variant(std::string("HTTP")));
       },
       "(TCustomCommandJob.setObjectFromString) Class name of the encoded object("
       "TCustomCommandJob_runpgm) does not match our class name: TCustomCommandJob_http"},
  };
  for (const Case& c : cases) {
    // Built anew for each case because the change alters it in place; reusing one would pile up
    // the faults of earlier cases.
    Header header = ccjResultHeader();
    c.change(*header);
    IPtr<INewPipeMessageFromDataLink> frame = receive(header, body);
    EXPECT_EQ(raisedMessage([&] { decodeCCJ(cipher.get(), frame); }), c.message);
  }
  EXPECT_EQ(raisedMessage([&] { decodeCCJ(cipher.get(), nullptr); }),
            "(decodeCCJ) The received pipe message object is unassigned.");
}

TEST_F(CcjMessagesTest, DecodeRefusesAnotherVersionAndABadBody) {
  IPtr<INewPipeMessageFromDataLink> older =
      receive(ccjResultHeader(), Job(new TestProgramJob("1.0"))->getObjectAsString());
  // The version exception leaves decodeCCJ with its own class intact, so a caller can catch it
  // separately and read the expected and found versions.
  EXPECT_THROW(decodeCCJ(cipher.get(), older), ECCJVersionStampException);

  // Valid header, but three elements in the body: the error from splitting the package passes
  // through decodeCCJ with its text unchanged.
  IPtr<INewPipeMessageFromDataLink> threeParts =
      receive(ccjResultHeader(), "versionStamp:\"1.1\",a:\"\",b:\"\"");
  EXPECT_EQ(raisedMessage([&] { decodeCCJ(cipher.get(), threeParts); }),
            "(decodeVersionStampedClassObject:splitPackage) Invalid pipe message. Expected 2 "
            "fields, found: 3");
}
