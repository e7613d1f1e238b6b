// The owner tree: owned lists, names, notifications, loading, class names and interfaces.
#include "vcl/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/interfaces.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

// Records its own destruction and the notifications it gets.
class TProbe : public TComponent {
 public:
  // The base constructor joins the owner before the name is set, so the owner's other components
  // hear of the newcomer while its name is still empty. A null log keeps the probe silent. The tag
  // must be a valid component name, as it is also passed to SetName.
  TProbe(TComponent* owner, std::string tag, std::vector<std::string>* log)
      : TComponent(owner), tag_(std::move(tag)), log_(log) {
    SetName(tag_);
  }
  ~TProbe() override {
    if (log_) log_->push_back("free " + tag_);
  }
  RTL_CLASS_NAME(TProbe, TComponent)

  void Notification(TComponent* c, TOperation op) override {
    // The base class goes first, so its own bookkeeping for the component that comes or goes is
    // done before the event is logged.
    TComponent::Notification(c, op);
    // An insert is told from the newcomer's constructor, before it has a name.
    if (log_ && c != this) log_->push_back(tag_ + (op == opInsert ? " +" : " -") + c->Name());
  }
  void Loaded() override {
    TComponent::Loaded();
    if (log_) log_->push_back("loaded " + tag_);
  }

  // A copy made at construction. Renaming the component later doesn't change how it signs its log
  // entries.
  std::string tag_;
  std::vector<std::string>* log_;
};

// Adds nothing but a class name of its own, which gives the class name test a chain one step
// longer than TProbe.
class TSpecialProbe : public TProbe {
 public:
  using TProbe::TProbe;
  RTL_CLASS_NAME(TSpecialProbe, TProbe)
};

// The virtual base keeps a single IInterface inside TGreeter, although TComponent brings one too.
// Without it the casts to IInterface* below would be ambiguous.
class IGreeter : public virtual IInterface {
 public:
  RTL_INTERFACE(IGreeter, "{6D2C4E51-0B7A-4C36-9E0C-3F3C1B2A9D01}")
  virtual std::string greet() = 0;
};

// No class here implements it, so it serves to test a lookup that fails.
class IUnused : public virtual IInterface {
 public:
  RTL_INTERFACE(IUnused, "{6D2C4E51-0B7A-4C36-9E0C-3F3C1B2A9D02}")
};

// The greeting includes the component's name, so a call through the interface shows that it
// reached the right object.
class TGreeter : public TComponent, public IGreeter {
 public:
  using TComponent::TComponent;
  RTL_CLASS_NAME(TGreeter, TComponent)
  std::string greet() override { return "hello from " + Name(); }
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { vcl::resetApplication(); }
  void TearDown() override { vcl::resetApplication(); }
  std::vector<std::string> log;
};

TEST_F(ComponentTest, OwnedListKeepsCreationOrderAndFreesInReverse) {
  auto* owner = new TProbe(nullptr, "owner", &log);
  auto* a = new TProbe(owner, "a", nullptr);
  auto* b = new TProbe(owner, "b", nullptr);
  auto* c = new TProbe(owner, "c", nullptr);
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(2), c);
  EXPECT_EQ(b->Owner(), owner);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_THROW(owner->Components(3), EListError);
  // The children start silent and get the log after they are built, so the list compared below
  // holds the teardown alone.
  a->log_ = b->log_ = c->log_ = &log;
  log.clear();
  // The last one created goes first. For each child the notice reaches the remaining siblings and
  // the owner before the child's destructor writes "free", so listeners can still read its name.
  // The owner's own entry comes last, after all its children are gone.
  owner->Free();
  // Each one freed is also announced to those still there.
  EXPECT_EQ(log, (std::vector<std::string>{"a -c", "b -c", "owner -c", "free c", "a -b", "owner -b",
                                           "free b", "owner -a", "free a", "free owner"}));
}

TEST_F(ComponentTest, FreeingOneRemovesItFromItsOwnerAndTellsTheSiblings) {
  TProbe owner(nullptr, "owner", nullptr);
  auto* watcher = new TProbe(&owner, "watcher", &log);
  auto* doomed = new TProbe(&owner, "doomed", nullptr);
  // Nothing follows the plus sign because the newcomer has no name yet when the watcher is told.
  EXPECT_EQ(log, (std::vector<std::string>{"watcher +"}));
  log.clear();
  doomed->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"watcher -doomed"}));
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), watcher);
  watcher->log_ = nullptr;
}

TEST_F(ComponentTest, FreeNotificationReachesAComponentOfAnotherOwner) {
  // Two owners, so the watcher is no sibling of the target and hears of its end through
  // FreeNotification alone.
  TProbe ownerA(nullptr, "A", nullptr), ownerB(nullptr, "B", nullptr);
  auto* watcher = new TProbe(&ownerA, "watcher", &log);
  auto* target = new TProbe(&ownerB, "target", nullptr);
  target->FreeNotification(watcher);
  delete target;
  EXPECT_EQ(log, (std::vector<std::string>{"watcher -target"}));
  // The watcher going first unregisters itself: nothing dangles.
  auto* target2 = new TProbe(&ownerB, "target2", nullptr);
  target2->FreeNotification(watcher);
  watcher->log_ = nullptr;
  watcher->Free();
  target2->Free();
}

TEST_F(ComponentTest, RemoveComponentKeepsItAliveAndInsertMovesIt) {
  TProbe a(nullptr, "a", nullptr), b(nullptr, "b", nullptr);
  auto* x = new TProbe(&a, "x", nullptr);
  x->SetName("Shared");
  // Detaches x without freeing it. Until another owner takes it, nothing else would free it.
  a.RemoveComponent(x);
  EXPECT_EQ(x->Owner(), nullptr);
  EXPECT_EQ(a.ComponentCount(), 0);
  b.InsertComponent(x);
  EXPECT_EQ(x->Owner(), &b);
  EXPECT_EQ(b.FindComponent("shared"), x);
  // A clash in the new owner refuses the move.
  auto* y = new TProbe(&a, "y", nullptr);
  // The clash is found regardless of case: "SHARED" against "Shared". The message quotes the
  // newcomer's spelling.
  y->SetName("SHARED");
  try {
    b.InsertComponent(y);
    FAIL() << "no clash";
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message, "A component named SHARED already exists");
  }
  // The refused move must leave y where it was, so a clash has to be found before y is taken out
  // of its old owner.
  EXPECT_EQ(y->Owner(), &a);
}

TEST_F(ComponentTest, NameRules) {
  TComponent owner(nullptr);
  auto* first = new TComponent(&owner);
  first->SetName("Button1");
  auto* second = new TComponent(&owner);

  // A name starts with an ASCII letter or underscore and goes on with letters, digits or
  // underscores. The empty name is accepted too. Clashes with a sibling ignore case.
  struct Case {
    const char* name;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"Button2", nullptr},
      {"_private9", nullptr},
      {"", nullptr},
      {"button1", "A component named button1 already exists"},
      {"BUTTON1", "A component named BUTTON1 already exists"},
      {"1abc", "'1abc' is not a valid component name"},
      {"has space", "'has space' is not a valid component name"},
      {"dotted.name", "'dotted.name' is not a valid component name"},
      {"caf\xe9", "'caf\xe9' is not a valid component name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same accepted name, so a refused one can be seen to leave the old
    // name in place.
    second->SetName("Other");
    if (c.error) {
      try {
        second->SetName(c.name);
        ADD_FAILURE() << "accepted";
      } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message, c.error);
        EXPECT_EQ(second->Name(), "Other");
      }
    } else {
      second->SetName(c.name);
      EXPECT_EQ(second->Name(), c.name);
    }
  }
  // Empty names may repeat; a change of case of its own name is no clash.
  second->SetName("");
  auto* third = new TComponent(&owner);
  EXPECT_NO_THROW(third->SetName(""));
  EXPECT_NO_THROW(first->SetName("BUTTON1"));
  EXPECT_EQ(first->Name(), "BUTTON1");
  // Without an owner there is nothing to clash with.
  TComponent loose(nullptr);
  EXPECT_NO_THROW(loose.SetName("Button1"));
}

TEST_F(ComponentTest, FindComponentIsCaseInsensitiveAndDirectOnly) {
  TComponent owner(nullptr);
  auto* panel = new TComponent(&owner);
  panel->SetName("pnlMain");
  auto* inner = new TComponent(panel);
  // Owned by the panel and not by owner, so a search from owner doesn't find it: FindComponent
  // doesn't descend into the components it lists.
  inner->SetName("lblInner");
  EXPECT_EQ(owner.FindComponent("PNLMAIN"), panel);
  EXPECT_EQ(owner.FindComponent("lblInner"), nullptr);
  EXPECT_EQ(panel->FindComponent("lblinner"), inner);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(owner.FindComponent("missing"), nullptr);
}

TEST_F(ComponentTest, ClassNameIsExactWhileInheritsFromNameFollowsTheChain) {
  TSpecialProbe special(nullptr, "s", nullptr);
  TProbe plain(nullptr, "p", nullptr);
  EXPECT_EQ(special.ClassName(), "TSpecialProbe");
  EXPECT_TRUE(special.ClassNameIs("TSpecialProbe"));
  EXPECT_FALSE(special.ClassNameIs("TProbe"));
  EXPECT_TRUE(special.InheritsFromName("TProbe"));
  EXPECT_TRUE(special.InheritsFromName("TComponent"));
  EXPECT_TRUE(special.InheritsFromName("TObject"));
  EXPECT_FALSE(plain.InheritsFromName("TSpecialProbe"));

  TForm form(nullptr);
  EXPECT_TRUE(form.ClassNameIs("TForm"));
  for (const char* base :
       {"TCustomForm", "TScrollingWinControl", "TWinControl", "TControl", "TComponent"})
    EXPECT_TRUE(form.InheritsFromName(base)) << base;
  TFrame frame(nullptr);
  // A frame and a form share TWinControl as an ancestor, but their chains part before TCustomForm.
  EXPECT_FALSE(frame.InheritsFromName("TCustomForm"));
  EXPECT_TRUE(frame.InheritsFromName("TWinControl"));
}

TEST_F(ComponentTest, InterfacesAreFoundByGuidWithoutReferenceCounting) {
  TComponent owner(nullptr);
  auto* g = new TGreeter(&owner);
  g->SetName("g1");
  {
    IPtr<IGreeter> greeter;
    // The lookup starts from the plain IInterface pointer. ASSERT is needed because the next line
    // uses the result.
    ASSERT_TRUE(Supports<IGreeter>(static_cast<IInterface*>(g), greeter));
    EXPECT_EQ(greeter->greet(), "hello from g1");
  }  // releasing the pointer must not free the component
  EXPECT_EQ(owner.ComponentCount(), 1);
  void* p = nullptr;
  // The address handed back is already that of the IGreeter part, so the void pointer has to be
  // cast to IGreeter* and not to TGreeter*.
  EXPECT_TRUE(g->GetInterface(IGreeter::IID, &p));
  EXPECT_EQ(static_cast<IGreeter*>(p), static_cast<IGreeter*>(g));
  // p still holds the address from the lookup before. A failed one must set it to null, or a
  // caller could use the wrong interface.
  EXPECT_FALSE(g->GetInterface(IUnused::IID, &p));
  EXPECT_EQ(p, nullptr);
  auto* plain = new TComponent(&owner);
  EXPECT_FALSE(Supports<IGreeter>(static_cast<IInterface*>(plain)));
}

TEST_F(ComponentTest, LoadingStateAndLoadedOwnerFirst) {
  TProbe root(nullptr, "root", &log);
  auto* child = new TProbe(&root, "child", &log);
  auto* grand = new TProbe(child, "grand", &log);
  log.clear();
  // The state reaches the whole owner tree: grand belongs to child and not directly to root, and
  // is marked as well.
  root.BeginLoading();
  EXPECT_TRUE(root.HasState(csLoading));
  EXPECT_TRUE(grand->HasState(csLoading));
  EXPECT_FALSE(root.HasState(csDesigning));
  // Clears the state throughout the tree and calls Loaded from the top down, so an owner is told
  // before the components it owns.
  root.EndLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded root", "loaded child", "loaded grand"}));
  EXPECT_FALSE(child->HasState(csLoading));
  EXPECT_FALSE(grand->HasState(csLoading));
  root.log_ = child->log_ = grand->log_ = nullptr;
}

TEST_F(ComponentTest, OwnedComponentsSeeTheirOwnerDestroying) {
  struct TSeer : TComponent {
    using TComponent::TComponent;
    bool* ownerDestroying = nullptr;
    // Writes through the pointer without a check, so it must be set before the component is freed.
    // An owner that is already unlinked counts the same as one marked as being destroyed.
    ~TSeer() override { *ownerDestroying = Owner() == nullptr || Owner()->HasState(csDestroying); }
  };
  bool seen = false;
  auto* owner = new TComponent(nullptr);
  auto* s = new TSeer(owner);
  s->ownerDestroying = &seen;
  owner->Free();
  EXPECT_TRUE(seen);
}

TEST_F(ComponentTest, FreeAndNilClearsThePointer) {
  auto* c = new TProbe(nullptr, "c", &log);
  // Takes the pointer by reference, frees the object and leaves null in the caller's variable.
  FreeAndNil(c);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"free c"}));
  FreeAndNil(c);  // null is fine
}

}  // namespace
