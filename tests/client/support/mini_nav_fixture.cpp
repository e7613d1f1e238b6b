/*
 * Runs the driving form against a server end held in memory. What the form writes goes through
 * TFakeServerStream, which decodes each frame into a Written record on the shared ServerEnd. A
 * test picks such a record with lastWritten and passes it to an answer method, which encodes a
 * real frame under the same request ID and gives it to the step manager. SetUp must install the
 * process-wide services before it makes the form, and TearDown takes them down after the form is
 * gone. Most actions end by pumping the loop until idle, so a test can check results straight
 * after the call.
 */
#include "client/support/mini_nav_fixture.h"

#include "foundation/records/identity_records.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vocabulary.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "requests/global_skype_rrm.h"
#include "requests/request_table.h"
#include "robot/rovio_command_mode_frame.h"
#include "requests/support/rqs_test_helpers.h"
#include "skype/skype_link_ports.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"
#include "transport/rovio_records.h"
#include "vcl/application.h"

namespace mininavtest {

namespace {

// The client's stream as the server end sees it.
class TFakeServerStream : public TMiniNavStream {
 public:
  // Shares ownership of the server end, so the test can still read what was written after the form
  // has destroyed the stream.
  explicit TFakeServerStream(std::shared_ptr<ServerEnd> end) : end_(std::move(end)) {}
  // Reads the flag at call time, so a test can set ready to false midway. The reason is cleared
  // when ready and filled from the server end otherwise.
  bool isReady(std::string& reason) override {
    reason = end_->ready ? "" : end_->reason;
    return end_->ready;
  }
  void getResourceID(TExtendedResourceID& resourceID) override { resourceID = end_->resource; }
  // Takes the bytes apart as a receiver would: split into frames, decode each, keep the request
  // ID, command and parameters. One call may carry several frames, and each becomes its own
  // record, in order.
  void write(const std::string& pipeMessage) override {
    // Lives for this call only, so the start of an unfinished frame is not carried over to the
    // next write.
    TAccumulatePipeMessage accumulator;
    TDynamicPipeMessageRecordArray frames;
    accumulator.accumulateData("server end", int32_t(pipeMessage.size()), pipeMessage, frames);
    std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
    for (const TPipeMessageRecord& frame : frames) {
      IPtr<IPipeMessageHeaderHelper> header;
      IPtr<ICustomCommandPackage> package;
      decodeCCJPackage(cipher.get(), frame.header, frame.body, header, package);
      Written w;
      w.requestID = frame.header->getPipeRequestID();
      w.command = package->getCmdPkgCommandName();
      TDynamicNameVariantPairArray pairs;
      package->getNameVariantPairsCopy(pairs);
      for (const TNameVariantPair& pair : pairs) {
        // Reserved fields are left out, so a test compares only the command's own parameters.
        // Pairs a=1 and b=2 end up as "a=1,b=2", and a package with reserved fields alone gives an
        // empty string.
        if (isCustomCommandPackageReservedField(pair.name)) continue;
        if (!w.parameters.empty()) w.parameters += ",";
        w.parameters += pair.name + "=" + VarToStr(pair.value);
      }
      end_->written.push_back(w);
    }
  }

 private:
  std::shared_ptr<ServerEnd> end_;
};

}  // namespace

void MiniNavTest::SetUp() {
  hubtest::collectLoopErrors(loopErrors_);
  setSkypeLinkServices(newSkypeLinkServices());
  dialogs_ = std::make_unique<vcl::ScopedDialogScript>();
  manager_ =
      IPtr<rqstest::TFakeStepManager>(new rqstest::TFakeStepManager(getGlobalRequestTable()));
  // These flags are set before the form exists, so steps queued during its start-up already run
  // under them.
  manager_->deliverResults = true;
  manager_->deleteOnFinished = true;
  manager_->propagateFailures = true;
  setGlobalSkypeRequestStepManager(
      IPtr<IInterface>(static_cast<IManageRequestSteps*>(manager_.get())));
  server_ = std::make_shared<ServerEnd>();
  TSkypeApplicationStreamIDRec stream;
  initSkypeStreamID(stream);
  stream.applicationName = "voxhub";
  stream.partnerHandle = "robot";
  stream.streamNumber = 1;
  // This ID serves both directions: the stream reports it as its own, and answerFrame names it as
  // the source of each answer.
  skypeStreamIDToExtendedResourceID(stream, server_->resource);

  cameraFrameBuffer_ = IPtr<ISharedMemoryWithMutex>(
      new TSharedMemoryWithMutex(SHARED_FRAME_BUFFER_DATA_SIZE, SHARED_FRAME_BUFFER_NAME));
  form_ = new TfrmMiniNav(nullptr);
  // The fixture's manager is the Skype request result manager the form is handed.
  OwnPortObjects own = ownPorts_;
  // Works on a copy and replaces the manager in it, so a package builder or command mode that a
  // test put into ownPorts_ is kept, while a manager put there is not used.
  own.skypeRequestResultManager = IPtr<IManageRequestSteps>(manager_);
  form_->setPorts(miniNavTestPorts(own));
  // Ports, stream and command manager are all handed over before Show, since the form starts up
  // while it is shown and the loop pumped.
  form_->setStream(std::make_unique<TFakeServerStream>(server_));
  form_->setCommandRequestResultManager(IPtr<IManageRequestSteps>(manager_));
  form_->Show();
  hubtest::pumpUntilIdle();
  ASSERT_TRUE(form_->started());
}

// Runs even when an assertion in SetUp failed, which is why form_ is checked for null before it is
// freed.
void MiniNavTest::TearDown() {
  hubtest::pumpUntilIdle();
  // Steps still running (the start-up barrier's wait, the call-status monitor) go before the
  // form whose managers they hold.
  const IPtr<IRequestTable> table = getGlobalRequestTable();
  // Goes through a list of IDs taken beforehand, so deleting entries does not disturb the loop.
  for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
  if (form_) {
    form_->setProgramShuttingDown(true);
    form_->Free();
  }
  // Lets work queued by freeing the form run while the manager and the dialog script still exist.
  hubtest::pumpUntilIdle();
  // The headset objects the form's start-up made.
  finalizeGlobalEmotivObjects();
  // The command mode is process-wide, so a mode left by one test would otherwise carry into the
  // next.
  TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_DISCONNECTED);
  setGlobalSkypeRequestStepManager(nullptr);
  manager_.reset();
  dialogs_.reset();
  setSkypeLinkServices(nullptr);
  hubtest::stopCollectingLoopErrors();
}

std::vector<std::string> MiniNavTest::sentCommands() const {
  std::vector<std::string> commands;
  for (const Written& w : server_->written) commands.push_back(w.command);
  return commands;
}

// Searches from the newest record back, so a command sent twice yields its second sending. With no
// match the test is marked failed but goes on with an empty record.
Written MiniNavTest::lastWritten(const std::string& command) const {
  for (auto it = server_->written.rbegin(); it != server_->written.rend(); ++it)
    if (it->command == command) return *it;
  ADD_FAILURE() << "nothing written for " << command;
  return Written{};
}

void MiniNavTest::answerFrame(const std::string& requestID, const std::string& frame) {
  TAccumulatePipeMessage accumulator;
  TDynamicPipeMessageRecordArray frames;
  accumulator.accumulateData("client end", int32_t(frame.size()), frame, frames);
  // The frame must be complete and single. A failed check leaves only this method, so the calling
  // test continues without an answer.
  ASSERT_EQ(frames.size(), 1u);
  IPtr<ITinySocketInterface> carrier(static_cast<ITinySocketInterface*>(&carrier_));
  IPtr<IPostMessageUserData> received(new TNewPipeMessageFromDataLink(
      carrier, server_->resource, frames[0].header, frames[0].body));
  manager_->processResults(requestID, server_->resource, received);
  hubtest::pumpUntilIdle();
}

// The original request ID leads the answer to the waiting step, and the command name goes into the
// acknowledgement itself.
void MiniNavTest::acknowledge(const Written& command) {
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  answerFrame(command.requestID,
              encodePipeMessage_simpleResult(
                  cipher.get(), command.requestID,
                  IPtr<IAssociativeArray>(new TCCJAcknowledged(command.command))));
}

void MiniNavTest::answerSimple(const Written& command, const std::string& userMessage) {
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  answerFrame(command.requestID, encodePipeMessage_simpleResult(
                                     cipher.get(), command.requestID,
                                     IPtr<IAssociativeArray>(newSimpleResult_basic(userMessage))));
}

void MiniNavTest::answerReport(const Written& command, const std::string& reportText) {
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  answerFrame(command.requestID, encodePipeMessage_simpleResult(
                                     cipher.get(), command.requestID,
                                     IPtr<IAssociativeArray>(new TRovioReport(reportText))));
}

// The connected flag is set before the tabs are shown, and the loop is pumped before the
// navigation page is made active.
void MiniNavTest::connectWithoutMachine() {
  form_->session().setRovioConnected(true);
  form_->showDrivingTabs();
  hubtest::pumpUntilIdle();
  form_->pagMain->SetActivePage(form_->tabNavigate);
}

// Fails with the control's name when mouseDown returns false. The button stays down until release
// is called, so a test can advance the clock in between.
void MiniNavTest::press(TControl* control) {
  ASSERT_TRUE(control->mouseDown(mbLeft, 0, 1, 1)) << control->Name();
  hubtest::pumpUntilIdle();
}

void MiniNavTest::release(TControl* control) {
  ASSERT_TRUE(control->mouseUp(mbLeft, 0, 1, 1)) << control->Name();
  hubtest::pumpUntilIdle();
}

std::vector<std::string> MiniNavTest::lines(TMemo* memo) {
  std::vector<std::string> out;
  for (int i = 0; i < memo->Lines()->Count(); ++i) out.push_back(memo->Lines()->Strings(i));
  return out;
}

bool MiniNavTest::hasLine(TMemo* memo, const std::string& line) {
  for (const std::string& l : lines(memo))
    if (l == line) return true;
  return false;
}

// Looking backwards from position 0 can match only at the start of the line. An empty start
// matches any line, but an empty memo still gives false.
bool MiniNavTest::hasLineStarting(TMemo* memo, const std::string& start) {
  for (const std::string& l : lines(memo))
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// Moves the clock in steps of one second: 3 gives three advances of 1000 ms, not one of 3000. The
// loop is pumped once, after the last step.
void MiniNavTest::advanceSeconds(int seconds) {
  for (int i = 0; i < seconds; ++i) clock_->advance(1000);
  hubtest::pumpUntilIdle();
}

}  // namespace mininavtest
