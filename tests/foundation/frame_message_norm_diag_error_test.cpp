// The log frame: its three tabs, the shared attribute table and the clearing of its logs.
#include "foundation/logs/frame_message_norm_diag_error.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "vcl/application.h"

namespace {

class NDEFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::resetApplication();
    form = Construct<TForm>(nullptr);
    frame = new TframeMessageNormDiagError(form);
    frame->SetParent(form);
  }
  void TearDown() override {
    form->Free();
    vcl::resetApplication();
  }
  TForm* form = nullptr;
  TframeMessageNormDiagError* frame = nullptr;
};

TEST_F(NDEFrameTest, ThreeTabsInOrderWithMessagesInFront) {
  ASSERT_EQ(frame->pagMain->PageCount(), 3);
  EXPECT_EQ(frame->pagMain->Pages(0)->Caption(), "Messages");
  EXPECT_EQ(frame->pagMain->Pages(1)->Caption(), "Diagnostic");
  EXPECT_EQ(frame->pagMain->Pages(2)->Caption(), "Errors");
  EXPECT_EQ(frame->memoMessages->Parent(), frame->tabMessages);
  EXPECT_EQ(frame->memoDiagnosticMessages->Parent(), frame->tabDiagnostic);
  EXPECT_EQ(frame->memoErrorMessages->Parent(), frame->tabErrors);
  frame->pagMain->SetActivePage(frame->tabErrors);
  frame->showMessagesTab();
  EXPECT_EQ(frame->pagMain->ActivePage(), frame->tabMessages);
}

TEST_F(NDEFrameTest, ClearingEmptiesOneOrAllLogs) {
  for (TMemo* memo : {frame->memoMessages, frame->memoDiagnosticMessages, frame->memoErrorMessages})
    memo->Lines()->Add("line \x80");
  frame->clearMessages();
  EXPECT_EQ(frame->memoMessages->Lines()->Count(), 0);
  EXPECT_EQ(frame->memoDiagnosticMessages->Lines()->Count(), 1);
  frame->clearAllLogs();
  EXPECT_EQ(frame->memoDiagnosticMessages->Lines()->Count(), 0);
  EXPECT_EQ(frame->memoErrorMessages->Lines()->Count(), 0);
}

TEST_F(NDEFrameTest, AttributeTableIsRequiredAndForgottenWhenFreed) {
  EXPECT_EQ(raisedMessage([&] { frame->setExtText_all(nullptr); }),
            "(TframeMessageNormDiagError.setExtText_all) The extended text attributes control is "
            "unassigned.");
  auto* elsewhere = Construct<TForm>(nullptr);
  auto* table = new TJvExtendedTextAttributes(elsewhere);
  EXPECT_EQ(table->font_backcolor[9], clWhite);
  frame->setExtText_all(table);
  EXPECT_EQ(frame->getExtText(), table);
  elsewhere->Free();
  EXPECT_EQ(frame->getExtText(), nullptr);
}

}  // namespace
