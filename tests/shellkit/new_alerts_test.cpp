// Alert texts posted to an alerts window as named objects.
#include "shellkit/new_alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/messages.h"
#include "vcl/support/form_fixture.h"

namespace {

class NewAlerts : public vcltest::FormTest {
 protected:
  // The next alert posted to the form, as its text.
  std::string nextAlert() {
    MSG m;
    if (!PeekMessage(&m, form->Handle(), WM_NEW_ALERTS, WM_NEW_ALERTS, PM_REMOVE)) return "<none>";
    EXPECT_EQ(m.wParam, WPARAM(3));
    TMessage tm{m.message, m.wParam, m.lParam, 0};
    return takePostedObject(tm, WM_NEW_ALERTS, "no object")->getName();
  }
};

TEST_F(NewAlerts, TextIsPostedTrimmedAsOneNamedObject) {
  // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
  // and C is one.
  showNewAlerts(form,
                "  Battery low \x96 82\xB0"
                "C \r\n");
  EXPECT_EQ(nextAlert(),
            "Battery low \x96 82\xB0"
            "C");
  // The joined text is trimmed, not each alert: " third " loses its last blank but keeps the one
  // after the line break.
  showNewAlerts(form, std::vector<std::string>{"first", "second", " third "});
  EXPECT_EQ(nextAlert(), "first\r\nsecond\r\n third");
  EXPECT_EQ(nextAlert(), "<none>");
}

TEST_F(NewAlerts, EmptyAlertsRaise) {
  EXPECT_EQ(raisedMessage([&] { showNewAlerts(form, " \t "); }),
            "(TfrmAlerts.showNewAlerts) The alerts parameter is empty.");
  EXPECT_EQ(raisedMessage([&] { showNewAlerts(form, std::vector<std::string>{}); }),
            "(TfrmAlerts.showNewAlerts) The alerts array parameter is empty.");
  // Neither refused call may leave a message behind.
  EXPECT_EQ(nextAlert(), "<none>");
}

}  // namespace
