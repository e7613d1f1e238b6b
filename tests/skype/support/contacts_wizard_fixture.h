#pragma once
// The fixture of the contacts wizard's checks: the call frames' fixture (alice's client
// stand-in in its own process, the comm manager attached to it as in a program) with alice's
// contacts written for her stand-in, the wizard button pictures installed, and the step of the
// contacts wizard ticked once alice's client answered it.
#include <cstddef>
#include <string>

#include "skype/skype_contacts_list_wizard.h"
#include "skype/support/call_frames_fixture.h"

namespace skypetest {

class ContactsWizardTest : public CallFramesTest {
 protected:
  void SetUp() override;

  // Starts alice's stand-in with these contacts (its contact lines).
  void startAliceWithContacts(const std::string& contactLines);
  // How many "GET AUTH_CONTACTS_PROFILES" alice's client has received.
  size_t contactRequestsReceived() const;
  // Once alice's client received the n-th request and the wizard holds its answer, one second
  // of the step's countdown.
  void tickOnceAnswered(TfrmWizardSkypeContactsList* wizard, size_t requests);
};

}  // namespace skypetest
