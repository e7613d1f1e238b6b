// The command picker's script list: its fills, and the objects its list box owns.
#include "robot/command_picker_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"

namespace {

// An object that counts its own destruction.
class TCountedObject : public TObject {
 public:
  // Keeps a reference to the test's counter, so the counter must outlive the object.
  explicit TCountedObject(int& freed) : freed_(freed) {}
  ~TCountedObject() override { ++freed_; }

 private:
  int& freed_;
};

class CommandPickerFrame : public ::testing::Test {
 protected:
  // Makes n objects that share the fixture's counter; freed then tells how many of them are gone.
  TOwnedObjectArray counted(int n) {
    TOwnedObjectArray objects;
    for (int i = 0; i < n; ++i) objects.push_back(std::make_unique<TCountedObject>(freed));
    return objects;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> texts;
    for (int i = 0; i < list()->Count(); ++i) texts.push_back(list()->Get(i));
    return texts;
  }
  const TStrings* list() const { return picker->lbxScriptFiles->Items(); }

  // Declared before picker on purpose: members are destroyed in reverse order, so the objects the
  // list still owns can count themselves while freed exists.
  int freed = 0;
  std::unique_ptr<TFrameCommandPicker> picker = std::make_unique<TFrameCommandPicker>(nullptr);
};

const char* const kMismatch =
    "(TFrameCommandPicker.setScriptFileListBox) Non-nil array of objects passed but the number "
    "of objects does not match the number of strings.";

}  // namespace

TEST_F(CommandPickerFrame, FillsTheNamesInOrderEachWithItsObject) {
  TOwnedObjectArray objects = counted(3);
  // The raw pointer is taken before the move, since afterwards the array no longer holds the
  // object.
  const TObject* second = objects[1].get();
  picker->setScriptFileListBox({"walk.py", "caf\xE9\x80.py", "dock.py"}, std::move(objects));
  EXPECT_EQ(names(), (std::vector<std::string>{"walk.py", "caf\xE9\x80.py", "dock.py"}));
  EXPECT_EQ(list()->GetObject(1), second);
  EXPECT_EQ(freed, 0);
  // Without objects the entries carry none.
  picker->setScriptFileListBox({"a.py", "b.py"});
  EXPECT_EQ(names(), (std::vector<std::string>{"a.py", "b.py"}));
  EXPECT_EQ(list()->GetObject(0), nullptr);
  EXPECT_EQ(list()->GetObject(1), nullptr);
}

TEST_F(CommandPickerFrame, ARefillFreesThePreviousFillsObjects) {
  picker->setScriptFileListBox({"a.py", "b.py"}, counted(2));
  picker->setScriptFileListBox({"c.py"}, counted(1));
  // The two objects of the first fill are gone, while the one just handed over is still alive.
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"c.py"}));
  picker->setScriptFileListBox({});
  // An empty fill also clears: 2 freed before plus the one listed for c.py makes 3.
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(list()->Count(), 0);
  EXPECT_EQ(picker->lbxScriptFiles->ItemIndex(), -1);
}

TEST_F(CommandPickerFrame, TheFrameFreesTheObjectsStillListed) {
  picker->setScriptFileListBox({"a.py", "b.py"}, counted(2));
  picker.reset();
  EXPECT_EQ(freed, 2);
}

TEST_F(CommandPickerFrame, AMismatchedObjectCountRaisesAndChangesNothing) {
  picker->setScriptFileListBox({"a.py", "b.py"}, counted(2));
  // Selecting the second entry makes a list that was cleared and refilled show up, because the
  // selection would be lost.
  picker->lbxScriptFiles->SetItemIndex(1);
  const TObject* kept = list()->GetObject(0);
  // One object too few and one too many for two names.
  for (int given : {1, 3}) {
    SCOPED_TRACE(given);
    // Counting restarts in each round, so freed must end equal to the number of refused objects, 1
    // or 3.
    freed = 0;
    EXPECT_EQ(raisedMessage([&] {
                picker->setScriptFileListBox({"x.py", "y.py"}, counted(given));
              }),
              kMismatch);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.py", "b.py"}));
    EXPECT_EQ(list()->GetObject(0), kept);
    EXPECT_EQ(picker->lbxScriptFiles->ItemIndex(), 1);
    // Only the refused objects are gone: the listed ones are still owned by the list.
    EXPECT_EQ(freed, given);
  }
  // An empty name list is no exception: 0 names and 1 object is still a mismatch.
  EXPECT_EQ(raisedMessage([&] { picker->setScriptFileListBox({}, counted(1)); }), kMismatch);
}
