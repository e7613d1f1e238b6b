#pragma once
// The fixture of the Skype link's checks against the client stand-in in its own process: a
// desktop of the test's own, joined by the test process, stand-ins started on it, and the
// global comm manager of the test process (on the virtual clock) with a subscriber recorder and
// a recording request step manager. The stand-ins run on the real clock, so the waits for what
// they send are real-time waits that keep the test thread's queue and the virtual clock's
// threads going meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/joined_desktop.h"
#include "common/skype_standin_process.h"
#include "common/virtual_time.h"
#include "skype/skype_comm_manager.h"
#include "skype/support/comm_manager_fixture.h"

namespace skypetest {

class StandinLinkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a stand-in for the account (asserting it got ready).
  hubtest::SkypeStandinProcess& startStandin(const std::string& account,
                                             std::vector<std::string> options = {});
  // The comm manager, with these command-line arguments (e.g. "skypeInstance=bob").
  void makeManager(std::vector<std::string> arguments = {});
  // Real-time wait (at most ms) until the condition holds, running the process meanwhile
  // without moving virtual time.
  bool waitFor(const std::function<bool()>& condition, int ms = 10000);
  // initiateSkype, and waits until the stand-in attached and its greeting texts were handled.
  bool attachTo(hubtest::SkypeStandinProcess& standin);
  // Waits (real time, at most ms) until a virtual partner heard at least `bytes` non-zero bytes
  // of its call (heardByPartner); what it heard by then.
  std::string waitForPartnerToHear(const std::string& pcmFile, size_t bytes, int ms = 15000);
  // The number of the recorder's events so far whose data has that source text.
  size_t eventsWithSource(const std::string& source) const;

  std::optional<hubtest::JoinedDesktop> joinedDesktop_;
  std::string desktop_;
  std::optional<hubtest::VirtualTime> time_;
  IPtr<TRecordingStepManager> steps_;
  std::unique_ptr<TSubscriberRecorder> recorder_;
  std::vector<std::unique_ptr<hubtest::SkypeStandinProcess>> standins_;
  TSkypeCommManager* manager_ = nullptr;
};

}  // namespace skypetest
