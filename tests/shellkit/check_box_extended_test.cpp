// The persistent check box: the ticked state read at loading and stored on every change.
#include "shellkit/check_box_extended.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "vcl/extctrls.h"
#include "vcl/support/form_fixture.h"

namespace {

// The names SetUp gives the form, the panel and the box, joined by dots; renaming one there means
// changing this key too.
constexpr const char* kKey = "frmMain.Panel1.chkAutoStart";

class CheckBoxExtended : public vcltest::FormTest {
 protected:
  // The base set-up comes first because it provides the form that is named below.
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    form->SetName("frmMain");
    auto* panel = make<TPanel>();
    panel->SetName("Panel1");
    box = make<TCheckBoxExtended>(panel);
    box->SetName("chkAutoStart");
  }
  // Ending the load is what makes the box take its stored or default state.
  void load() {
    form->BeginLoading();
    form->EndLoading();
  }
  // The fallback "-" tells a key that was never written from a stored false.
  static std::string stored() { return quickLoadIniVar(TCheckBoxExtended::kIniSection, kKey, "-"); }
  TCheckBoxExtended* box = nullptr;
};

TEST_F(CheckBoxExtended, LoadingTakesTheStoredStateOverTheDesignedOne) {
  // Stored true stands against a designed and a default false, so only the stored value can tick
  // the box.
  quickSaveIniVar_boolean(TCheckBoxExtended::kIniSection, kKey, true);
  box->SetChecked(false);  // as designed
  box->vsi_DefaultValue = false;
  load();
  EXPECT_TRUE(box->Checked());
  box->setChecked(true);
  // Each fallback is the opposite of the expected value, so a missing key fails the check.
  EXPECT_TRUE(quickLoadIniVar_boolean(TCheckBoxExtended::kIniSection, kKey, false));
  box->setChecked(false);
  EXPECT_FALSE(quickLoadIniVar_boolean(TCheckBoxExtended::kIniSection, kKey, true));
}

TEST_F(CheckBoxExtended, DefaultWhenNothingIsStoredAndNothingStoredBeforeLoading) {
  // Before loading, the box goes by its bare name and a change writes nothing under the full key.
  box->setChecked(true);
  EXPECT_EQ(stored(), "-");
  EXPECT_EQ(box->iniName(), "chkAutoStart");
  box->vsi_DefaultValue = true;
  box->SetChecked(false);
  load();
  EXPECT_EQ(box->iniName(), kKey);
  EXPECT_TRUE(box->Checked());
  // Loading also stores the default it applied.
  EXPECT_TRUE(quickLoadIniVar_boolean(TCheckBoxExtended::kIniSection, kKey, false));
}

TEST_F(CheckBoxExtended, TheUsersClickAndSpaceAreStored) {
  load();
  ASSERT_FALSE(box->Checked());
  ASSERT_TRUE(box->click());
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(quickLoadIniVar_boolean(TCheckBoxExtended::kIniSection, kKey, false));
  // Releasing the space bar toggles like a click, here from ticked back to unticked.
  ASSERT_TRUE(box->keyUp(VK_SPACE));
  EXPECT_FALSE(box->Checked());
  EXPECT_FALSE(quickLoadIniVar_boolean(TCheckBoxExtended::kIniSection, kKey, true));
}

// The exception comes from EndLoading, not from construction or BeginLoading.
TEST(CheckBoxExtendedAlone, LoadingWithoutOwnerRaises) {
  TCheckBoxExtended box(nullptr);
  box.BeginLoading();
  EXPECT_EQ(raisedMessage([&] { box.EndLoading(); }),
            "(TCheckBoxExtended.Loaded) Our owner is not assigned.");
}

}  // namespace
