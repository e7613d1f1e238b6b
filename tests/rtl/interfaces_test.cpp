/*
 * Checks how IPtr counts references and how Supports and QueryInterface find an object's
 * interfaces. The objects derive from TInterfacedObject, start with a count of zero and are
 * destroyed when their last reference goes. Tests watch this through RefCount and through a Deaths
 * record that each TBoth fills in its destructor. A raw pointer kept beside the smart pointers
 * adds no reference, so it may be used only while a counted one still exists.
 */
#include "rtl/interfaces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

class IGreeter : public virtual IInterface {
 public:
  RTL_INTERFACE(IGreeter, "{6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8}")
  virtual std::string Greet() = 0;
};

class ICounter : public virtual IInterface {
 public:
  RTL_INTERFACE(ICounter, "{0A0B0C0D-1E1F-2021-2223-242526272829}")
  virtual int Next() = 0;
};

// Registered, but implemented by no class here.
class IMissing : public virtual IInterface {
 public:
  RTL_INTERFACE(IMissing, "{DEADBEEF-0000-1111-2222-333344445555}")
  virtual void Nothing() = 0;
};

// Has a GUID but was never registered.
class IUnregistered : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Literal("{11111111-2222-3333-4444-555555555555}");
  virtual void Nothing() = 0;
};

// Records its destruction: how often and on which thread.
struct Deaths {
  // Atomic because the last release, and with it the destructor, may run on a worker thread.
  std::atomic<int> count{0};
  std::thread::id thread;
};

class TBoth : public TInterfacedObject, public IGreeter, public ICounter {
 public:
  explicit TBoth(Deaths& d) : deaths_(d) {}
  std::string Greet() override { return "hello"; }
  int Next() override { return ++n_; }

 protected:
  // Protected, so outside code can neither delete the object directly nor put it on the stack; it
  // has to go through its reference count.
  ~TBoth() override {
    deaths_.thread = std::this_thread::get_id();
    deaths_.count.fetch_add(1);
  }

 private:
  // Written during destruction, so the record must outlive the object; the tests declare it before
  // the pointers.
  Deaths& deaths_;
  int n_ = 0;
};

class TOnlyGreeter : public TInterfacedObject, public IGreeter {
 public:
  std::string Greet() override { return "hi"; }
};

TEST(InterfacePtr, CountsReferencesThroughCopiesAndMoves) {
  Deaths deaths;
  auto* obj = new TBoth(deaths);
  EXPECT_EQ(obj->RefCount(), 0);
  {
    IPtr<IGreeter> a(obj);
    EXPECT_EQ(obj->RefCount(), 1);
    IPtr<IGreeter> b = a;
    EXPECT_EQ(obj->RefCount(), 2);
    // The move hands b's reference to c, so the count stays at 2 and b is left empty.
    IPtr<IGreeter> c = std::move(b);
    EXPECT_EQ(obj->RefCount(), 2);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c == a);

    IPtr<IGreeter> d;
    d = a;
    EXPECT_EQ(obj->RefCount(), 3);
    // Before this a, c and d hold one reference each. d drops its own and takes c's, which leaves
    // 2.
    d = std::move(c);
    EXPECT_EQ(obj->RefCount(), 2);
    auto& same = d;  // assigned to itself through another name
    d = same;
    EXPECT_EQ(obj->RefCount(), 2);

    IPtr<IInterface> base = a;  // converting copy
    EXPECT_EQ(obj->RefCount(), 3);
    base = nullptr;
    EXPECT_EQ(obj->RefCount(), 2);
    d.reset();
    EXPECT_TRUE(d == nullptr);
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_EQ(a->Greet(), "hello");
    EXPECT_EQ(deaths.count.load(), 0);
  }
  EXPECT_EQ(deaths.count.load(), 1);
}

TEST(InterfacePtr, AdoptAndDetachMoveAReferenceWithoutCounting) {
  Deaths deaths;
  auto* obj = new TBoth(deaths);
  IPtr<ICounter> held(obj);
  // Detaching gives up the pointer without releasing: the count stays 1 and raw now stands for
  // that reference, which is lost unless something adopts it.
  ICounter* raw = held.detach();
  EXPECT_FALSE(held);
  EXPECT_EQ(obj->RefCount(), 1);
  {
    // Adopting takes over the existing reference without adding one, so the end of this scope
    // frees the object.
    IPtr<ICounter> again = IPtr<ICounter>::adopt(raw);
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_EQ(again->Next(), 1);
  }
  EXPECT_EQ(deaths.count.load(), 1);
}

TEST(InterfacePtr, AssigningReleasesTheOldObject) {
  Deaths first, second;
  IPtr<IGreeter> p(new TBoth(first));
  p = new TBoth(second);
  EXPECT_EQ(first.count.load(), 1);
  EXPECT_EQ(second.count.load(), 0);
  p = nullptr;
  EXPECT_EQ(second.count.load(), 1);
}

TEST(InterfacePtr, LastReleaseOnAnotherThreadFreesThere) {
  Deaths deaths;
  IPtr<IGreeter> p(new TBoth(deaths));
  std::thread t([q = std::move(p)]() mutable { q.reset(); });
  // The id must be read before join, because a joined std::thread reports only the empty id.
  std::thread::id worker = t.get_id();
  t.join();
  EXPECT_EQ(deaths.count.load(), 1);
  EXPECT_EQ(deaths.thread, worker);
}

TEST(InterfacePtr, ConcurrentCopiesFreeExactlyOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  Deaths deaths;
  auto* obj = new TBoth(deaths);
  IPtr<ICounter> shared(obj);
  // One more than the number of workers: the main thread arrives too, so no loop starts before it
  // has dropped its own reference.
  std::latch start(kThreads + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, mine = shared] {
      start.arrive_and_wait();
      // Each round takes two references, for a and b, while c only inherits a's; all are gone at
      // the end of the round.
      for (int r = 0; r < kRounds; ++r) {
        IPtr<ICounter> a = mine;
        IPtr<IInterface> b = a;
        IPtr<ICounter> c = std::move(a);
      }
    });
  // Each copy into mine is made on this thread while the workers are being created, and the
  // workers wait at the latch, so the count is exactly 8 + 1.
  EXPECT_EQ(obj->RefCount(), kThreads + 1);
  shared.reset();  // the threads now hold the only references
  start.arrive_and_wait();
  for (auto& t : threads) t.join();
  EXPECT_EQ(deaths.count.load(), 1);
}

TEST(InterfaceQuery, SupportsFindsEachImplementedInterface) {
  Deaths deaths;
  IPtr<IGreeter> greeter(new TBoth(deaths));
  IPtr<ICounter> counter;
  ASSERT_TRUE(Supports(greeter, counter));
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(counter->Next(), 2);
  EXPECT_EQ(static_cast<TBoth*>(greeter.get())->RefCount(), 2);

  IPtr<IGreeter> back;
  ASSERT_TRUE(Supports(counter, back));
  EXPECT_EQ(back, greeter);
  EXPECT_EQ(back->Greet(), "hello");

  IPtr<IInterface> unknown;
  ASSERT_TRUE(Supports(counter, unknown));
  // IInterface is a virtual base, so IGreeter and ICounter share one such part and both routes
  // give the same address.
  EXPECT_EQ(unknown.get(), static_cast<IInterface*>(greeter.get()));
  EXPECT_TRUE(Supports<ICounter>(unknown.get()));

  counter.reset();
  back.reset();
  unknown.reset();
  EXPECT_EQ(static_cast<TBoth*>(greeter.get())->RefCount(), 1);
  greeter.reset();
  EXPECT_EQ(deaths.count.load(), 1);
}

TEST(InterfaceQuery, RefusesWhatTheObjectDoesNotImplement) {
  Deaths deaths;
  IPtr<IGreeter> only(new TOnlyGreeter);
  IPtr<ICounter> counter(new TBoth(deaths));  // a non-empty target must be emptied
  ICounter* previous = counter.get();
  // Keeps the TBoth alive after counter is emptied, so that previous can still be read below.
  IPtr<ICounter> keep = counter;
  EXPECT_FALSE(Supports(only, counter));
  EXPECT_FALSE(counter);
  EXPECT_EQ(static_cast<TBoth*>(previous)->RefCount(), 1);

  IPtr<IMissing> missing;
  EXPECT_FALSE(Supports(only, missing));
  EXPECT_FALSE(Supports(keep, missing));
  IPtr<IUnregistered> unregistered;
  EXPECT_FALSE(Supports(keep, unregistered));
  EXPECT_FALSE(Supports<IGreeter>(static_cast<IInterface*>(nullptr)));
  EXPECT_EQ(static_cast<TOnlyGreeter*>(only.get())->RefCount(), 1);
}

TEST(InterfaceQuery, QueryInterfaceResults) {
  Deaths deaths;
  IPtr<IGreeter> p(new TBoth(deaths));
  // Starts as a non-null value to show that a failed query clears it.
  void* out = reinterpret_cast<void*>(uintptr_t(1));
  EXPECT_EQ(p->QueryInterface(IMissing::IID, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(p->QueryInterface(IUnregistered::IID, &out), E_NOINTERFACE);
  EXPECT_EQ(p->QueryInterface(ICounter::IID, nullptr), E_POINTER);
  ASSERT_EQ(p->QueryInterface(ICounter::IID, &out), S_OK);
  auto* c = static_cast<ICounter*>(out);
  EXPECT_EQ(c->Next(), 1);
  // A successful query hands the caller a reference to release; p's own is the 1 that remains.
  EXPECT_EQ(c->_Release(), 1);
}

TEST(InterfaceQuery, QueryIntoTheSamePointerKeepsTheObjectAlive) {
  Deaths deaths;
  IPtr<IGreeter> p(new TBoth(deaths));
  // The new reference must be taken before the old one is dropped, or the count would reach zero
  // and free the object in the middle of the call.
  EXPECT_TRUE(Supports(p, p));  // p holds the only reference while it is asked
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Greet(), "hello");
  EXPECT_EQ(deaths.count.load(), 0);
  p.reset();
  EXPECT_EQ(deaths.count.load(), 1);
}

}  // namespace
