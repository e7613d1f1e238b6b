/*
 * Follows reference-counted objects that travel through window and thread messages as a raw
 * pointer in lParam. A post adds a reference that belongs to the message; parsePostedMessageData
 * or one of the take functions hands it over to the receiver, and otherwise the end of the
 * dispatch gives it back. The tests read RefCount at each stage and count destructions, so both a
 * leak and a double release show. Nothing is delivered until the test thread calls
 * ProcessPendingMessages or takes a message from its queue. Later tests cover the refusals, the
 * data objects themselves and the helpers that build arrays of them.
 */
#include "foundation/messaging/posted_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/messaging/win_handle_stable.h"
#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/guid_create.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "rtl/strings.h"

namespace {

// The message number that handlers and parse calls agree on. Two tables below use 1038 as the
// wrong one.
constexpr UINT kMsg = 1039;

// Counts its destructions.
class TTracked : public TPostMessageUserData {
 public:
  // The counter is held by reference and must outlive the object, including references still held
  // by queued messages. It is atomic because objects are also shared with a worker thread.
  explicit TTracked(std::atomic<int>& deaths) : TPostMessageUserData("TTracked"), deaths_(deaths) {}

 protected:
  // Protected, so tests cannot delete the object directly or put it on the stack; it dies when its
  // last reference is released.
  ~TTracked() override { deaths_.fetch_add(1); }

 private:
  std::atomic<int>& deaths_;
};

// Returns a fixed text when nothing was raised, so one comparison covers success and failure.
// Exceptions not derived from Exception pass through.
std::string messageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "<no exception>";
}

// A virtual clock driven by the test thread, whose queue is emptied after each test.
class PostedObjectsTest : public msgtest::MessagingTest {};

// A window whose handler parses the message and records what it saw.
struct Receiver {
  HWND hwnd = 0;
  int handled = 0;
  // -1 shows that the handler has not run, as 0 would be a meaningful count of destructions.
  int refsInHandler = -1;
  int deathsAfterHandler = -1;
  std::atomic<int>* deaths = nullptr;

  explicit Receiver(std::atomic<int>* d) : deaths(d) {
    WindowParams params;
    params.className = "TReceiver";
    // The procedure captures this, so the Receiver must stay at its address while the window
    // exists; the destructor removes the window before the members go.
    params.proc = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (msg != kMsg) return DefWindowProc(h, msg, wp, lp);
      {
        // The braces end the life of obj before the destructions are counted below, so that count
        // includes an object freed by this handler's own reference.
        TMessage m{msg, wp, lp, 0};
        IPtr<IPostMessageUserData> obj;
        parsePostedMessageData(m, kMsg, obj);
        // The count is read from the object behind the interface; the cast goes through the
        // instance because the interface pointer does not offer RefCount itself.
        auto* inst = dynamic_cast<TInterfacedObject*>(obj->getObjectInstance());
        refsInHandler = inst ? inst->RefCount() : -1;
        ++handled;
      }
      deathsAfterHandler = deaths->load();
      return 0;
    };
    hwnd = CreateWindowPlat(params);
  }
  ~Receiver() {
    // A test may have destroyed the window already.
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
};

TEST_F(PostedObjectsTest, ObjectPostedFromWorkerToTwoWindowsIsFreedOnceAfterSecondHandler) {
  std::atomic<int> deaths{0};
  Receiver first(&deaths), second(&deaths);
  // Kept for reading RefCount and holds no reference. It must not be used once the last reference
  // is gone.
  auto* raw = new TTracked(deaths);
  IPtr<IPostMessageUserData> obj(raw);

  std::thread worker([&] {
    IPtr<IPostMessageUserData> mine = obj;
    PostMessageWithUserDataIntf(first.hwnd, kMsg, POSTED_WPARAM_INTERFACE, mine);
    PostMessageWithUserDataIntf(second.hwnd, kMsg, POSTED_WPARAM_INTERFACE, mine);
  });
  // The thread's own reference, mine, ends with its lambda, so after the join the count is stable
  // at 3 and not 4.
  worker.join();
  EXPECT_EQ(raw->RefCount(), 3);  // ours plus one per message
  obj.reset();                    // only the messages hold it now
  EXPECT_EQ(deaths.load(), 0);

  // The first handler adopts its message's reference while the second message still holds one, so
  // it sees 2 and frees nothing. The second handler sees 1 and letting go destroys the object.
  plat::ProcessPendingMessages();
  EXPECT_EQ(first.handled, 1);
  EXPECT_EQ(second.handled, 1);
  EXPECT_EQ(first.refsInHandler, 2);  // its adopted reference and the second message's
  EXPECT_EQ(first.deathsAfterHandler, 0);
  EXPECT_EQ(second.refsInHandler, 1);  // only the adopted one
  EXPECT_EQ(second.deathsAfterHandler, 1);
  EXPECT_EQ(deaths.load(), 1);
}

TEST_F(PostedObjectsTest, PostToDestroyedWindowRaisesOSErrorAndGivesReferenceBack) {
  std::atomic<int> deaths{0};
  // Outlives the Receiver on purpose, so that the handle names a window that has just been
  // destroyed.
  HWND h;
  {
    Receiver r(&deaths);
    h = r.hwnd;
  }
  ASSERT_FALSE(IsWindow(h));
  auto* raw = new TTracked(deaths);
  IPtr<IPostMessageUserData> obj(raw);
  try {
    PostMessageWithUserDataIntf(h, kMsg, POSTED_WPARAM_INTERFACE, obj);
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(e.Message, "System Error.  Code: 1400.\r\n" + SysErrorMessage(1400));
  }
  // The reference added for the message was released again when the post failed, which leaves the
  // caller's.
  EXPECT_EQ(raw->RefCount(), 1);
  obj.reset();
  EXPECT_EQ(deaths.load(), 1);
}

TEST_F(PostedObjectsTest, MessageDiscardedWithItsWindowGivesReferenceBack) {
  std::atomic<int> deaths{0};
  auto* raw = new TTracked(deaths);
  IPtr<IPostMessageUserData> obj(raw);
  {
    Receiver r(&deaths);
    PostMessageWithUserDataIntf(r.hwnd, kMsg, POSTED_WPARAM_INTERFACE, obj);
    EXPECT_EQ(raw->RefCount(), 2);
  }  // destroyed before the message is handled
  // The count is checked after the pump, so the test does not depend on whether the reference is
  // released with the window or when the queue is next processed.
  plat::ProcessPendingMessages();
  EXPECT_EQ(raw->RefCount(), 1);
  obj.reset();
  EXPECT_EQ(deaths.load(), 1);
}

// A message whose reference no handler adopts (the procedure passes it to the default one, a
// stable window after its clean-up, a handler that raises first) gives it back when its
// dispatch ends; an adopted one is released once, and a kept one lives on.
TEST_F(PostedObjectsTest, AReferenceNoHandlerAdoptsIsGivenBackWhenItsDispatchEnds) {
  enum class Handler { Default, AdoptThenDefault, Keep, RaiseFirst, StableCleanedUp };
  const struct {
    const char* name;
    Handler handler;
    // After the pump the test's own reference always remains; Keep adds the one copied to kept.
    int refsAfter;  // ours (and the kept one)
  } cases[] = {
      {"passed to the default procedure", Handler::Default, 1},
      {"adopted, then passed to the default procedure", Handler::AdoptThenDefault, 1},
      {"adopted and kept", Handler::Keep, 2},
      {"the handler raises before it adopts", Handler::RaiseFirst, 1},
      {"a stable window after its clean-up", Handler::StableCleanedUp, 1},
  };
  for (const auto& c : cases) {
    std::atomic<int> deaths{0};
    auto* raw = new TTracked(deaths);
    IPtr<IPostMessageUserData> obj(raw);
    IPtr<IPostMessageUserData> kept;
    std::unique_ptr<TWinHandleStable> stable;
    HWND h = 0;
    // The handle is fetched before cleanUp and still accepts a post afterwards. OnWndProc would
    // adopt the object but is no longer expected to run, so the reference has to come back without
    // it.
    if (c.handler == Handler::StableCleanedUp) {
      stable = std::make_unique<TWinHandleStable>(nullptr);
      stable->OnWndProc = [&](TMessage& m) {
        IPtr<IPostMessageUserData> got;
        parsePostedMessageData(m, kMsg, got);
        m.Result = 1;
      };
      h = stable->winHandle_stable();
      stable->cleanUp();
    } else {
      WindowParams params;
      params.proc = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kMsg && c.handler != Handler::Default) {
          // Thrown before the parse, so no smart pointer owns the message's reference yet. The
          // test pumps without a try block, so the exception must also not come out of
          // ProcessPendingMessages.
          if (c.handler == Handler::RaiseFirst) throw Exception("(Test) raised");
          TMessage m{msg, wp, lp, 0};
          IPtr<IPostMessageUserData> got;
          parsePostedMessageData(m, kMsg, got);
          // The copy takes a second reference and got releases the adopted one on return, so
          // exactly one lives on in kept.
          if (c.handler == Handler::Keep) kept = got;
        }
        // Also reached after adoption. The dispatch must then know that the reference has been
        // taken and not release it again.
        return DefWindowProc(hw, msg, wp, lp);
      };
      h = CreateWindowPlat(params);
    }
    PostMessageWithUserDataIntf(h, kMsg, POSTED_WPARAM_INTERFACE, obj);
    EXPECT_EQ(raw->RefCount(), 2) << c.name;
    plat::ProcessPendingMessages();
    EXPECT_EQ(raw->RefCount(), c.refsAfter) << c.name;
    // Both remaining references are dropped before the destructions are counted. A count other
    // than 1 means a leak or a second release.
    kept.reset();
    obj.reset();
    EXPECT_EQ(deaths.load(), 1) << c.name;
    // The stable window belongs to its TWinHandleStable, so just the window created in this loop
    // is destroyed here.
    if (!stable) DestroyWindow(h);
  }
}

// A handler that pumps while it handles one message of an object gives the same object's next
// message to its handler: each message's reference is its own, adopted or given back.
TEST_F(PostedObjectsTest, NestedDispatchesOfOneObjectEachGiveTheirOwnReferenceBack) {
  std::atomic<int> deaths{0};
  auto* raw = new TTracked(deaths);
  IPtr<IPostMessageUserData> obj(raw);
  int outerRefs = -1;
  bool nested = false;
  WindowParams params;
  params.proc = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != kMsg) return DefWindowProc(hw, msg, wp, lp);
    if (!nested) {  // the first message: not adopted, the second handled inside it
      // Set before pumping; otherwise the inner call would take the same branch and not adopt.
      nested = true;
      plat::ProcessPendingMessages();
      outerRefs = raw->RefCount();
      return 0;
    }
    TMessage m{msg, wp, lp, 0};
    IPtr<IPostMessageUserData> got;
    parsePostedMessageData(m, kMsg, got);
    return 1;
  };
  HWND h = CreateWindowPlat(params);
  PostMessageWithUserDataIntf(h, kMsg, POSTED_WPARAM_INTERFACE, obj);
  PostMessageWithUserDataIntf(h, kMsg, POSTED_WPARAM_INTERFACE, obj);
  // Three references: ours and one for each message. The inner dispatch brings it to 2, and the
  // end of the outer one to 1.
  EXPECT_EQ(raw->RefCount(), 3);
  plat::ProcessPendingMessages();
  EXPECT_EQ(outerRefs, 2);  // the inner one adopted and let go; the outer message's still held
  EXPECT_EQ(raw->RefCount(), 1);
  obj.reset();
  EXPECT_EQ(deaths.load(), 1);
  DestroyWindow(h);
}

TEST_F(PostedObjectsTest, PostingRefusesMissingObjectAndThreadZero) {
  std::atomic<int> deaths{0};
  Receiver r(&deaths);
  IPtr<IPostMessageUserData> none;
  // The object is checked before anything is posted, so a valid window does not help.
  EXPECT_EQ(messageOf([&] { PostMessageWithUserDataIntf(r.hwnd, kMsg, 3, none); }),
            "(PostMessageWithUserDataIntf) The interface object is unassigned.");
  EXPECT_EQ(
      messageOf([&] { PostThreadMessageWithUserDataIntf(GetCurrentThreadId(), kMsg, 3, none); }),
      "(PostThreadMessageWithUserDataIntf) The interface object is unassigned.");
  auto* raw = new TTracked(deaths);
  IPtr<IPostMessageUserData> obj(raw);
  EXPECT_EQ(messageOf([&] { PostThreadMessageWithUserDataIntf(0, kMsg, 3, obj); }),
            "(PostThreadMessageWithUserDataIntf) The thread ID is 0.");
  // This overload takes no window or thread and refuses even a valid object.
  EXPECT_EQ(messageOf([&] { PostMessageWithUserDataIntf(kMsg, 3, obj.get()); }),
            "(PostMessageWithUserDataIntf/1) This should no longer be used as to avoid the "
            "\"hostage WndProc()\" problem.");
  // None of the refused calls may have kept a reference, and the peek below shows that none of
  // them left a message in the queue.
  EXPECT_EQ(raw->RefCount(), 1);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(PostedObjectsTest, ThreadMessageIsAdoptedFromTheQueue) {
  std::atomic<int> deaths{0};
  auto* raw = new TTracked(deaths);
  IPtr<IPostMessageUserData> obj(raw);
  PostThreadMessageWithUserDataIntf(GetCurrentThreadId(), kMsg, 0, obj);
  // From here the queued message alone keeps the object alive, so raw stays valid until got is
  // reset.
  obj.reset();
  MSG m;
  // A thread message has no window to be dispatched to, so the receiver removes it from the queue
  // itself and has to adopt its reference.
  ASSERT_TRUE(PeekMessage(&m, 0, kMsg, kMsg, PM_REMOVE));
  IPtr<IPostMessageUserData> got;
  threadMessageToUserDataIntf(m, got);  // wParam 0 is not looked at here
  ASSERT_TRUE(got);
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(got->getName(), "TTracked");
  got.reset();
  EXPECT_EQ(deaths.load(), 1);
}

TEST_F(PostedObjectsTest, CheckedPostsRaiseTheOSError) {
  try {
    // Relies on 999999 not being the handle of an existing window.
    PostMessageChecked(HWND(999999), kMsg, 5, 0);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_INVALID_WINDOW_HANDLE);
  }
  try {
    PostThreadMessageChecked(0, kMsg, 5, 0);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_INVALID_THREAD_ID);
  }
  PostThreadMessageChecked(GetCurrentThreadId(), kMsg, 5, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, kMsg, kMsg, PM_REMOVE));
  TMessage tm{m.message, m.wParam, m.lParam, 0};
  IPtr<IPostMessageUserData> got;
  parsePostedMessageData(tm, kMsg, got);
  // A wParam of 5 marks a message without an object: parsing succeeds and leaves the pointer
  // empty.
  EXPECT_FALSE(got);
}

TEST_F(PostedObjectsTest, SendAdoptsOneReferenceAndReturnsTheResult) {
  std::atomic<int> deaths{0};
  auto* raw = new TTracked(deaths);
  IPtr<IPostMessageUserData> obj(raw);
  int refs = -1;
  WindowParams params;
  params.proc = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != kMsg) return DefWindowProc(hw, msg, wp, lp);
    TMessage m{msg, wp, lp, 0};
    IPtr<IPostMessageUserData> got;
    parsePostedMessageData(m, kMsg, got);
    // A send runs the handler before it returns, so the caller's reference and the adopted one
    // exist side by side. got then releases its own, and the count is back to 1 after the call.
    refs = raw->RefCount();
    return 42;
  };
  HWND h = CreateWindowPlat(params);
  EXPECT_EQ(SendMessageWithUserDataIntf(h, kMsg, obj), 42);
  EXPECT_EQ(refs, 2);
  EXPECT_EQ(raw->RefCount(), 1);
  DestroyWindow(h);
  // A send to a destroyed window raises and must also take back the reference it had added for the
  // handler.
  EXPECT_THROW(SendMessageWithUserDataIntf(h, kMsg, obj), EOSError);
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(messageOf([&] { SendMessageWithUserDataIntf(h, kMsg, nullptr); }),
            "(SendMessageWithUserDataIntf) The interface object is unassigned.");
}

// parsePostedMessageData over the wParam convention and a wrong message number.
TEST_F(PostedObjectsTest, ParsePostedMessageDataTable) {
  struct Case {
    UINT msg;
    WPARAM wParam;
    // Says whether lParam holds a real object; yieldsObject says whether the parse should hand it
    // out. They differ in the last row, where the message number is wrong.
    bool carriesObject;
    const char* error;  // nullptr: accepted
    bool yieldsObject;
  };
  const Case cases[] = {
      {kMsg, 0, false,
       "(parsePostedMessageData) Invalid post message user data parameter received.", false},
      {kMsg, 1, false, "(parsePostedMessageData) We do not handle string type PostMessage objects.",
       false},
      {kMsg, 3, true, nullptr, true},
      {kMsg, 3, false,
       "(doPostedMessageToUserDataIntf) Long parameter was not assigned, received pointer invalid.",
       false},
      {kMsg, 5, false, nullptr, false},
      {kMsg, 7, false,
       "(parsePostedMessageData) Posted message user data interface pointer was of a type we do "
       "not know how to handle.",
       false},
      {1038, 3, true, "(parsePostedMessageData) Found windows message(1038 expected: 1039", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("msg " + std::to_string(c.msg) + " wParam " + std::to_string(c.wParam));
    std::atomic<int> deaths{0};
    IPtr<IPostMessageUserData> carried;
    LPARAM lp = 0;
    if (c.carriesObject) {
      carried = IPtr<IPostMessageUserData>(new TTracked(deaths));
      // lParam carries the address as an IInterface pointer. The cast matters because a class with
      // several bases can have a different address for each, and the receiver turns the number
      // back without knowing the class.
      IInterface* raw = static_cast<IInterface*>(carried.get());
      raw->_AddRef();  // the message's reference
      lp = reinterpret_cast<LPARAM>(raw);
    }
    // The out object is cleared whatever happens.
    IPtr<IPostMessageUserData> out(new TPostMessageUserData("stale"));
    // out starts with a stale object, so an empty out after a refusal proves that it was cleared
    // before the error was raised.
    TMessage m{c.msg, c.wParam, lp, 0};
    std::string error = messageOf([&] { parsePostedMessageData(m, kMsg, out); });
    EXPECT_EQ(error, c.error ? c.error : "<no exception>");
    EXPECT_EQ(bool(out), c.yieldsObject);
    if (c.yieldsObject) {
      EXPECT_EQ(out.get(), carried.get());
    }
    if (c.carriesObject) {
      auto* inst = dynamic_cast<TInterfacedObject*>(carried->getObjectInstance());
      if (c.yieldsObject) {
        // The count is 2 in both branches, but the owner of the second reference differs: here out
        // releases it, while after a refusal the test has to do so itself.
        EXPECT_EQ(inst->RefCount(), 2);  // ours and the adopted one
      } else {
        EXPECT_EQ(inst->RefCount(), 2);  // not adopted: still the message's
        // Plays the part of the dispatch, which is absent here. Without it the object would
        // outlive carried and the count of destructions would stay 0.
        static_cast<IInterface*>(carried.get())->_Release();
      }
    }
    out.reset();
    carried.reset();
    EXPECT_EQ(deaths.load(), c.carriesObject ? 1 : 0);
  }
}

// takePostedInterface: the handler's own texts for no object and for an object of another kind;
// parsePostedMessageData's texts pass through, and the message's reference is adopted in every
// case (an object of the wrong kind is freed with the failure).
TEST_F(PostedObjectsTest, TakePostedInterfaceTable) {
  const std::string kNone = "(TTest.WMThing) No object came.";
  const std::string kOther = "(TTest.WMThing) The object was not a pointer holder.";
  // TPointerHolder answers the interface asked for; TTracked is a valid object that does not.
  enum Carried { kNothing, kHolder, kPlain };
  struct Case {
    const char* name;
    UINT msg;
    Carried carried;
    // In this form the single text serves both for no object and for the wrong kind, so the row
    // without an object expects kOther.
    bool oneText;  // the three-argument form
    std::string error;
  };
  const Case cases[] = {
      {"a pointer holder", kMsg, kHolder, false, ""},
      {"another kind", kMsg, kPlain, false, kOther},
      {"no object", kMsg, kNothing, false, kNone},
      {"no object, one text", kMsg, kNothing, true, kOther},
      {"another kind, one text", kMsg, kPlain, true, kOther},
      {"a wrong message", 1038, kHolder, false,
       "(parsePostedMessageData) Found windows message(1038 expected: 1039"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> deaths{0};
    int pointee = 0;
    IInterface* raw = nullptr;
    if (c.carried == kHolder)
      raw = static_cast<IPointerHolder*>(new TPointerHolder(&pointee));
    else if (c.carried == kPlain)
      raw = static_cast<IPostMessageUserData*>(new TTracked(deaths));
    // raw is not wrapped in a smart pointer, so this is the only reference and whoever adopts it
    // decides how long the object lives.
    if (raw) raw->_AddRef();  // the message's reference
    // wParam has to match lParam: the notification value goes with a null pointer, as the
    // interface value with a null lParam would be refused earlier with another text.
    TMessage m{c.msg, raw ? POSTED_WPARAM_INTERFACE : POSTED_WPARAM_NOTIFICATION,
               reinterpret_cast<LPARAM>(raw), 0};
    IPtr<IPointerHolder> got;
    const std::string error = messageOf([&] {
      got = c.oneText ? takePostedInterface<IPointerHolder>(m, kMsg, kOther)
                      : takePostedInterface<IPointerHolder>(m, kMsg, kNone, kOther);
    });
    EXPECT_EQ(error, c.error.empty() ? "<no exception>" : c.error);
    EXPECT_EQ(bool(got), c.error.empty());
    if (got) {
      EXPECT_EQ(got->getPointer(), &pointee);
    }
    if (c.carried == kPlain) {
      // The adopted reference was the last one, so the failed call freed the object.
      EXPECT_EQ(deaths.load(), 1);
    }
    // A wrong message number is refused before adoption, so the reference still has to be released
    // here.
    if (c.msg != kMsg && raw) raw->_Release();  // not adopted: still the message's
  }
}

TEST_F(PostedObjectsTest, TakePostedObjectWithoutATextLetsAMessageWithoutAnObjectThrough) {
  TMessage m{kMsg, POSTED_WPARAM_NOTIFICATION, 0, 0};
  // With no text given, a missing object is an accepted result and comes back as an empty pointer.
  // Given a text, the same message raises with it.
  EXPECT_FALSE(takePostedObject(m, kMsg, {}));
  EXPECT_EQ(messageOf([&] { takePostedObject(m, kMsg, "(TTest.WMThing) None."); }),
            "(TTest.WMThing) None.");
}

TEST_F(PostedObjectsTest, BaseFieldsAtCreation) {
  IPtr<IPostMessageUserData> a(new TPostMessageUserData("A"));
  IPtr<IPostMessageUserData> b(new TPostMessageUserData("B"));
  EXPECT_EQ(a->getName(), "A");
  EXPECT_EQ(a->getCount(), 0);
  EXPECT_EQ(a->getPostedBy(), "");
  // Equality works because the clock is virtual and does not advance between creation and this
  // call.
  EXPECT_EQ(a->getCreationTime(), Now());
  const std::string id = a->getID();
  ASSERT_EQ(id.size(), 38u);
  EXPECT_EQ(id.front(), '{');
  EXPECT_EQ(id.back(), '}');
  // Letters in the ID are upper case, so IDs can be compared as plain text.
  for (char ch : id) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << id;
  EXPECT_NE(id, b->getID());
  a->incrementCount();
  a->incrementCount();
  EXPECT_EQ(a->getCount(), 2);
  a->setPostedBy("TSkypeCommManager.postCommManagerMessage");
  EXPECT_EQ(a->getPostedBy(), "TSkypeCommManager.postCommManagerMessage");
  EXPECT_EQ(a->getObjectInstance()->ClassName(), "TPostMessageUserData");
}

TEST_F(PostedObjectsTest, CreateGUIDFailureRaises) {
  // The replaced source is global, so it reaches both overloads and also the constructor of
  // TPostMessageUserData, which creates its ID there.
  plat::setGuidSource([](TGUID&) { return false; });
  EXPECT_EQ(messageOf([] { createGUID(); }), "(createGUID) Unable to create GUID.");
  EXPECT_EQ(messageOf([] {
              TGUID g;
              createGUID(g);
            }),
            "(createGUID) Unable to create GUID.");
  EXPECT_EQ(messageOf([] { IPtr<IPostMessageUserData> o(new TPostMessageUserData("x")); }),
            "(createGUID) Unable to create GUID.");
  // Puts the normal source back, as later tests create objects that need an ID.
  plat::setGuidSource(nullptr);
  TGUID g;
  createGUID(g);
  EXPECT_NE(g, GUID_NULL);
}

TEST_F(PostedObjectsTest, AgeInSecondsRoundsAndRefusesTheFuture) {
  IPtr<IPostMessageUserData> o(new TPostMessageUserData("age"));
  const TDateTime now = Now();
  // A TDateTime counts days, so seconds are divided by 86400. An age of 2.4 seconds rounds to 2
  // and 2.6 to 3.
  o->setCreationTime(now - 2.4 / 86400.0);
  EXPECT_EQ(o->getAgeInSeconds(), 2);
  o->setCreationTime(now - 2.6 / 86400.0);
  EXPECT_EQ(o->getAgeInSeconds(), 3);
  o->setCreationTime(now);
  EXPECT_EQ(o->getAgeInSeconds(), 0);
  // The clock moves by milliseconds, and the creation time set above stays put, so 5000 gives an
  // age of 5 seconds.
  clock_->advance(5000);
  EXPECT_EQ(o->getAgeInSeconds(), 5);
  // One twenty-fourth of a day puts the creation an hour ahead; a negative age is refused, not
  // returned.
  o->setCreationTime(Now() + 1.0 / 24.0);
  EXPECT_EQ(messageOf([&] { o->getAgeInSeconds(); }),
            "(diffSecs) The past date is greater than the current date.");
}

TEST_F(PostedObjectsTest, HoldersKeepWhatTheyWereGivenAndAnswerTheirInterfaces) {
  int target = 0;
  IPtr<IPostMessageUserData> p(new TPointerHolder(&target));
  IPtr<IPointerHolder> ph;
  ASSERT_TRUE(Supports(p, ph));
  EXPECT_EQ(ph->getPointer(), &target);
  EXPECT_EQ(p->getName(), "TPointerHolder");
  // Each holder answers for its own kind and not for the others, which lets a receiver tell them
  // apart.
  EXPECT_FALSE(Supports<IDataBufferHolder>(p.get()));

  char buf[16];
  IPtr<IPostMessageUserData> d(new TDataBufferHolder(buf, 16));
  IPtr<IDataBufferHolder> dh;
  ASSERT_TRUE(Supports(d, dh));
  // The address is the caller's own: the holder does not copy the bytes, so the buffer must live
  // as long as they are used through it.
  EXPECT_EQ(dh->getBuffer(), buf);
  EXPECT_EQ(dh->getLength(), 16);
  EXPECT_EQ(d->getName(), "TDataBufferHolder");
  EXPECT_FALSE(Supports<IPointerHolder>(d.get()));
  EXPECT_EQ(messageOf([&] { IPtr<IPostMessageUserData> x(new TDataBufferHolder(buf, -1)); }),
            "(TDataBufferHolder.Create) The buffer length is less than 0.");
  // Zero is the smallest length accepted, also with a null buffer.
  IPtr<IPostMessageUserData> empty(new TDataBufferHolder(nullptr, 0));
  EXPECT_EQ(empty->getObjectInstance()->ClassName(), "TDataBufferHolder");

  IPtr<IPostMessageUserData> t(
      new TOnTimerIntfMessage("TGlobalInitializationObject.waitForGlobalInitialization_onTimer"));
  EXPECT_TRUE(Supports<IOnTimerIntfMessage>(t.get()));
  EXPECT_FALSE(Supports<IOnTimerIntfMessage>(p.get()));

  std::atomic<int> deaths{0};
  {
    // The temporary pointer is gone after this statement, so the holder has the sole reference and
    // the object dies at the end of the block.
    TInterfaceHolder holder(IPtr<IInterface>(new TTracked(deaths)), IPostMessageUserData::IID);
    EXPECT_EQ(holder.getGUID(), IPostMessageUserData::IID);
    EXPECT_TRUE(Supports<IPostMessageUserData>(holder.getInterface().get()));
    EXPECT_EQ(deaths.load(), 0);
  }
  EXPECT_EQ(deaths.load(), 1);  // the holder released its reference
  EXPECT_EQ(TStringHolder("x").text, "x");
  EXPECT_EQ(TIntegerHolder(-5).value, -5);
}

TEST_F(PostedObjectsTest, ArraysOfPlainObjects) {
  // The same array is passed to each call below. The sizes go from 2 to 3, 0, 1 and 0, which shows
  // that earlier contents are replaced and not added to.
  TDynamicPostMessageUserDataIntfArray arr;
  integersToPostMessageUserDataArray({7, -3}, arr);
  ASSERT_EQ(arr.size(), 2u);
  EXPECT_EQ(arr[0]->getName(), "7");
  EXPECT_EQ(arr[1]->getName(), "-3");
  EXPECT_NE(arr[0]->getID(), arr[1]->getID());

  TStringList list;
  list.Add("one");
  list.Add("");
  list.Add("three");
  stringsToPostMessageUserDataArray(list, arr);
  ASSERT_EQ(arr.size(), 3u);
  EXPECT_EQ(arr[0]->getName(), "one");
  // An empty string still gets its object, so positions in the array match those in the list.
  EXPECT_EQ(arr[1]->getName(), "");
  EXPECT_EQ(arr[2]->getName(), "three");

  integersToPostMessageUserDataArray({}, arr);
  EXPECT_TRUE(arr.empty());
  stringsToPostMessageUserDataArray(std::vector<std::string>{"a"}, arr);
  ASSERT_EQ(arr.size(), 1u);
  EXPECT_EQ(arr[0]->getName(), "a");
  stringsToPostMessageUserDataArray(TStringList(), arr);
  EXPECT_TRUE(arr.empty());
}

}  // namespace
