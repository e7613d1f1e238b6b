#include "skype/support/contacts_wizard_fixture.h"

#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "shellkit/wizard_button_icons.h"

namespace skypetest {

void ContactsWizardTest::SetUp() {
  CallFramesTest::SetUp();
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  ASSERT_TRUE(installWizardButtonIcons());
}

void ContactsWizardTest::startAliceWithContacts(const std::string& contactLines) {
  const std::string contacts = desktop_ + "/alice-contacts.txt";
  ASSERT_TRUE(plat::writeWholeFile(contacts, contactLines));
  startAlice({"--contacts=" + contacts});
}

size_t ContactsWizardTest::contactRequestsReceived() const {
  size_t n = 0;
  for (const std::string& line : alice_->journal())
    if (line.find(" in ") != std::string::npos &&
        line.find("GET AUTH_CONTACTS_PROFILES") != std::string::npos)
      ++n;
  return n;
}

// requests is the journal's total, not an increase: pass 2 to wait for a second request.
void ContactsWizardTest::tickOnceAnswered(TfrmWizardSkypeContactsList* wizard, size_t requests) {
  ASSERT_TRUE(waitFor([&] { return contactRequestsReceived() >= requests; }));
  ASSERT_TRUE(waitFor([&] { return bool(wizard->contactsList()); }));
  (*time_)->advance(1000);
}

}  // namespace skypetest
