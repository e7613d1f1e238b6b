// Feeds arbitrary texts, in any order, to the comm manager's pass over the Skype client's texts,
// one line of the input at a time, so the state a text leaves (the current call, the main stream,
// the last RINGING, open transactions) meets the texts after it and the inputs after it. A line
// that starts with byte 0x01 opens a transaction instead, as a command would: its next byte
// chooses the reply parser and the rest is the step's filter, split at ",". A parser may refuse
// a text by raising Exception; a crash, a hang, a sanitizer finding or any other exception is a
// fault. The comm manager is not attached, so nothing it would write leaves the process. It runs on
// the tests' virtual clock, which stands still (below).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/virtual_clock.h"
#include "foundation/text/text_splitting.h"
#include "fuzz_support.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "requests/request_step_interfaces.h"
#include "requests/support/parms_fakes.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_transactions.h"
#include "skype/skype_user_parsers.h"

namespace {

class SilentDebugSink final : public plat::DebugSink {
 public:
  void write(const std::string&) override {}
};

// The same moment on every run: what the pass stamps or compares with the time (a RINGING
// repeated within its window, the texts it logs) takes the same course each time. And the clock
// knows when the manager's own threads (its sender) have fallen quiet: each input ends only then,
// so no thread's work spills into the next input. A replay's coverage, and the mutations chosen
// by it, depend on the inputs alone.
hubtest::VirtualClock& virtualClock() {
  static std::shared_ptr<hubtest::VirtualClock> instance = [] {
    auto made = std::make_shared<hubtest::VirtualClock>();
    plat::setClock(made);
    return made;
  }();
  return *instance;
}

TSkypeCommManager& manager() {
  static TSkypeCommManager* instance = [] {
    plat::setDebugSink(std::make_shared<SilentDebugSink>());
    virtualClock();
    // A desktop of its own that no broker serves: the process stays alone.
    setenv("PLAT_DESKTOP", fuzz::temporaryFolder("hub-fuzz-desktop").c_str(), 1);
    setenv("PLAT_DESKTOP_BROKER", "/nonexistent/hub-desktop-broker", 1);
    initializeGlobalSkypeCommManager(
        IPtr<IManageRequestSteps>(new parmstest::TNullRequestStepManager()));
    auto* made = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
    made->setRequestResultManager(
        IPtr<IManageRequestSteps>(new parmstest::TNullRequestStepManager()));
    made->setSkypeApplicationCreated(true);
    virtualClock().settle();  // its sender thread is up and waits for work
    return made;
  }();
  return *instance;
}

TSkypeData* newParser(uint8_t which) {
  switch (which % 7) {
    case 0: return new TSKD_NewStreamDataReceived();
    case 1: return new TSKD_SkypeVersion();
    case 2: return new TSKD_ChatData();
    case 3: return new TSKD_IsVideoCapable();
    case 4: return new TSKD_CallStatus();
    case 5: return new TSKD_StreamsListUpdate();
    default: return new TSKD_SimpleCommand("");
  }
}

int32_t nextTransactionID = 1000000;

void openTransaction(const std::string& line) {
  if (line.size() < 2) return;
  auto transaction = std::make_unique<TSkypeTransaction>(nextTransactionID++);
  TDynamicStringArray filter;
  if (line.size() > 2) filter = splitStringToArray(line.substr(2), ',', true);
  transaction->addStep("", 1, filter, IPtr<ISkypeData>(newParser(uint8_t(line[1]))));
  transaction->setRequester(std::to_string(nextTransactionID), "fuzz", line);
  manager().getTransactions().add(transaction.get());  // 200 open: refused, freed here
  transaction.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    fuzz::raises([&] {
      if (!line.empty() && line[0] == '\x01')
        openTransaction(line);
      else
        manager().processNewData(line);
    });
    start = end + 1;
  }
  // What the pass posted to its own window (queued texts, refused writes) is handled now, and
  // its sender has done what it was given.
  fuzz::raises([] { virtualClock().settle(); });
  return 0;
}
