/*
 * Checks how an answer travels from a request step back to the peer that asked. The plain easy
 * interface turns a result, error, progress text or job into a frame or datagram and hands it,
 * with the peer's ID, to a carrier; the tests record that call and decode it with the same key.
 * The direct easy interface has no carrier and calls its owner's callbacks instead, until it is
 * marked deleted. Two other carriers are covered as well: the placeholder that only logs, and a
 * Skype collection that writes to a stream. Carriers are reference counted, so several tests keep
 * a raw pointer for inspection beside the reference that keeps the object alive.
 */
#include "transport/tiny_sockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "foundation/records/exception_classes.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"
#include "transport/simple_results.h"
#include "transport/skype_interfaces.h"
#include "transport/support/recording_carrier.h"
#include "transport/support/wire.h"

namespace {

using Header = IPtr<IPipeMessageHeaderHelper>;

// The step that the plain easy interface answers for. Decoded headers must show it as their
// request ID, except for a job result, which takes the ID from the job's own return header.
constexpr const char* kStepID = "{STEP-7}";

// The peer whose request is answered.
TExtendedResourceID peer() {
  // Built afresh on each call with the same values, so a test can send to one copy and compare the
  // recorded target with another.
  TExtendedResourceID id;
  id.processID = 4242;
  id.applicationTemporaryID = "{APP-TEMP-PEER}";
  id.exeFileName = "client.exe";
  id.launchRequestID = "{LAUNCH-1}";
  id.resourceID = "{CONN-PEER}";
  return id;
}

// Its class name is TFoo, not the C++ name, and that name opens the datagram text: the broadcast
// tests expect it to begin with "TFoo(".
class TFooRecord : public TAssociativeArray {
 public:
  RTL_CLASS_NAME(TFoo, TAssociativeArray)
  TFooRecord() : TAssociativeArray("TFoo", true, 10, false) {}
};

// A job whose answer goes back on its requester's header.
class TestJob : public TPostMessageUserData, public virtual ICustomCommandJob {
 public:
  // ClassName() returns this name and getCustomCommandJobType derives the job type from it, so
  // renaming it changes the type the job reports.
  RTL_CLASS_NAME(TCustomCommandJob_runpgm, TPostMessageUserData)
  TestJob() : TPostMessageUserData("(Not set yet)") {}
  std::string getJobID() override { return "{JOB-1}"; }
  TCustomCommandJobStatistics* getCustomCommandJobStatistics() override { return &statistics; }
  TCustomCommandJobKeyFields getCustomCommandJobKeyFields() override { return keyFields; }
  void setCustomCommandJobKeyFields(const TCustomCommandJobKeyFields& value) override {
    keyFields = value;
  }
  std::string getObjectAsString() override {
    return encodeVersionStampedClassObject(this, getVersionStamp(), {{"FJobID", "{JOB-1}"}});
  }
  // Ignores its input, so a job of this class cannot be restored from the text getObjectAsString
  // gives.
  void setObjectFromString(const std::string&) override {}
  std::string getVersionStamp() override { return "1.1"; }
  std::string getCustomCommandJobType() override {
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

  TCustomCommandJobKeyFields keyFields;
  TCustomCommandJobStatistics statistics;
  // A counted reference: the job keeps the easy interface alive until this is reset.
  IPtr<ITinySocketEasyInterface> returnToSender;
  // The header of the request being answered. Its request ID is the one the job's result frame
  // must carry.
  IPtr<IPipeMessageHeaderHelper> returnHeader;
};

using hubtest::DebugCapture;

// ---------------- the placeholder master connection ----------------

class CountedFake : public TTinySocketFake {
 public:
  // Keeps a reference to the counter, so the counter must outlive the fake; the tests declare it
  // first.
  explicit CountedFake(std::atomic<int>& deaths) : deaths_(deaths) {}

 protected:
  // Protected, so a test cannot delete the fake directly or put it on the stack; it ends through
  // Free or the release of the last reference.
  ~CountedFake() override { deaths_.fetch_add(1); }

 private:
  std::atomic<int>& deaths_;
};

// Drives each carrier operation once and compares the whole debug output, then checks who ends the
// object.
TEST(TinySocketFakeTest, EverySendOnlyLogsAndAnswersTrue) {
  DebugCapture capture;
  std::atomic<int> deaths{0};
  auto* fake = new CountedFake(deaths);
  {
    // The reference lives only in this block, so it has been released by the time the death count
    // is checked below.
    IPtr<ITinySocketInterface> carrier(fake);
    TExtendedResourceID anyID = peer();
    EXPECT_TRUE(carrier->sendPipeMessageToRemoteClient(anyID, "frame-1"));
    EXPECT_TRUE(carrier->sendBroadcastMessageToRemoteClient(anyID, "frame-2"));
    EXPECT_TRUE(carrier->sendErrorToRemoteClient("frame-3", "it failed", anyID, true));
    carrier->disconnectRemoteClient(anyID);
    EXPECT_TRUE(carrier->hasConnectionForResourceID(anyID));
    // An ID with no fields set also counts as connected: the placeholder does not look the ID up.
    EXPECT_TRUE(carrier->hasConnectionForResourceID(TExtendedResourceID{}));
    EXPECT_EQ(carrier->getObjectInstance(), static_cast<TObject*>(fake));
  }
  // Kept apart because it is expected twice, once as its own line and once inside the
  // component-log line that follows it.
  const std::string errorLine =
      "(TTinySocketFake.sendErrorToRemoteClient) called with error log message: it failed";
  // The lines in call order. The error send accounts for two of the five, while the connection
  // queries and getObjectInstance add none.
  const std::vector<std::string> expected = {
      "(TTinySocketFake.sendPipeMessageToRemoteClient) called with pipeMessage: frame-1",
      "(TTinySocketFake.sendPipeMessageToRemoteClient) called with pipeMessage: frame-2",
      errorLine,
      // Without a component-log window the error line reaches the debug output.
      "(postComponentLogMessage - II) The global component log form reference is unassigned.  "
      "Attempting to post the log message: (Component name: TTinySocketFake) message: " +
          errorLine,
      "(TTinySocketFake.disconnectRemoteClient) called.",
  };
  // Compares the full list, so an extra, missing or reordered line fails the test.
  EXPECT_EQ(capture.lines(), expected);
  // Interface references never free it; its owner does.
  EXPECT_EQ(deaths.load(), 0);
  // Gives up the creator's hold. With the interface reference already gone, this ends the object
  // and the count goes from 0 to 1.
  fake->Free();
  EXPECT_EQ(deaths.load(), 1);
}

// The reverse order of the test above: the owner lets go first, while an interface reference is
// still held.
TEST(TinySocketFakeTest, FreeLeavesItToTheLastHolder) {
  std::atomic<int> deaths{0};
  auto* fake = new CountedFake(deaths);
  IPtr<ITinySocketInterface> held(fake);
  fake->Free();
  fake->Free();  // a second Free gives up nothing more
  EXPECT_EQ(deaths.load(), 0);
  // The carrier must still work after Free, because code holding a reference may send late.
  EXPECT_TRUE(held->sendPipeMessageToRemoteClient(peer(), "late"));
  // The last reference goes here, and only now does the count reach 1.
  held.reset();
  EXPECT_EQ(deaths.load(), 1);
}

// The fake shares the application identity of this process but has a resource ID of its own,
// distinct from the process's local ID and from that of another fake.
TEST(TinySocketFakeTest, HasItsOwnLocalExtendedResourceID) {
  auto* a = new TTinySocketFake();
  auto* b = new TTinySocketFake();
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  EXPECT_TRUE(isSameApplicationIdentity(identityOfExtendedResourceID(a->getExtendedResourceID()),
                                        identityOfExtendedResourceID(local)));
  EXPECT_FALSE(a->getExtendedResourceID().resourceID.empty());
  EXPECT_NE(a->getExtendedResourceID().resourceID, local.resourceID);
  EXPECT_NE(a->getExtendedResourceID().resourceID, b->getExtendedResourceID().resourceID);
  EXPECT_EQ(a->getName(), "TTinySocketFake");
  // No interface reference was taken to either fake, so Free is what ends them.
  a->Free();
  b->Free();
}

// ---------------- the easy interface ----------------

class EasyInterfaceTest : public ::testing::Test {
 protected:
  // The settings folder must exist before the key is saved, and the key must be saved before a
  // test sends, because bodies are enciphered under the key in the settings. The fixture's own
  // cipher gets the same key so that the tests can decode what was sent.
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, kTestKey);
    cipher_.setKey(kTestKey);
    carrier_ = new RecordingCarrier();
    carrier_->result = false;  // the easy interface does not look at it
    // This reference keeps the carrier alive; carrier_ is a plain pointer to the same object, used
    // to read its record, and is valid only while a reference is held.
    carrierRef_ = IPtr<ITinySocketInterface>(carrier_);
    // The memo joins the carrier with the peer's ID, so the easy interface needs no target
    // argument in its sends.
    easy_ = newTinySocketEasyInterface(newTinySocketMemo(carrierRef_, peer()), kStepID);
  }

  // The one call the carrier saw; it went to the peer.
  const CarrierCall& onlyCall() {
    // An EXPECT, not an ASSERT, because ASSERT macros return without a value and this function
    // returns one.
    EXPECT_EQ(carrier_->calls.size(), 1u);
    // After a failed count of zero, an empty call is added so that indexing element 0 below stays
    // valid and the test can go on to report its mismatches.
    if (carrier_->calls.empty()) carrier_->calls.push_back({});
    EXPECT_EQ(carrier_->calls[0].resource, extendedResourceIDToString(peer()));
    // The reference points into the recorded vector, so another send may invalidate it.
    return carrier_->calls[0];
  }

  // Splits a frame into its header and body. The body is still enciphered here; the decoder for
  // each kind of object takes the cipher again to read it. It returns void because the ASSERT
  // macros require that, so the results come back through the parameters.
  void decode(const std::string& frame, Header& header, std::string& body) {
    ASSERT_TRUE(decodePipeMessage_headerfields(&cipher_, frame, header, body));
    ASSERT_TRUE(header);
  }

  TJvVigenereCipher cipher_;
  RecordingCarrier* carrier_ = nullptr;
  IPtr<ITinySocketInterface> carrierRef_;
  IPtr<ITinySocketEasyInterface> easy_;
};

// Each case leaves out one argument and expects the message for that one. The interface made in
// SetUp then shows that valid arguments are kept.
TEST_F(EasyInterfaceTest, CreateRefusesAMissingMemoOrStepID) {
  IPtr<ITinySocketMemoInterface> memo = newTinySocketMemo(carrierRef_, peer());
  EXPECT_EQ(raisedMessage([&] { newTinySocketEasyInterface(nullptr, kStepID); }),
            "(TTinySocketEasyInterface.Create) The tiny socket memo interface is unassigned.");
  EXPECT_EQ(raisedMessage([&] { newTinySocketEasyInterface(memo, ""); }),
            "(TTinySocketEasyInterface.Create) The request step ID is empty.");
  EXPECT_EQ(easy_->getRequestStepID(), kStepID);
  EXPECT_EQ(easy_->getName(), "TTinySocketEasyInterface");
}

// Sends a record and decodes it again, checking the header fields that route it and then its
// content.
TEST_F(EasyInterfaceTest, ASimpleResultGoesBackToThePeerAddressedToTheStep) {
  IPtr<IAssociativeArray> result(new TSimpleResult_basic("Parked at the dock."));
  result->addOrReplaceVariable("speed", Variant(3));
  // The comma is deliberate input: a framed result must bring it back inside the value, although
  // the datagram text of a broadcast uses commas to separate pairs.
  result->addOrReplaceVariable("note", Variant(std::string("left, then right")));
  easy_->sendSimpleResult(result);

  const CarrierCall& call = onlyCall();
  EXPECT_EQ(call.kind, "pipe");
  Header header;
  std::string body;
  decode(call.text, header, body);
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(header->getPipeRequestType(), "GENERIC");
  EXPECT_EQ(header->getPipeObjectType(), "objectTypeSimpleResult");
  EXPECT_EQ(header->getPipeRequestID(), kStepID);
  IPtr<ISimpleResult> decoded = decodePipeMessage_simpleResult(&cipher_, header, body);
  ASSERT_TRUE(decoded);
  // Compares the decoded record with the one sent; the checks below then spell out two of its
  // values.
  EXPECT_TRUE(decoded->isEqual(result));
  Variant speed, note;
  decoded->getVariable("speed", speed);
  decoded->getVariable("note", note);
  EXPECT_EQ(VarToStr(speed), "3");
  EXPECT_EQ(VarToStr(note), "left, then right");
  // The body travels enciphered under the pipe key of the settings.
  EXPECT_EQ(body.find("left, then right"), std::string::npos);
}

// A progress text shares its message ID and request type with a simple result, so the object type
// in the header is what tells the two apart.
TEST_F(EasyInterfaceTest, AProgressTextIsAProgressFrame) {
  easy_->sendMessageToRemoteClient("50 percent done");
  const CarrierCall& call = onlyCall();
  EXPECT_EQ(call.kind, "pipe");
  Header header;
  std::string body;
  decode(call.text, header, body);
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(header->getPipeRequestType(), "GENERIC");
  EXPECT_EQ(header->getPipeObjectType(), "objectType_ProgressOrNotify");
  EXPECT_EQ(header->getPipeRequestID(), kStepID);
  IPtr<IProgressOrNotificationMessage> progress = decodeProgNotifyMsg(&cipher_, header, body);
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->getUserMessage(), "50 percent done");
}

// The error leaves by the carrier's error send, not its pipe send. The frame holds the whole error
// object, while the log text beside it is the bare message in readable form.
TEST_F(EasyInterfaceTest, AnErrorGoesToTheCarriersErrorSendWithItsMessageAsLogText) {
  IPtr<IErrorObject> error(new TErrorObject("(TStep.run) The robot did not answer.", ERROR_TIME_OUT,
                                            true, true, "ESocketError", nullptr));
  easy_->sendErrorToRemoteClient(error, true);

  const CarrierCall& call = onlyCall();
  EXPECT_EQ(call.kind, "error");
  EXPECT_EQ(call.logText, "(TStep.run) The robot did not answer.");
  // The close flag given to the easy interface must reach the carrier unchanged, since it is
  // passed beside the frame.
  EXPECT_TRUE(call.closeConnection);
  Header header;
  std::string body;
  decode(call.text, header, body);
  EXPECT_EQ(header->getPipeRequestID(), kStepID);
  IPtr<IErrorObject> decoded = decodePipeMessage_errorObjAsResult(&cipher_, header, body);
  ASSERT_TRUE(decoded);
  std::string text;
  decoded->getErrorMessage(text);
  EXPECT_EQ(text, "(TStep.run) The robot did not answer.");
  // Reuses the same string, which each getter overwrites. The type, the time-out and exception
  // flags and the exception's class name must all survive encoding.
  decoded->getErrorType(text);
  EXPECT_EQ(text, ERROR_TIME_OUT);
  EXPECT_TRUE(decoded->isTimeOut());
  EXPECT_TRUE(decoded->isException());
  decoded->getExceptionClassName(text);
  EXPECT_EQ(text, "ESocketError");
}

// A broadcast has no header: the text is class name, step ID in parentheses, a colon, then
// name=value pairs.
TEST_F(EasyInterfaceTest, ABroadcastIsTheEncipheredDatagramTextWithoutAFrame) {
  IPtr<IAssociativeArray> result(new TFooRecord());
  result->addOrReplaceVariable("a", Variant(1));
  result->addOrReplaceVariable("b", Variant(2));
  easy_->sendBroadcastResult(result);

  const CarrierCall& call = onlyCall();
  EXPECT_EQ(call.kind, "broadcast");
  // The expected bytes come from the rule written out in wire.h, not from the cipher class. The
  // first is 'T' (0x54) plus '{' (0x7B), which is 0xCF; the next is 'F' (0x46) plus '0' (0x30),
  // which is 'v'. The text has 22 characters and the key 38, so the key does not repeat.
  EXPECT_EQ(call.text, vigenere(std::string("TFoo(") + kStepID + "):a=1,b=2", kTestKey));
  // The plain text before enciphering, with a short step ID.
  EXPECT_EQ(broadcastResultText(result, "S"), "TFoo(S):a=1,b=2");
}

// Reads a datagram the way a receiver would: decipher, cut at the punctuation, then split the
// pairs.
TEST_F(EasyInterfaceTest, TheDatagramTextReadsBackIntoItsParts) {
  IPtr<IAssociativeArray> result(new TFooRecord());
  result->addOrReplaceVariable("count", Variant(12));
  result->addOrReplaceVariable("robot", Variant(std::string("rovio-1")));
  // Enciphers with the written-out rule and deciphers with the cipher class, so the two must agree
  // for the text to come back.
  const std::string text =
      cipher_.DecodeString(vigenere(broadcastResultText(result, "{RQ-9}"), kTestKey));

  // For "TFoo({RQ-9}):count=12,robot=rovio-1" the parenthesis is at 4 and the "):" at 11. The name
  // is then characters 0 to 3, the ID the 6 characters from 5, and the pairs start at 13.
  const size_t open = text.find('('), close = text.find("):");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(text.substr(0, open), "TFoo");
  EXPECT_EQ(text.substr(open + 1, close - open - 1), "{RQ-9}");
  TDynamicNameVariantPairArray pairs;
  textToNameVariantPairs(text.substr(close + 2), ',', "=", pairs);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].name, "count");
  // The text form carries no types, so the number 12 is compared as a string.
  EXPECT_EQ(VarToStr(pairs[0].value), "12");
  EXPECT_EQ(pairs[1].name, "robot");
  EXPECT_EQ(VarToStr(pairs[1].value), "rovio-1");
}

// The easy interface answers for kStepID, but the frame must carry the ID from the job's return
// header, so that it reaches the step that asked for the job.
TEST_F(EasyInterfaceTest, AJobResultCarriesTheJobsOwnRequestID) {
  IPtr<TestJob> job(new TestJob());
  job->returnToSender = easy_;
  Header requestHeader(new TPipeMessageHeaderHelper(true, 10, false));
  requestHeader->setPipeMessageID("DATA_LINK_REQUEST");
  requestHeader->setPipeRequestID("{REQUESTER-3}");
  job->returnHeader = requestHeader;
  // The cast goes by way of ICustomCommandJob to pick the IInterface of the job interface;
  // sendCCJResult refuses an object that is not a custom command job.
  easy_->sendCCJResult(
      IPtr<IInterface>(static_cast<IInterface*>(static_cast<ICustomCommandJob*>(job.get()))));

  const CarrierCall& call = onlyCall();
  EXPECT_EQ(call.kind, "pipe");
  Header header;
  std::string body;
  decode(call.text, header, body);
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(header->getPipeRequestID(), "{REQUESTER-3}");
  job->returnToSender.reset();  // breaks the cycle job -> easy interface
}

// Each bad argument must raise its own message and leave the carrier untouched.
TEST_F(EasyInterfaceTest, UnassignedOrWrongArgumentsRaiseBeforeAnythingIsSent) {
  // A valid interfaced object that is not a job, so the refusal rests on its kind and not on its
  // being unassigned.
  IPtr<IInterface> notAJob(static_cast<IInterface*>(new TOnTimerIntfMessage("x")));
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { easy_->sendErrorToRemoteClient(nullptr, false); },
       "(TTinySocketEasyInterface.sendErrorToRemoteClient) The error object is unassigned."},
      {[&] { easy_->sendSimpleResult(nullptr); },
       "(TTinySocketEasyInterface.sendSimpleResult) The associative array interface is not "
       "assigned."},
      {[&] { easy_->sendBroadcastResult(nullptr); },
       "(TTinySocketEasyInterface.sendBroadcastResult) The associative array interface is not "
       "assigned."},
      {[&] { easy_->sendCCJResult(nullptr); },
       "(TTinySocketEasyInterface.sendCCJResult) The custom command job interface object is not "
       "assigned."},
      {[&] { easy_->sendCCJResult(notAJob); },
       "(TTinySocketEasyInterface_direct.sendCCJResult) The interfaced object passed is not a "
       "custom "
       "command job interface object."},
      {[&] { easy_->sendMessageToRemoteClient(""); },
       "(encodePipeMessage_ProgNotifyMsgResult) The message can not be empty."},
  };
  for (const auto& [call, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(raisedMessage(call), message);
  }
  // Checked once after the loop: not one of the cases got as far as a send.
  EXPECT_TRUE(carrier_->calls.empty());
}

// ---------------- the direct easy interface ----------------

struct Owner {
  // One entry for each callback run, in order, so a test can compare the whole sequence.
  std::vector<std::string> calls;
  IPtr<IAssociativeArray> lastResult;
  IPtr<ICustomCommandJob> lastJob;

  // Like the other makers here, the callback captures this Owner by pointer. The Owner must
  // therefore stay in place for as long as the interface may call it, which is why the tests
  // declare it before the interface.
  TFPtr_getRequestStepID getID() {
    return [this](std::string& id) {
      calls.push_back("getRequestStepID");
      id = "{OWNER-STEP}";
    };
  }
  TFPtr_sendErrorToRemoteClient error() {
    return [this](const IPtr<IErrorObject>&, bool close) {
      // Records the close flag only; the error object itself is not kept.
      calls.push_back(std::string("sendError:") + (close ? "close" : "keep"));
    };
  }
  TFPtr_sendMessageToRemoteClient message() {
    return [this](const std::string& text) { calls.push_back("sendMessage:" + text); };
  }
  TFPtr_sendSimpleResult simple() {
    return [this](const IPtr<IAssociativeArray>& r) {
      calls.push_back("sendSimpleResult");
      lastResult = r;
    };
  }
  TFPtr_sendCCJResult ccj() {
    return [this](const IPtr<ICustomCommandJob>& j) {
      calls.push_back("sendCCJResult");
      lastJob = j;
    };
  }
  // Makes an interface with all five callbacks. The description and class name are padded with
  // spaces on purpose, so that a test can see them come back trimmed.
  IPtr<ITinySocketEasyInterface_direct> make() {
    IPtr<ITinySocketEasyInterface_direct> intf;
    newTinySocketEasyInterface_direct("  step 12 of the patrol ", " TRequestStep_patrol ", intf,
                                      getID(), error(), message(), simple(), ccj());
    return intf;
  }
};

// When several arguments are missing, the first in checking order is the one reported:
// description, class name, then the callbacks for step ID, error, message, simple result and job.
TEST(TinySocketEasyInterfaceDirectTest, CreateChecksEveryArgumentInOrder) {
  Owner o;
  const std::string where = "(TTTinySocketEasyInterface_direct.Create) ";
  // The flags say which callbacks are passed; a false one is passed as null.
  struct Case {
    std::string description, className;
    bool id, error, message, simple, ccj;
    std::string expected;
  };
  // The first rows lack everything from the tested argument on, which fixes the order. A
  // description or class name of spaces counts as empty. The row for the step ID has all other
  // callbacks, and the last row lacks only the job callback.
  const std::vector<Case> cases = {
      {" ", "TOwner", false, false, false, false, false, where + "The owner description is empty."},
      {"owner", "  ", false, false, false, false, false, where + "The owner class name empty."},
      {"owner", "TOwner", false, true, true, true, true,
       where + "The getRequestStepID method pointer is unassigned."},
      {"owner", "TOwner", true, false, false, false, false,
       where + "The sendErrorToRemoteClient method pointer is unassigned."},
      {"owner", "TOwner", true, true, false, false, false,
       where + "The sendMessageToRemoteClient method pointer is unassigned."},
      {"owner", "TOwner", true, true, true, false, true,
       where + "The theFPtr_sendSimpleResult method pointer is unassigned."},
      {"owner", "TOwner", true, true, true, true, false,
       where + "The theFPtr_sendCCJResult method pointer is unassigned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    IPtr<ITinySocketEasyInterface_direct> intf;
    EXPECT_EQ(raisedMessage([&] {
                newTinySocketEasyInterface_direct(
                    c.description, c.className, intf, c.id ? o.getID() : nullptr,
                    c.error ? o.error() : nullptr, c.message ? o.message() : nullptr,
                    c.simple ? o.simple() : nullptr, c.ccj ? o.ccj() : nullptr);
              }),
              c.expected);
    // A refused creation must leave the output reference empty.
    EXPECT_FALSE(intf);
  }
}

// Every operation must end in the matching callback with the same object, and a wrong job must not
// reach the owner at all.
TEST(TinySocketEasyInterfaceDirectTest, OperationsCallTheOwnersCallbacks) {
  Owner o;
  IPtr<ITinySocketEasyInterface_direct> intf = o.make();
  EXPECT_EQ(intf->getName(), "TTTinySocketEasyInterface_direct");
  // The owner's description and class name are read from the concrete class, so the test goes from
  // the interface to the object behind it.
  auto* object = dynamic_cast<TTinySocketEasyInterface_direct*>(intf->getObjectInstance());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getOwnerDescription(), "step 12 of the patrol");
  EXPECT_EQ(object->getOwnerClassName(), "TRequestStep_patrol");

  IPtr<IAssociativeArray> result(new TFooRecord());
  IPtr<TestJob> job(new TestJob());
  EXPECT_EQ(intf->getRequestStepID(), "{OWNER-STEP}");
  intf->sendErrorToRemoteClient(IPtr<IErrorObject>(new TErrorObject("bad")), true);
  intf->sendMessageToRemoteClient("halfway");
  intf->sendSimpleResult(result);
  intf->sendBroadcastResult(result);  // reaches the owner as a simple result
  intf->sendCCJResult(
      IPtr<IInterface>(static_cast<IInterface*>(static_cast<ICustomCommandJob*>(job.get()))));
  // Six operations give six entries; the simple result appears twice because the broadcast arrives
  // through the same callback.
  const std::vector<std::string> expected = {"getRequestStepID",    "sendError:close",
                                             "sendMessage:halfway", "sendSimpleResult",
                                             "sendSimpleResult",    "sendCCJResult"};
  EXPECT_EQ(o.calls, expected);
  // Compares pointers, so the owner must receive the very record that was passed and not a copy.
  EXPECT_EQ(o.lastResult.get(), result.get());
  EXPECT_EQ(o.lastJob.get(), static_cast<ICustomCommandJob*>(job.get()));

  IPtr<IInterface> notAJob(static_cast<IInterface*>(new TOnTimerIntfMessage("x")));
  // An unassigned reference and an object of the wrong kind raise the same message here, whereas
  // the plain easy interface has a separate message for the unassigned one.
  for (const IPtr<IInterface>& wrong : {notAJob, IPtr<IInterface>()}) {
    EXPECT_EQ(raisedMessage([&] { intf->sendCCJResult(wrong); }),
              "(TTinySocketEasyInterface_direct.sendCCJResult) The interfaced object passed is not "
              "a custom "
              "command job interface object.");
  }
  // The count is unchanged, so neither refused job ran a callback.
  EXPECT_EQ(o.calls.size(), expected.size());
}

// Once marked deleted, the interface must raise before it touches a callback, because a real owner
// may be gone by then.
TEST(TinySocketEasyInterfaceDirectTest, AfterTheOwnerIsDeletedEveryOperationRaises) {
  Owner o;
  IPtr<ITinySocketEasyInterface_direct> intf = o.make();
  EXPECT_FALSE(intf->getIsDeleted());
  // Only the flag is set. The Owner still exists, so a callback run by mistake would show up in
  // its record.
  intf->setIsDeleted(true);
  EXPECT_TRUE(intf->getIsDeleted());

  IPtr<IAssociativeArray> result(new TFooRecord());
  IPtr<TestJob> job(new TestJob());
  // Covers all six operations; a new one on the interface belongs in this list too.
  const std::vector<std::function<void()>> operations = {
      [&] { intf->getRequestStepID(); },
      [&] { intf->sendErrorToRemoteClient(IPtr<IErrorObject>(new TErrorObject("bad")), false); },
      [&] { intf->sendMessageToRemoteClient("text"); },
      [&] { intf->sendSimpleResult(result); },
      [&] { intf->sendBroadcastResult(result); },
      [&] {
        intf->sendCCJResult(
            IPtr<IInterface>(static_cast<IInterface*>(static_cast<ICustomCommandJob*>(job.get()))));
      },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    // Catches by exact class, since callers can tell this case from other errors by it. An
    // exception of another kind leaves the loop and fails the test.
    try {
      operations[i]();
      ADD_FAILURE() << "no exception";
    } catch (const ETinySockIntfInvalidated_direct& e) {
      EXPECT_EQ(e.Message,
                "(TTinySocketEasyInterface_direct.validate) The request step or object we were "
                "proxying has "
                "been deleted.\r\n Owner class name: TRequestStep_patrol\r\n Owner description: "
                "step 12 of "
                "the patrol");
      // The owner's details are also separate fields, so a handler need not take them out of the
      // message.
      EXPECT_EQ(e.OwnerClassName, "TRequestStep_patrol");
      EXPECT_EQ(e.OwnerDescription, "step 12 of the patrol");
    }
  }
  // No operation reached a callback while the flag was set.
  EXPECT_TRUE(o.calls.empty());
  EXPECT_TRUE(intf->getIsDeleted());
  // The flag can be taken back: the callbacks were kept, so the same interface works again.
  intf->setIsDeleted(false);
  EXPECT_EQ(intf->getRequestStepID(), "{OWNER-STEP}");
}

// ---------------- the Skype connection collection as a carrier ----------------

class TestSkypeCollection : public TSkypeConnectionCollection, public TInterfacedObject {
 public:
  void disconnectRemoteClient(const TExtendedResourceID&) override {}
  bool sendErrorToRemoteClient(const std::string&, const std::string&, const TExtendedResourceID&,
                               bool) override {
    return false;
  }
  bool sendPipeMessageToRemoteClient(const TExtendedResourceID& id,
                                     const std::string& pipeMessage) override {
    // Refuses a peer other than the one stream given at construction, so a frame with the wrong
    // target is not recorded.
    if (!hasConnectionForResourceID(id)) return false;
    // Puts the stream's resource ID and a space before the frame, so one string shows both where
    // it went and what was sent.
    written.push_back(streamOf(id) + " " + pipeMessage);
    return true;
  }
  bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID&, const std::string&) override {
    return false;
  }
  bool hasConnectionForResourceID(const TExtendedResourceID& id) override {
    return isSameExtendedResourceID(id, stream_);
  }
  static std::string streamOf(const TExtendedResourceID& id) { return id.resourceID; }
  void accumulateInput(const TSkypeApplicationStreamIDRec&, const std::string&,
                       TDynamicPipeMessageRecordArray&) override {}
  void synchronizeWithStreamsList(const TDynamicSkypeAppStreamIDRecArray&,
                                  TDynamicExtendedResourceIDArray&) override {}
  void getAppStreamIDsForPartnerHandle(const std::string&,
                                       TDynamicSkypeAppStreamIDRecArray&) override {}

  // Stores the resource ID form of the stream, which is what senders use as the target.
  explicit TestSkypeCollection(const TSkypeApplicationStreamIDRec& stream) {
    skypeStreamIDToExtendedResourceID(stream, stream_);
  }
  std::vector<std::string> written;

 private:
  TExtendedResourceID stream_;
};

// Runs the plain easy interface over a Skype collection in place of a socket carrier, to show that
// it needs only the carrier interface.
TEST(SkypeCarrierTest, AResultForAStreamPeerGoesOutOnItsStream) {
  TSkypeApplicationStreamIDRec stream;
  stream.applicationName = "voxhub";
  stream.partnerHandle = "pilot.one";
  stream.streamNumber = 3;
  // The raw pointer is for reading what was written; the reference on the next line keeps the
  // collection alive.
  auto* collection = new TestSkypeCollection(stream);
  IPtr<ITinySocketInterface> carrier(collection);
  TExtendedResourceID peerID;
  // The test converts the stream by itself, and the collection did the same in its constructor.
  // The send succeeds only if both conversions give the same ID.
  skypeStreamIDToExtendedResourceID(stream, peerID);
  // The test class declares no class name of its own, so the name of its base is reported.
  EXPECT_EQ(carrier->getObjectInstance()->ClassName(), "TSkypeConnectionCollection");

  IPtr<ITinySocketEasyInterface> easy =
      newTinySocketEasyInterface(newTinySocketMemo(carrier, peerID), kStepID);
  easy->sendMessageToRemoteClient("ringing");
  ASSERT_EQ(collection->written.size(), 1u);
  // rfind with position 0 finds a match only at the start, so this checks a prefix: the stream's
  // ID, a space, then the opening of the frame.
  EXPECT_EQ(collection->written[0].rfind(peerID.resourceID + " <{CB19FAA3-", 0), 0u);
}

}  // namespace
