// The two-accounts notice: its tabs and buttons, the Remlink tab at start-up, the choice kept in
// DSA_FORM_VARIABLES (negated) only once the notice had started, and its hidden window.
#include "client/need_two_skype_accounts_form.h"

#include <gtest/gtest.h>

#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "vcl/application.h"

namespace {

class NeedTwoSkypeAccountsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ForceDirectories(getSettingsFolder())); }
  void TearDown() override { vcl::resetApplication(); }
  hubtest::VirtualTime clock_;
};

TEST_F(NeedTwoSkypeAccountsTest, StartsOnTheRemlinkTabAndKeepsTheChoiceNegated) {
  auto* form = new TfrmDSANeedTwoSkypeAccounts(Application);
  EXPECT_EQ(form->Caption(), "Skype Account Usage");
  EXPECT_EQ(form->btnCancel->ModalResult(), mrCancel);
  EXPECT_TRUE(form->btnCancel->Default());
  EXPECT_EQ(form->btnOK->ModalResult(), mrOk);
  EXPECT_NE(form->hiddenWindow(), HWND(0));
  EXPECT_TRUE(isDSAFormEnabled(form));
  form->Show();
  hubtest::pumpUntilIdle();
  ASSERT_TRUE(form->started());
  EXPECT_EQ(form->pagMain->ActivePage(), form->tabRemlink);
  form->chkDSA->SetChecked(true);
  form->Close();
  EXPECT_FALSE(isDSAFormEnabled(form));
  EXPECT_EQ(form->hiddenWindow(), HWND(0));
  EXPECT_EQ(showDSAFormIfEnabled(form, false), mrOk);  // not shown again: OK at once
}

TEST_F(NeedTwoSkypeAccountsTest, ANoticeNeverShownKeepsTheFlag) {
  setDSAFormFlag(new TfrmDSANeedTwoSkypeAccounts(Application), false);
  vcl::resetApplication();
  auto* form = new TfrmDSANeedTwoSkypeAccounts(Application);
  form->chkDSA->SetChecked(false);
  form->Close();  // never started
  EXPECT_FALSE(isDSAFormEnabled(form));
}

}  // namespace
