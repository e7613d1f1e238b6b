#pragma once
// The server's main form started as the program starts it (on a desktop of the test's own, on
// the virtual clock), its device row pointing at the Rovio stand-in in its own process, and
// the robot's streams a fake that answers its requester as the stream clients do (FakeStreams).
// Remote requesters are PipeRequesters, so every answer is read back from the pipe message that
// would travel. Test thread only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/rovio_standin_process.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/vigenere_cipher.h"
#include "rtl/variant.h"
#include "server/main_hubrion_form.h"
#include "server/rovio_stream_operations.h"
#include "server/support/requester_and_streams.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/support/standin_link_fixture.h"
#include "transport/ccj_records.h"
#include "transport/support/recording_carrier.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/dialog_script.h"

namespace servertest {

// processCCJPackage as the call manager calls it for a remote user's package.
void sendAsRemoteUser(TfrmMainHubrion& main, PipeRequester& requester,
                      const IPtr<ICustomCommandPackage>& p);
// No connection machine runs and the command frame is idle.
bool connectionMachinesIdle(TfrmMainHubrion& main);
// The device table of the Rovio: one row pointing at the stand-in (its HTTP and RTSP ports).
void saveRovioDeviceRow(const hubtest::RovioStandinProcess& rovio);

class DispatchTest : public skypetest::StandinLinkTest {
 protected:
  // rovioOptions: the stand-in's further arguments ("--jpeg-dir=...").
  explicit DispatchTest(std::vector<std::string> rovioOptions = {})
      : rovio(std::move(rovioOptions)) {}
  void SetUp() override;
  void TearDown() override;

  // The package of a command with its parameters.
  static IPtr<ICustomCommandPackage> package(
      const std::string& command, const std::vector<std::pair<std::string, Variant>>& params = {});
  // processCCJPackage as the call manager calls it for a remote user's package.
  void send(PipeRequester& requester, const IPtr<ICustomCommandPackage>& p);
  void send(PipeRequester& requester, const std::string& command,
            const std::vector<std::pair<std::string, Variant>>& params = {}) {
    send(requester, package(command, params));
  }
  // Waits (real time, the virtual clock standing) until no connection machine runs, the
  // command frame is idle and the requester holds at least n answers.
  bool settled(PipeRequester& requester, size_t n);
  bool machinesIdle();
  // Runs CONNECT_ROVIO for the requester and waits for its answer.
  bool connect(PipeRequester& requester);

  // The command requests the stand-in received from journal line `since` on, as
  // "request line | body".
  std::vector<std::string> commands(uint64_t since = 1);
  // The stand-in's HTTP connections still open.
  int openHttpConnections();
  // The stand-in's connections of that kind ("http:", "rtsp:") still open.
  int openConnections(const std::string& kind);
  uint64_t journalEnd();

  hubtest::RovioStandinProcess rovio;
  std::shared_ptr<vcl::DialogScript> dialogs_;
  std::shared_ptr<vcl::DialogService> previousDialogs_;
  TfrmMainHubrion* main_ = nullptr;
  TdatamGlobal* datam_ = nullptr;
  TfrmRequestResultManagerForSkype* rrm_ = nullptr;
  FakeStreams streams;
  // False: the main form keeps the real streams it made (set before SetUp).
  bool useFakeStreams_ = true;
};

}  // namespace servertest
