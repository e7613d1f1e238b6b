// The substitution-variable picker: what it shows, what a choice hands its owner, its place in
// the frame registry, and its filling by the data store when the robot parameters change.
#include "robot/substitution_variables_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/messaging/object_registry.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_list.h"
#include "robot/shipped_robot_data.h"
#include "vcl/application.h"

namespace {

// Whether the frame has an entry in the frame registry that is not flagged.
bool isRegistered(const TCustomFrame* frame) {
  for (const TRegFrameHolder& holder : globalRegisteredFrames())
    if (holder.frame == frame && !holder.unregistered) return true;
  return false;
}

std::vector<std::string> itemsOf(const TComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->Items()->Count(); ++i) items.push_back(combo->Items()->Get(i));
  return items;
}

class SubstitutionVariablesFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::resetApplication();
    form = Construct<TForm>(nullptr);
    frame = new TframeSubstitutionVariables(form);
    frame->SetParent(form);
  }
  void TearDown() override {
    if (form) form->Free();
    vcl::resetApplication();
  }
  // Records what the frame hands its owner from now on.
  void listen() {
    frame->OnSubstitutionVariableChosen = [this](const std::string& ref) { chosen.push_back(ref); };
  }
  // A click on the list and one on the button beside it.
  void clickBoth() {
    frame->cmbSubstitutionVariablesClick(frame->cmbSubstitutionVariables);
    EXPECT_TRUE(frame->cmdUseCurrentSelection_substvar->click());
  }

  TForm* form = nullptr;
  TframeSubstitutionVariables* frame = nullptr;
  std::vector<std::string> chosen;
};

}  // namespace

TEST_F(SubstitutionVariablesFrame, IsInTheFrameRegistryForItsWholeLife) {
  EXPECT_TRUE(isRegistered(frame));
  EXPECT_EQ(frame->Width(), 458);
  EXPECT_EQ(frame->Height(), 35);
  EXPECT_EQ(frame->pnlSubstitutionVariables->Align(), alClient);
  EXPECT_TRUE(frame->pnlSubstitutionVariables->ShowHint());
  EXPECT_EQ(frame->lblVariables->Caption(), "Variables");
  EXPECT_EQ(frame->cmbSubstitutionVariables->Style(), csDropDownList);
  EXPECT_EQ(frame->cmdUseCurrentSelection_substvar->Hint(),
            "Click this button to use the currently displayed substitution variable");
  const TCustomFrame* gone = frame;
  form->Free();  // frees the frame with it
  form = nullptr;
  EXPECT_FALSE(isRegistered(gone));
}

TEST_F(SubstitutionVariablesFrame, FillingListsTheNamesInOrderAndSelectsTheFirst) {
  frame->setSubstitutionVariables({"SPEED", "IP_ADDRESS", "caf\xE9_\x80"});
  EXPECT_EQ(itemsOf(frame->cmbSubstitutionVariables),
            (std::vector<std::string>{"SPEED", "IP_ADDRESS", "caf\xE9_\x80"}));
  EXPECT_EQ(frame->cmbSubstitutionVariables->ItemIndex(), 0);
  EXPECT_EQ(frame->cmbSubstitutionVariables->Text(), "SPEED");
  // A second fill replaces the first.
  frame->cmbSubstitutionVariables->SetItemIndex(2);
  frame->setSubstitutionVariables({"PORT_NUMBER"});
  EXPECT_EQ(itemsOf(frame->cmbSubstitutionVariables), (std::vector<std::string>{"PORT_NUMBER"}));
  EXPECT_EQ(frame->cmbSubstitutionVariables->ItemIndex(), 0);
}

TEST_F(SubstitutionVariablesFrame, AnEmptyFillLeavesNothingSelectedAndClicksDoNothing) {
  listen();
  frame->setSubstitutionVariables({"SPEED"});
  frame->setSubstitutionVariables({});
  EXPECT_EQ(frame->cmbSubstitutionVariables->Items()->Count(), 0);
  EXPECT_EQ(frame->cmbSubstitutionVariables->ItemIndex(), -1);
  EXPECT_EQ(frame->cmbSubstitutionVariables->Text(), "");
  clickBoth();
  EXPECT_FALSE(frame->cmbSubstitutionVariables->selectItem(0));
  EXPECT_TRUE(chosen.empty());
}

TEST_F(SubstitutionVariablesFrame, WithoutAListenerClicksGoNowhere) {
  frame->setSubstitutionVariables({"SPEED", "IP_ADDRESS"});
  clickBoth();
  EXPECT_TRUE(frame->cmbSubstitutionVariables->selectItem(1));
  // Nothing was kept back for a listener that comes later: it hears only its own clicks.
  listen();
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(frame->cmdUseCurrentSelection_substvar->click());
  EXPECT_EQ(chosen, (std::vector<std::string>{"[$IP_ADDRESS$]"}));
}

TEST_F(SubstitutionVariablesFrame, AChoiceHandsTheTrimmedNameAsATemplateReference) {
  struct Case {
    const char* entry;
    const char* reference;
  } cases[] = {
      {"SPEED", "[$SPEED$]"},
      {"  IP_ADDRESS\t", "[$IP_ADDRESS$]"},
      {" two words ", "[$two words$]"},
      {"caf\xE9_\x80\xFF", "[$caf\xE9_\x80\xFF$]"},  // bytes above 0x7F are kept, not trimmed
  };
  listen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    chosen.clear();
    frame->setSubstitutionVariables({"FIRST", c.entry});
    // The user picks the entry in the list (its click), then uses the button.
    ASSERT_TRUE(frame->cmbSubstitutionVariables->selectItem(1));
    EXPECT_TRUE(frame->cmdUseCurrentSelection_substvar->click());
    EXPECT_EQ(chosen, (std::vector<std::string>{c.reference, c.reference}));
  }
}

TEST(SubstitutionVariablesFromTheDataStore, RobotParameterChangesRefillEveryLivePicker) {
  vcl::resetApplication();
  installShippedRobotList();
  loadGlobalRobotList();
  installShippedRobotTables();
  auto manager = std::make_unique<TfrmD>(nullptr);
  manager->initializeDatasets();
  TframeSubstitutionVariables first(nullptr), second(nullptr);
  auto gone = std::make_unique<TframeSubstitutionVariables>(nullptr);
  TframeSubstitutionVariables* goneFrame = gone.get();
  gone.reset();
  EXPECT_FALSE(isRegistered(goneFrame));

  TJvCsvDataSetExtended* parameters = manager->jvdsetRobotParameters;
  for (const char* name : {"SPEED", "caf\xE9"}) {
    parameters->Append();
    parameters->SetFieldValue("NAME", name);
    parameters->SetFieldValue("VALUE", "5");
    parameters->Post();
  }
  // Posting is a data change of the table's source: both pickers hold the names now.
  for (TframeSubstitutionVariables* frame : {&first, &second}) {
    EXPECT_EQ(itemsOf(frame->cmbSubstitutionVariables),
              (std::vector<std::string>{"SPEED", "caf\xE9"}));
    EXPECT_EQ(frame->cmbSubstitutionVariables->ItemIndex(), 0);
  }
  vcl::resetApplication();
}
