// The record editor's button bar: the messages each button posts to the owner form, and the
// bar closing up at start-up when Delete is hidden.
#include "shellkit/edit_record_buttons_frame.h"

#include <gtest/gtest.h>

#include "foundation/messaging/window_messages.h"
#include "plat/messages.h"
#include "vcl/application.h"
#include "vcl/support/form_fixture.h"

namespace {

// The bar is created with the form as its owner and then also gets it as its parent. The two roles
// differ: the owner receives the button messages, the parent only shows the bar.
class EditRecordButtons : public vcltest::FormTest {
 protected:
  void SetUp() override {
    // Must run first, since the form that the next lines use comes from the base fixture.
    FormTest::SetUp();
    bar = new TframeEditRecordButtons(form);
    bar->SetParent(form);
  }
  TframeEditRecordButtons* bar = nullptr;
};

TEST_F(EditRecordButtons, EachButtonPostsItsMessageToTheOwnerForm) {
  struct Case {
    // A pointer to member, so the table can name a button without a bar object; bar->* picks the
    // real one in the loop.
    TButton* TframeEditRecordButtons::*button;
    UINT message;
  };
  const Case cases[] = {{&TframeEditRecordButtons::btnDelete, 1217},
                        {&TframeEditRecordButtons::btnSave, 1218},
                        {&TframeEditRecordButtons::btnCancel, 1219}};
  std::vector<TMessage> got;
  // One list collects all three messages, so a size of 1 also proves that no other button's
  // message came along.
  for (UINT m : {1217u, 1218u, 1219u})
    form->SetMessageHandler(m, TWndMethod([&](TMessage& msg) { got.push_back(msg); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    got.clear();
    ASSERT_TRUE((bar->*c.button)->click());
    EXPECT_TRUE(got.empty());  // posted, not sent
    Application->ProcessMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Msg, c.message);
    EXPECT_EQ(got[0].WParam, WPARAM(6));
    // The handle of the bar goes with the message, so a form can tell which bar was used.
    EXPECT_EQ(got[0].LParam, LPARAM(bar->Handle()));
  }
}

TEST_F(EditRecordButtons, AnOwnerThatIsNoWindowIsNotTold) {
  // A data module is a component without a window. The bar still has the form as its parent, so
  // this shows that the parent is not used as a substitute receiver.
  TDataModule module(nullptr);
  auto* loose = new TframeEditRecordButtons(&module);
  loose->SetParent(form);
  ASSERT_TRUE(loose->btnSave->click());
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, 1217, 1219, PM_REMOVE));
}

TEST_F(EditRecordButtons, WithoutDeleteTheBarClosesUpOnceAtStartUp) {
  const int deleteLeft = bar->btnDelete->Left();
  const int cancelLeft = bar->btnCancel->Left();
  const int saveLeft = bar->btnSave->Left();
  bar->Perform(WM_FRAMESTARTUP);  // Delete shown: nothing moves
  EXPECT_EQ(bar->btnCancel->Left(), cancelLeft);
  EXPECT_EQ(bar->btnSave->Left(), saveLeft);

  TframeEditRecordButtons* other = new TframeEditRecordButtons(form);
  other->SetName("frameOther");
  other->SetParent(form);
  other->btnDelete->Hide();
  // Posted only, so the bars move no earlier than ProcessMessages. Cancel then takes Delete's
  // place and Save takes Cancel's; the places read from the first bar serve because both have the
  // same layout.
  postFrameStartUpMessage(form);
  Application->ProcessMessages();
  EXPECT_EQ(other->btnCancel->Left(), deleteLeft);
  EXPECT_EQ(other->btnSave->Left(), cancelLeft);
  other->Perform(WM_FRAMESTARTUP);  // once only
  EXPECT_EQ(other->btnCancel->Left(), deleteLeft);
  EXPECT_EQ(other->btnSave->Left(), cancelLeft);
}

}  // namespace
