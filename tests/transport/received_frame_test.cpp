/*
 * Checks the frame object that ties a received message to the connection it came from, and the
 * reply handle that sends an answer back there. A frame is built from a carrier, a peer ID, a
 * header and a body; a handle taken from it passes each send on to the carrier together with the
 * peer ID as a string. RecordingCarrier stands at the end of that path and keeps the calls, so the
 * tests can compare target, text and result. The last test takes a frame through a window message
 * queue and then counts its references.
 */
#include "transport/received_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "transport/support/recording_carrier.h"

namespace {

using Header = IPtr<IPipeMessageHeaderHelper>;

// Turns a refusal into a string that can be compared. The marker text returned when nothing is
// thrown lets a test assert success in the same way; exceptions not derived from Exception pass
// through.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "<no exception>";
}

// An identified peer's connection.
TExtendedResourceID peer(const std::string& connection = "{CONN-1}") {
  TExtendedResourceID id;
  id.processID = 4242;
  id.applicationTemporaryID = "{APP-TEMP-1}";
  id.exeFileName = "client.exe";
  id.launchRequestID = "{LAUNCH-1}";
  id.resourceID = connection;
  return id;
}

// A connection whose peer has not sent its identity yet: only the connection is known.
TExtendedResourceID unidentifiedPeer() {
  TExtendedResourceID id;
  id.resourceID = "{CONN-NEW}";
  return id;
}

// An empty requestType leaves the field unset instead of storing an empty text, which gives a
// header without any request type.
Header requestHeader(const std::string& requestType) {
  Header h(new TPipeMessageHeaderHelper(true, 10, false));
  h->setPipeMessageID("DATA_LINK_REQUEST");
  h->setPipeRequestID("{REQ-1}");
  if (!requestType.empty()) h->setPipeRequestType(requestType);
  return h;
}

IPtr<INewPipeMessageFromDataLink> newFrame(const IPtr<ITinySocketInterface>& carrier,
                                           const TExtendedResourceID& id, const Header& header,
                                           const std::string& body = "ENCIPHERED-BODY") {
  return IPtr<INewPipeMessageFromDataLink>(
      new TNewPipeMessageFromDataLink(carrier, id, header, body));
}

// Some cases break several rules at once, and the message shows which check runs first: without
// carrier, connection and header, only the carrier is reported. A peer without an application
// temporary ID is accepted for one request type alone, APPLICATION_IDENTITY_REQUEST, compared with
// regard to case.
TEST(ReceivedFrame, ConstructionChecksInDesignedOrder) {
  IPtr<RecordingCarrier> carrier(new RecordingCarrier);
  const std::string prefix = "(TNewPipeMessageFromDataLink.Create) ";
  TExtendedResourceID noConnection = peer();
  // The identity fields stay filled, so the refusal shows that a known application does not make
  // up for a missing connection.
  noConnection.resourceID.clear();
  struct Case {
    const char* what;
    bool withCarrier;
    TExtendedResourceID id;
    Header header;
    std::string expected;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"no carrier before anything else", false, TExtendedResourceID{}, nullptr,
       "The tiny socket interface object is unassigned."},
      {"no connection before the header", true, noConnection, nullptr, "The resource ID is empty."},
      {"no header", true, peer(), nullptr, "The header fields array is uanssigned."},
      {"unidentified peer asking for something else", true, unidentifiedPeer(),
       requestHeader("CUSTOM_COMMAND_JOB_REQUEST"),
       "The resource's application temporary ID is empty."},
      {"unidentified peer without any request type", true, unidentifiedPeer(), requestHeader(""),
       "The resource's application temporary ID is empty."},
      {"request type compared exactly", true, unidentifiedPeer(),
       requestHeader("application_identity_request"),
       "The resource's application temporary ID is empty."},
      {"unidentified peer asking for an identity", true, unidentifiedPeer(),
       requestHeader("APPLICATION_IDENTITY_REQUEST"), ""},
      {"identified peer, any request", true, peer(), requestHeader("CUSTOM_COMMAND_JOB_REQUEST"),
       ""},
      {"identified peer, no request type", true, peer(), requestHeader(""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IPtr<ITinySocketInterface> used = c.withCarrier ? IPtr<ITinySocketInterface>(carrier) : nullptr;
    std::string got = messageOf([&] { newFrame(used, c.id, c.header); });
    EXPECT_EQ(got, c.expected.empty() ? "<no exception>" : prefix + c.expected);
  }
  EXPECT_TRUE(carrier->calls.empty());
}

TEST(ReceivedFrame, HoldsWhatTheCarrierGave) {
  IPtr<RecordingCarrier> carrier(new RecordingCarrier);
  Header header = requestHeader("CUSTOM_COMMAND_JOB_REQUEST");
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
  // and the c of ciphered is one. The control bytes and the line break check that the body is kept
  // byte for byte.
  auto frame = newFrame(carrier, peer(), header,
                        "\x01\x7F"
                        "ciphered \r\n text");
  EXPECT_EQ(frame->getName(), "TNewPipeMessageFromDataLink");
  EXPECT_EQ(frame->getBody(),
            "\x01\x7F"
            "ciphered \r\n text");
  // Equal pointers mean that the frame shares the header object with its creator, so a later
  // change to the header shows in the frame too.
  EXPECT_EQ(frame->getHeaderFields().get(), header.get());

  TExtendedResourceID copy;
  frame->getExtendedResourceID(copy);
  EXPECT_TRUE(isSameExtendedResourceID(copy, peer()));
  copy.resourceID = "{OTHER}";
  TExtendedResourceID again;
  frame->getExtendedResourceID(again);
  EXPECT_EQ(again.resourceID, "{CONN-1}");

  // The designed GUID, reached by value.
  void* p = nullptr;
  EXPECT_EQ(frame->QueryInterface(TGUID::Literal("{6CB5A24C-417D-4B89-B02C-2995E19024EA}"), &p),
            S_OK);
  ASSERT_NE(p, nullptr);
  // QueryInterface adds a reference for its caller, and a raw pointer does not give it back by
  // itself. Without this call the frame would never be destroyed.
  static_cast<INewPipeMessageFromDataLink*>(p)->_Release();
}

TEST(ReceivedFrame, TwoReplyHandlesSendToTheFramesConnection) {
  IPtr<RecordingCarrier> carrier(new RecordingCarrier);
  auto frame = newFrame(carrier, peer("{CONN-7}"), requestHeader("CUSTOM_COMMAND_JOB_REQUEST"));
  auto first = frame->getTinySocketMemoInterface();
  auto second = frame->getTinySocketMemoInterface();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->getName(), "TTinySocketMemo.Create");

  EXPECT_TRUE(first->sendPipeMessage("answer one"));
  EXPECT_TRUE(second->sendPipeMessage("answer two"));
  const std::string target = extendedResourceIDToString(peer("{CONN-7}"));
  ASSERT_EQ(carrier->calls.size(), 2u);
  EXPECT_EQ(carrier->calls[0].resource, target);
  EXPECT_EQ(carrier->calls[1].resource, target);
  EXPECT_EQ(carrier->calls[0].text, "answer one");
  EXPECT_EQ(carrier->calls[1].text, "answer two");

  TExtendedResourceID id;
  second->getExtendedResourceID(id);
  EXPECT_TRUE(isSameExtendedResourceID(id, peer("{CONN-7}")));
}

// The answer to an identity request leaves while the peer still has no identity, so its target
// string is made from an ID in which only the connection is set.
TEST(ReceivedFrame, UnidentifiedPeerGetsItsIdentityAnswerOnItsConnection) {
  IPtr<RecordingCarrier> carrier(new RecordingCarrier);
  auto frame = newFrame(carrier, unidentifiedPeer(), requestHeader("APPLICATION_IDENTITY_REQUEST"));
  auto memo = frame->getTinySocketMemoInterface();
  EXPECT_TRUE(memo->sendPipeMessage("identity"));
  ASSERT_EQ(carrier->calls.size(), 1u);
  EXPECT_EQ(carrier->calls[0].resource, extendedResourceIDToString(unidentifiedPeer()));
}

TEST(ReplyHandle, EachSendForwardsToTheCarrierAndReturnsItsResult) {
  // Both results are tried, so a handle that returned a fixed value would fail in one pass. The
  // carrier is new in each pass, which makes its list of calls start empty.
  for (bool result : {true, false}) {
    SCOPED_TRACE(result);
    IPtr<RecordingCarrier> carrier(new RecordingCarrier);
    carrier->result = result;
    auto memo = newTinySocketMemo(carrier, peer("{CONN-9}"));
    EXPECT_EQ(memo->sendError("error frame", "log text", true), result);
    EXPECT_EQ(memo->sendError("error frame 2", "log 2", false), result);
    EXPECT_EQ(memo->sendPipeMessage("pipe frame"), result);
    EXPECT_EQ(memo->sendBroadcast("broadcast text"), result);

    const std::string target = extendedResourceIDToString(peer("{CONN-9}"));
    ASSERT_EQ(carrier->calls.size(), 4u);
    const auto& c = carrier->calls;
    EXPECT_EQ(c[0].kind, "error");
    EXPECT_EQ(c[0].text, "error frame");
    EXPECT_EQ(c[0].logText, "log text");
    EXPECT_TRUE(c[0].closeConnection);
    EXPECT_EQ(c[1].kind, "error");
    EXPECT_FALSE(c[1].closeConnection);
    EXPECT_EQ(c[2].kind, "pipe");
    EXPECT_EQ(c[2].text, "pipe frame");
    EXPECT_EQ(c[3].kind, "broadcast");
    EXPECT_EQ(c[3].text, "broadcast text");
    for (const auto& call : c) EXPECT_EQ(call.resource, target);
  }
}

TEST(ReplyHandle, CreationChecks) {
  IPtr<RecordingCarrier> carrier(new RecordingCarrier);
  EXPECT_EQ(messageOf([&] { newTinySocketMemo(nullptr, peer()); }),
            "(TTinySocketMemo.Create) The tiny socket interface object is unassigned.");
  EXPECT_EQ(messageOf([&] { newTinySocketMemo(carrier, TExtendedResourceID{}); }),
            "(TTinySocketMemo.Create) The extended resource ID is empty.");
  // Any one field is enough to name a connection.
  TExtendedResourceID onlyConnection;
  onlyConnection.resourceID = "{C}";
  EXPECT_EQ(messageOf([&] { newTinySocketMemo(carrier, onlyConnection); }), "<no exception>");
}

TEST(ReplyHandle, KeepsTheCarrierAliveAfterTheFrameIsGone) {
  // Declared before the handle and therefore destroyed after it, because the carrier still changes
  // this counter when its last reference goes.
  std::atomic<int> deaths{0};
  IPtr<ITinySocketMemoInterface> memo;
  {
    IPtr<RecordingCarrier> carrier(new RecordingCarrier(&deaths));
    auto frame = newFrame(carrier, peer(), requestHeader(""));
    memo = frame->getTinySocketMemoInterface();
  }
  // The local carrier pointer and the frame are gone by now; the handle's own reference keeps the
  // carrier alive for a late answer.
  EXPECT_EQ(deaths.load(), 0);
  EXPECT_TRUE(memo->sendPipeMessage("late answer"));
  memo.reset();
  EXPECT_EQ(deaths.load(), 1);
}

class ReceivedFramePostTest : public msgtest::MessagingTest {};

TEST_F(ReceivedFramePostTest, FramePostedWith1201IsReadBackAndAnswered) {
  // 1201 in decimal is 0x4B1: 4 * 256 + 11 * 16 + 1.
  EXPECT_EQ(WM_NEW_PIPE_MESSAGE, 0x4B1u);
  IPtr<RecordingCarrier> carrier(new RecordingCarrier);
  IPtr<INewPipeMessageFromDataLink> received;
  WindowParams params;
  params.className = "TResultManagerStandIn";
  params.proc = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != WM_NEW_PIPE_MESSAGE) return DefWindowProc(h, msg, wp, lp);
    TMessage m{msg, wp, lp, 0};
    IPtr<IPostMessageUserData> obj;
    parsePostedMessageData(m, WM_NEW_PIPE_MESSAGE, obj);
    // The message carries the general user data interface. Supports asks the same object for its
    // frame interface and stores that in the outer variable, which outlives this call.
    Supports(obj, received);
    return 0;
  };
  HWND window = CreateWindowPlat(params);
  {
    // The local frame pointer ends with this block, before the message is read, so from then on
    // the reference that travels with the message has to keep the frame alive.
    auto frame = newFrame(carrier, peer("{CONN-P}"), requestHeader("CUSTOM_COMMAND_JOB_REQUEST"),
                          "posted body");
    PostMessageWithUserDataIntf(window, WM_NEW_PIPE_MESSAGE, POSTED_WPARAM_INTERFACE, frame);
  }
  MSG m;
  // Equal lower and upper bounds select this message alone. PeekMessage returns at once even if
  // nothing was posted, where GetMessage would wait.
  ASSERT_TRUE(PeekMessage(&m, window, WM_NEW_PIPE_MESSAGE, WM_NEW_PIPE_MESSAGE, PM_REMOVE));
  EXPECT_EQ(m.wParam, POSTED_WPARAM_INTERFACE);
  DispatchMessage(&m);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->getBody(), "posted body");
  EXPECT_EQ(received->getHeaderFields()->getPipeRequestType(), "CUSTOM_COMMAND_JOB_REQUEST");
  EXPECT_TRUE(received->getTinySocketMemoInterface()->sendPipeMessage("reply"));
  ASSERT_EQ(carrier->calls.size(), 1u);
  EXPECT_EQ(carrier->calls[0].resource, extendedResourceIDToString(peer("{CONN-P}")));
  // The handler holds the only reference left.
  auto* inst = dynamic_cast<TInterfacedObject*>(received->getObjectInstance());
  ASSERT_NE(inst, nullptr);
  // inst is a raw pointer and adds no reference. A count of 2 would mean that the reference taken
  // for posting was not released after the read.
  EXPECT_EQ(inst->RefCount(), 1);
  // The procedure captures locals of this test by reference, so the window is destroyed while they
  // still exist.
  DestroyWindow(window);
}

}  // namespace
