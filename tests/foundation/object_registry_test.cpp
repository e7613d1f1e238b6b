// The global object and frame registries, TRegisteredObject and the shut-down notification.
#include "foundation/messaging/object_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "foundation/messaging/allocated_win_handle.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/component.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"

namespace {

// Names in the order in which the notifications arrive, shared by the test classes below. It
// outlives a single test, so SetUp has to empty it.
std::vector<std::string> notified;

// A registered object that takes part in the shut-down. The base constructor registers it, so
// creating one is enough to put it in the global registry.
class TShutdownObject : public TRegisteredObject, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TShutdownObject, TRegisteredObject)
  explicit TShutdownObject(std::string name, bool raises = false)
      : name_(std::move(name)), raises_(raises) {}
  void notifyShutdown() override {
    // Recorded before the raise, so a failing object still shows up in the expected order.
    notified.push_back(name_);
    if (raises_) throw Exception("shut-down failed in " + name_);
  }

 private:
  std::string name_;
  bool raises_;
};

// Registered but without the shut-down interface: the walk has to pass over it.
class TPlainRegisteredObject : public TRegisteredObject {
 public:
  RTL_CLASS_NAME(TPlainRegisteredObject, TRegisteredObject)
};

// Adds the shut-down interface to a component class, so that forms, frames, panels and plain
// components can log themselves. Base needs a constructor that takes the owner.
template <class Base>
class TNotified : public Base, public virtual IShutdownNotification {
 public:
  explicit TNotified(TComponent* owner, bool raises = false) : Base(owner), raises_(raises) {}
  std::string ClassName() const override { return "TNotified" + Base::ClassName(); }
  void notifyShutdown() override {
    // The name is read at notification time, because SetName is called after construction.
    notified.push_back(this->Name());
    if (raises_) throw Exception("shut-down failed in " + this->Name());
  }

 private:
  bool raises_;
};

class ObjectRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    notified.clear();
    sink_ = std::make_shared<plat::CapturingDebugSink>();
    // The sink in use before is kept so that TearDown can put it back for later tests.
    previousSink_ = plat::setDebugSink(sink_);
  }
  void TearDown() override {
    // The application is reset while the capturing sink is still installed, so debug output from
    // that step does not reach the previous sink.
    vcl::resetApplication();
    plat::setDebugSink(previousSink_);
  }
  template <class T>
  T* control(const std::string& name, TComponent* owner, TWinControl* parent, bool raises = false) {
    // The owner frees the control, so the tests do not. Owner and parent are set separately
    // because the clean-up can reach a component by either route.
    T* c = new T(owner, raises);
    c->SetName(name);
    c->SetParent(parent);
    return c;
  }
  // Counts entries that are not flagged as unregistered. The pointer is compared and not followed,
  // so a test may ask about an object that has already been freed.
  static size_t liveEntries(TObject* obj) {
    auto all = globalRegisteredObjects();
    return size_t(std::count_if(all.begin(), all.end(), [&](const TRegObjHolder& h) {
      return h.object == obj && !h.unregistered;
    }));
  }

  hubtest::VirtualTime clock_;
  std::shared_ptr<plat::CapturingDebugSink> sink_;
  std::shared_ptr<plat::DebugSink> previousSink_;
};

TEST_F(ObjectRegistryTest, RegisteredObjectIsInTheRegistryForItsLife) {
  // Sizes are compared with this start value, since entries from earlier tests stay in the
  // registry for the life of the process.
  size_t before = globalRegisteredObjects().size();
  TObject* raw = nullptr;
  {
    IPtr<IInterface> obj(static_cast<TInterfacedObject*>(new TPlainRegisteredObject));
    // Kept for the lookup after the block, when the object is gone and its address is all that is
    // needed.
    raw = dynamic_cast<TObject*>(obj.get());
    EXPECT_EQ(liveEntries(raw), 1u);
    EXPECT_EQ(globalRegisteredObjects().size(), before + 1);
  }
  EXPECT_EQ(liveEntries(raw), 0u);
  EXPECT_EQ(globalRegisteredObjects().size(), before + 1) << "entries are flagged, never removed";
  // Registered from the base constructor: the derived class is not there yet to name itself.
  EXPECT_TRUE(
      sink_->contains("(GLOBALREGISTEROBJECT) registering object of class name(TRegisteredObject) "
                      "with address of : "));
}

TEST_F(ObjectRegistryTest, RegisteringTwiceRaisesAndAfterUnregisteringAddsASecondEntry) {
  // A plain TObject does not register itself, so this test controls both steps by hand.
  TObject plain;
  size_t first = globalRegisteredObjects().size();
  globalRegisterObject(&plain);
  size_t size = first + 1;
  try {
    globalRegisterObject(&plain);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(globalRegisterObject) The object of class(TObject) and named((none)) is already "
              "registered");
  }
  EXPECT_EQ(globalRegisteredObjects().size(), size) << "nothing added";
  globalUnregisterObject(&plain);
  globalUnregisterObject(&plain);  // not registered any more: ignored
  globalRegisterObject(&plain);
  auto all = globalRegisteredObjects();
  EXPECT_EQ(all.size(), size + 1);
  // The count starts at the first entry of this test: an older flagged entry could hold the same
  // address. The two found are the flagged one and the live one.
  EXPECT_EQ(std::count_if(all.begin() + long(first), all.end(),
                          [&](const TRegObjHolder& h) { return h.object == &plain; }),
            2);
  EXPECT_EQ(liveEntries(&plain), 1u);
  // Needed before plain goes out of scope; a live entry would leave a dangling pointer for a later
  // cleanUpApplication to walk into.
  globalUnregisterObject(&plain);
  EXPECT_EQ(liveEntries(&plain), 0u);
}

TEST_F(ObjectRegistryTest, RegisteringAComponentNamesIt) {
  TComponent* c = new TComponent(nullptr);
  // Set before registering, because both the debug line and the error text quote the name.
  c->SetName("cmpTest");
  globalRegisterObject(c);
  EXPECT_TRUE(sink_->contains("->> Component name: cmpTest"));
  try {
    globalRegisterObject(c);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(globalRegisterObject) The object of class(TComponent) and named(cmpTest) is "
              "already registered");
  }
  // Unregistered first, so no live entry points to the freed component.
  globalUnregisterObject(c);
  c->Free();
}

TEST_F(ObjectRegistryTest, FrameRegistry) {
  TFrame* frame = new TFrame(nullptr);
  frame->SetName("frmData");
  size_t size = globalRegisteredFrames().size();
  globalRegisterFrame(frame);
  try {
    globalRegisterFrame(frame);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(globalRegisterFrame) The frame of class(TFrame) and named(frmData) is already "
              "registered");
  }
  auto frames = globalRegisteredFrames();
  ASSERT_EQ(frames.size(), size + 1);
  EXPECT_EQ(frames.back().frame, frame);
  EXPECT_EQ(frames.back().unregistered, 0);
  globalUnregisterFrame(frame);
  // Unregistering sets the flag and leaves the entry in place, which is why registering the same
  // frame again makes the list grow by two in all.
  EXPECT_EQ(globalRegisteredFrames().back().unregistered, 1);
  globalRegisterFrame(frame);
  EXPECT_EQ(globalRegisteredFrames().size(), size + 2);
  globalUnregisterFrame(frame);
  frame->Free();
}

// The check of the issue: registered objects first, then each form's tree and its owned
// components, each once; one raising notification does not stop the others.
TEST_F(ObjectRegistryTest, CleanUpNotifiesRegistryThenFormsAndSurvivesARaisingNotification) {
  IPtr<IShutdownNotification> first(new TShutdownObject("first"));
  IPtr<IShutdownNotification> raising(new TShutdownObject("raising", true));
  IPtr<IShutdownNotification> gone(new TShutdownObject("gone"));
  IPtr<IInterface> plain(static_cast<TInterfacedObject*>(new TPlainRegisteredObject));
  TObject* goneObject = dynamic_cast<TObject*>(gone.get());

  // The second value is the unregistered flag. Three entries must be skipped for different
  // reasons: a null object, a flagged one that is in fact still alive, and one without the
  // shut-down interface.
  TDynamicRegObjHolderArray registry = {{dynamic_cast<TObject*>(first.get()), 0},
                                        {nullptr, 0},
                                        {goneObject, 1},
                                        {dynamic_cast<TObject*>(plain.get()), 0},
                                        {dynamic_cast<TObject*>(raising.get()), 0}};

  TNotified<TForm>* main = nullptr;
  Application->CreateForm(main);
  main->SetName("main");
  // The parent tree is main > frame > panel > nested, with a second branch main > plainPanel >
  // inPlainPanel. As main also owns these controls, they can be reached twice but must be notified
  // once.
  auto* frame = control<TNotified<TFrame>>("frame", main, main);
  auto* panel = control<TNotified<TPanel>>("panel", main, frame, true);  // raises
  control<TNotified<TFrame>>("nested", main, panel);
  // Has no notification of its own, yet the walk must still go down to its child.
  auto* plainPanel = new TPanel(main);
  plainPanel->SetParent(main);
  control<TNotified<TPanel>>("inPlainPanel", main, plainPanel);
  // Has no parent, so it is found through ownership alone and comes after the controls of the
  // tree.
  auto* owned = new TNotified<TComponent>(main);
  owned->SetName("owned");
  // A form without the interface: it is not in the expected list, but its panel is.
  TForm* second = nullptr;
  Application->CreateForm(second);
  second->SetName("second");
  control<TNotified<TPanel>>("onSecond", second, second);

  cleanUpApplication(registry);
  // The raise in panel must not cut off nested, which lies below it, nor the raise in the registry
  // the forms that follow.
  EXPECT_EQ(notified, (std::vector<std::string>{"first", "raising", "main", "frame", "panel",
                                                "nested", "inPlainPanel", "owned", "onSecond"}));
  // The exceptions do not reach the caller; their messages end up in the debug output.
  EXPECT_TRUE(sink_->contains("shut-down failed in raising"));
  EXPECT_TRUE(sink_->contains("shut-down failed in panel"));
}

TEST_F(ObjectRegistryTest, CleanUpWithEmptyRegistryStillNotifiesForms) {
  TNotified<TForm>* main = nullptr;
  Application->CreateForm(main);
  main->SetName("main");
  control<TNotified<TFrame>>("frame", main, main);
  // Passing an empty list replaces the global registry for this call, so the names can come from
  // the form alone.
  cleanUpApplication(TDynamicRegObjHolderArray{});
  EXPECT_EQ(notified, (std::vector<std::string>{"main", "frame"}));
}

TEST_F(ObjectRegistryTest, CleanUpOfTheGlobalRegistryReachesRegisteredObjects) {
  IPtr<IShutdownNotification> a(new TShutdownObject("a"));
  IPtr<IShutdownNotification> b(new TShutdownObject("b"));
  // Without an argument the global registry is walked in order of registration. Flagged entries
  // from earlier tests add no names.
  cleanUpApplication();
  EXPECT_EQ(notified, (std::vector<std::string>{"a", "b"}));
}

// A notification that frees an object registered after it: the walk skips the freed one
// instead of touching it.
TEST_F(ObjectRegistryTest, CleanUpSkipsAnObjectAnEarlierNotificationFreed) {
  class TFreesOther : public TRegisteredObject, public virtual IShutdownNotification {
   public:
    RTL_CLASS_NAME(TFreesOther, TRegisteredObject)
    IPtr<IShutdownNotification> other;
    void notifyShutdown() override {
      notified.push_back("first");
      // Drops the last reference, so the other object is destroyed and its entry flagged while the
      // walk is still running.
      other.reset();
    }
  };
  auto* freesOther = new TFreesOther;
  IPtr<IShutdownNotification> first(freesOther);
  // The order of creation matters: this object must be registered after the one that frees it and
  // before the last one, so that the walk has to step over it and carry on.
  freesOther->other = IPtr<IShutdownNotification>(new TShutdownObject("freed"));
  IPtr<IShutdownNotification> last(new TShutdownObject("last"));
  cleanUpApplication();
  EXPECT_EQ(notified, (std::vector<std::string>{"first", "last"}));
}

TEST_F(ObjectRegistryTest, HandleObjectLeavesTheRegistryWhenFreed) {
  struct THandleObject : THaveAllocatedWinHandle {};
  IPtr<IPostMessageUserData> obj(new THandleObject);
  TObject* raw = obj->getObjectInstance();
  // Registered by hand, but there is no matching unregister call: releasing the last reference
  // below must flag the entry.
  globalRegisterObject(raw);
  EXPECT_EQ(liveEntries(raw), 1u);
  obj.reset();
  EXPECT_EQ(liveEntries(raw), 0u);
}

}  // namespace
