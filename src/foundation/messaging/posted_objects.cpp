/*
 * Wraps posting and sending so that a reference-counted object can ride in a window or thread
 * message, and unwraps it on arrival. The sending side puts the IInterface address in lParam with
 * one reference added for the message; the receiving side checks the message number and wParam,
 * adopts that reference and queries for IPostMessageUserData. A carried reference may be adopted
 * only once, so a handler must unwrap a message a single time. Failed posts and sends are raised
 * as OS errors.
 */
#include "foundation/messaging/posted_objects.h"

#include <limits>

#include "foundation/text/numbers_dates.h"
#include "plat/errors.h"
#include "plat/guid_create.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

[[noreturn]] void raiseLastError() {
  const DWORD code = GetLastError();
  RaiseLastOSError(code);
}

}  // namespace

TPostMessageUserData::TPostMessageUserData(const std::string& name)
    : name_(name), count_(0), creationTime_(Now()), id_(createGUID()) {}

int32_t TPostMessageUserData::getAgeInSeconds() { return diffSecs(creationTime_, Now()); }

void TPostMessageUserData::incrementCount() {
  // Tested before the increment, because signed overflow is undefined: at 2147483647 it raises and
  // the count stays.
  if (count_ == std::numeric_limits<int32_t>::max())
    throw Exception("(TPostMessageUserData.incrementCount) The counter would overflow.");
  ++count_;
}

void createGUID(TGUID& guid) {
  if (CoCreateGuid(&guid) != S_OK) throw Exception("(createGUID) Unable to create GUID.");
}

std::string createGUID() {
  TGUID guid;
  createGUID(guid);
  return GUIDToString(guid);
}

// lParam has to hold the IInterface address, as the receiver adopts it as that type; with virtual
// inheritance the IPostMessageUserData address may differ.
void PostMessageWithUserDataIntf(HWND window, UINT message, WPARAM wParam,
                                 IPostMessageUserData* obj) {
  if (!obj) throw Exception("(PostMessageWithUserDataIntf) The interface object is unassigned.");
  // The layer adds the message's reference and gives it back when the post fails.
  if (!PostMessageWithReference(window, message, wParam, static_cast<IInterface*>(obj)))
    raiseLastError();
}

void PostThreadMessageWithUserDataIntf(DWORD threadId, UINT message, WPARAM wParam,
                                       IPostMessageUserData* obj) {
  if (!obj)
    throw Exception("(PostThreadMessageWithUserDataIntf) The interface object is unassigned.");
  if (threadId == 0) throw Exception("(PostThreadMessageWithUserDataIntf) The thread ID is 0.");
  if (!PostThreadMessageWithReference(threadId, message, wParam, static_cast<IInterface*>(obj)))
    raiseLastError();
}

void PostMessageWithUserDataIntf(UINT, WPARAM, IPostMessageUserData*) {
  throw Exception(
      "(PostMessageWithUserDataIntf/1) This should no longer be used as to avoid the "
      "\"hostage WndProc()\" problem.");
}

void PostMessageChecked(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!PostMessage(window, message, wParam, lParam)) raiseLastError();
}

void PostThreadMessageChecked(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!PostThreadMessage(threadId, message, wParam, lParam)) raiseLastError();
}

int32_t SendMessageWithUserDataIntf(HWND window, UINT message, IPostMessageUserData* obj) {
  if (!obj) throw Exception("(SendMessageWithUserDataIntf) The interface object is unassigned.");
  // For a caller holding the one reference, the count goes to 2 below; a handler that adopts
  // brings it back to 1, and so does the release after a failed send.
  IInterface* raw = static_cast<IInterface*>(obj);
  raw->_AddRef();  // the handler's reference
  DWORD_PTR result = 0;
  if (!SendMessageTimeout(window, message, POSTED_WPARAM_INTERFACE, reinterpret_cast<LPARAM>(raw),
                          SMTO_NORMAL, INFINITE, &result)) {
    // Read before _Release, which may run a destructor that changes the thread's last error.
    const DWORD code = GetLastError();
    raw->_Release();  // not delivered: no handler took it
    RaiseLastOSError(code);
  }
  // On 64-bit Windows just the low 32 bits of the handler's result are kept.
  return int32_t(result);
}

void doPostedMessageToUserDataIntf(LPARAM lParam, IPtr<IPostMessageUserData>& obj) {
  obj.reset();
  if (lParam == 0)
    throw Exception(
        "(doPostedMessageToUserDataIntf) Long parameter was not assigned, received pointer "
        "invalid.");
  // Take over the message's reference; the query adds one and the taken-over one goes.
  IPtr<IInterface> carried = IPtr<IInterface>::adopt(AdoptMessageReference(lParam));
  // With the message holding the last reference, the count goes from 1 to 2 here and back to 1
  // when carried ends. An object without the interface leaves obj empty, and carried still gives
  // the message's reference back.
  Supports<IPostMessageUserData>(carried.get(), obj);
}

// Neither this nor the thread form looks at the message number or wParam, so the caller must
// already know that lParam carries an object.
void postedMessageToUserDataIntf(const TMessage& message, IPtr<IPostMessageUserData>& obj) {
  doPostedMessageToUserDataIntf(message.LParam, obj);
}

void threadMessageToUserDataIntf(const MSG& message, IPtr<IPostMessageUserData>& obj) {
  doPostedMessageToUserDataIntf(message.lParam, obj);
}

void parsePostedMessageData(const TMessage& message, UINT expected,
                            IPtr<IPostMessageUserData>& obj) {
  // Emptied first, so a raise below leaves no earlier object in it.
  obj.reset();
  if (message.Msg != expected)
    throw Exception("(parsePostedMessageData) Found windows message(" + UIntToStr(message.Msg) +
                    " expected: " + UIntToStr(expected));
  switch (message.WParam) {
    case POSTED_WPARAM_NONE:
      throw Exception(
          "(parsePostedMessageData) Invalid post message user data parameter received.");
    case POSTED_WPARAM_STRING:
      throw Exception("(parsePostedMessageData) We do not handle string type PostMessage objects.");
    case POSTED_WPARAM_INTERFACE: postedMessageToUserDataIntf(message, obj); return;
    // A notification without an object: obj stays empty and lParam is not read.
    case POSTED_WPARAM_NOTIFICATION: return;
    default:
      throw Exception(
          "(parsePostedMessageData) Posted message user data interface pointer was of a type we "
          "do not know how to handle.");
  }
}

IPtr<IPostMessageUserData> takePostedObject(const TMessage& message, UINT expected,
                                            std::string_view unassignedText) {
  IPtr<IPostMessageUserData> obj;
  parsePostedMessageData(message, expected, obj);
  // Empty here means wParam 5, or wParam 3 with an object that lacks IPostMessageUserData; both
  // raise the same text.
  if (!obj && !unassignedText.empty()) raisePostedObjectError(unassignedText);
  return obj;
}

void raisePostedObjectError(std::string_view text) { throw Exception(std::string(text)); }

TDataBufferHolder::TDataBufferHolder(void* buffer, int32_t length)
    : TPostMessageUserData("TDataBufferHolder"), buffer_(buffer), length_(length) {
  if (length < 0) throw Exception("(TDataBufferHolder.Create) The buffer length is less than 0.");
}

void stringsToPostMessageUserDataArray(const TStrings& strings,
                                       TDynamicPostMessageUserDataIntfArray& out) {
  out.clear();
  for (int i = 0; i < strings.Count(); ++i) out.emplace_back(new TPostMessageUserData(strings[i]));
}

void stringsToPostMessageUserDataArray(const std::vector<std::string>& strings,
                                       TDynamicPostMessageUserDataIntfArray& out) {
  out.clear();
  for (const std::string& s : strings) out.emplace_back(new TPostMessageUserData(s));
}

// Each value becomes a name: -5 gives an object named "-5", and equal values give separate
// objects.
void integersToPostMessageUserDataArray(const std::vector<int32_t>& integers,
                                        TDynamicPostMessageUserDataIntfArray& out) {
  out.clear();
  for (int32_t v : integers) out.emplace_back(new TPostMessageUserData(IntToStr(v)));
}
