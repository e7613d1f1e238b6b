#pragma once
// The job-server stand-in against the job-server port of a request result manager: the manager
// on the test thread and the virtual clock, its socket server listening on 127.0.0.1, the
// stand-in in its own process. Waits are real time and pump the test thread between looks, so
// the manager answers the stand-in meanwhile; the manager's own countdowns move only when the
// test advances the clock.
//
// Jobs go to the stand-in as the program sends them (a DATA_LINK_REQUEST of type
// CUSTOM_COMMAND_JOB_REQUEST on the stand-in's connection) and come back to a request step
// waiting under the job's request ID, which records every result it gets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/jobserver_standin_process.h"
#include "common/real_time.h"
#include "requests/support/rrm_manager_fixture.h"
#include "robot/ccj_pyscript.h"
#include "robot/ccj_runpgm.h"
#include "robot/custom_command_job_kinds.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_vocabulary.h"
#include "transport/socket_client_extended.h"
#include "transport/socket_server_extended.h"

namespace jstest {

inline void pump() { hubtest::pumpUntilIdle(); }

// One answer a waiting step got: the frame's header and the job it carried.
struct Answer {
  IPtr<IPipeMessageHeaderHelper> header;
  IPtr<ICustomCommandJob> job;
};

class JobserverStandinTest : public rrmtest::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    registerCustomCommandJobKinds(customCommandJobKinds());
    manager->setRRMEvents(&events);
    events.OnRequestReceived = [this](const IPtr<INewPipeMessageFromDataLink>& m) {
      requests.push_back(m->getHeaderFields()->getPipeRequestType());
      return true;
    };
    port = manager->startSocketServer(0);
    standIn.setPort(port);
  }
  void TearDown() override {
    standIn.kill();
    pump();
    manager->setRRMEvents(nullptr);
    // The steps hold the manager: they go first.
    steps.clear();
    ManagerTest::TearDown();
  }

  // The stand-in started and identified: the manager said it is ready.
  void startIdentified() {
    ASSERT_TRUE(standIn.start()) << output();
    ASSERT_TRUE(standIn.waitReady(20000, pump)) << output();
    ASSERT_TRUE(hubtest::eventually(
        [&] {
          pump();
          return client() && client()->isIdentified();
        },
        10000));
  }
  std::string output() {
    std::string text;
    for (const auto& l : standIn.output()) text += l + "\n";
    return text;
  }
  // The stand-in's connection on the manager's socket server.
  TSocketClientExtended* client() {
    TSocketServerExtended* server = manager->getSocketServer();
    return server->ClientCount() == 1 ? static_cast<TSocketClientExtended*>(server->Client(0))
                                      : nullptr;
  }
  TExtendedResourceID standInResource() {
    TExtendedResourceID id;
    if (auto* c = client()) c->getExtendedResourceID(id);
    return id;
  }
  void sendToStandIn(const std::string& frame) {
    ASSERT_TRUE(
        manager->getSocketServer()->sendPipeMessageToRemoteClient(standInResource(), frame));
  }

  // --- jobs ---
  IPtr<ICustomCommandJob_runpgm> programJob(
      const std::string& path, std::vector<std::pair<std::string, std::string>> inputs = {}) {
    IPtr<ICustomCommandJob_runpgm> job;
    Supports(createCustomCommandJobByType("test", "RUN_PROGRAM"), job);
    job->setApplicationFileName(path);
    job->setJobID(createGUID());
    auto pairs = std::make_shared<TDynamicNameVariantPairArray>();
    for (auto& [n, v] : inputs) pairs->push_back({n, Variant(v), ""});
    job->setInputParameters(pairs);
    return job;
  }
  IPtr<ICustomCommandJob_pyscript> pythonJob(const std::string& script,
                                             std::vector<std::string> outputs = {}) {
    IPtr<ICustomCommandJob_pyscript> job;
    Supports(createCustomCommandJobByType("test", "PYTHON_SCRIPT"), job);
    job->setModuleName("testModule");
    job->setPythonScript(script);
    job->setJobID(createGUID());
    auto pairs = std::make_shared<TDynamicNameVariantPairArray>();
    for (auto& n : outputs) pairs->push_back({n, Variant(std::string()), ""});
    job->setOutputVariables(pairs);
    return job;
  }
  // Sends the job under a new request ID, with a step waiting for its answers; the request ID.
  std::string submit(const IPtr<ICustomCommandJob>& job,
                     IPtr<IPipeMessageHeaderHelper> header = nullptr) {
    const std::string requestID = createGUID();
    auto step = newStep(requestID, /*keepAlive=*/true);
    step->onProcessResults = [this, requestID](rqstest::TTestRequestStep&,
                                               const IPtr<IPostMessageUserData>& result) {
      IPtr<INewPipeMessageFromDataLink> frame;
      Answer a;
      if (Supports(result, frame)) {
        a.header = frame->getHeaderFields();
        a.job = decodeCCJ(cipher.get(), frame);
      }
      answers[requestID].push_back(a);
    };
    steps.push_back(step);
    sendToStandIn(doEncodePipeMessage_ccj(requestID, PIPE_MESSAGE_ID_DATA_LINK_REQUEST,
                                          PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB, header, job,
                                          cipher.get()));
    return requestID;
  }
  // Waits for the first answer to the request; none when it did not come within ms.
  Answer waitAnswer(const std::string& requestID, int ms = 20000) {
    hubtest::eventually(
        [&] {
          pump();
          return !answers[requestID].empty();
        },
        ms);
    return answers[requestID].empty() ? Answer{} : answers[requestID][0];
  }
  // The stand-in's journal lines of frames it sent with the request ID.
  std::vector<std::string> sentWithID(const std::string& requestID) {
    std::vector<std::string> out;
    for (const auto& l : standIn.journal())
      if (l.find(" out ") != std::string::npos &&
          l.find(" id=" + requestID + " ") != std::string::npos)
        out.push_back(l);
    return out;
  }
  TRRMEvents events{nullptr};
  std::vector<std::string> requests;
  int port = 0;
  hubtest::JobserverStandinProcess standIn{0};
  std::vector<IPtr<rqstest::TTestRequestStep>> steps;
  std::map<std::string, std::vector<Answer>> answers;
};

}  // namespace jstest
