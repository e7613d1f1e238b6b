#pragma once
// Reference-counted objects that travel between threads and windows in posted messages.
// A message carries one reference of its object (wParam 3, lParam the IInterface* address);
// the handler adopts it with parsePostedMessageData. A failed post or a message discarded with
// its window gives the reference back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"
#include "rtl/datetime.h"
#include "rtl/guid.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"

class TStrings;

// wParam values of posted messages.
inline constexpr WPARAM POSTED_WPARAM_NONE = 0;
inline constexpr WPARAM POSTED_WPARAM_STRING = 1;
inline constexpr WPARAM POSTED_WPARAM_INTERFACE = 3;
inline constexpr WPARAM POSTED_WPARAM_NOTIFICATION = 5;

class IPostMessageUserData : public virtual IInterface {
 public:
  RTL_INTERFACE(IPostMessageUserData, "{32F79C31-F0A7-40B6-AFFD-2221CB20A84D}")
  virtual std::string getName() = 0;
  virtual void setName(const std::string& name) = 0;
  virtual TObject* getObjectInstance() = 0;
  virtual int32_t getCount() = 0;
  virtual TDateTime getCreationTime() = 0;
  virtual void setCreationTime(TDateTime value) = 0;
  virtual int32_t getAgeInSeconds() = 0;
  virtual std::string getPostedBy() = 0;
  virtual void setPostedBy(const std::string& value) = 0;
  virtual std::string getID() = 0;
  virtual void incrementCount() = 0;
};

class TPostMessageUserData : public TInterfacedObject,
                             public virtual IPostMessageUserData,
                             public TObject {
 public:
  RTL_CLASS_NAME(TPostMessageUserData, TObject)
  explicit TPostMessageUserData(const std::string& name);

  std::string getName() override { return name_; }
  void setName(const std::string& name) override { name_ = name; }
  TObject* getObjectInstance() override { return this; }
  int32_t getCount() override { return count_; }
  TDateTime getCreationTime() override { return creationTime_; }
  void setCreationTime(TDateTime value) override { creationTime_ = value; }
  int32_t getAgeInSeconds() override;
  std::string getPostedBy() override { return postedBy_; }
  void setPostedBy(const std::string& value) override { postedBy_ = value; }
  std::string getID() override { return id_; }
  void incrementCount() override;

 protected:
  ~TPostMessageUserData() override = default;

 private:
  std::string name_;
  int32_t count_ = 0;
  TDateTime creationTime_ = 0;
  std::string postedBy_;
  std::string id_;
};

using TDynamicPostMessageUserDataIntfArray = std::vector<IPtr<IPostMessageUserData>>;

// A new GUID from the OS; raises "(createGUID) Unable to create GUID." when that fails.
std::string createGUID();
void createGUID(TGUID& guid);

// --- posting (any thread) ---
// Adds the message's reference and posts; a failed post gives it back and raises the OS error.
void PostMessageWithUserDataIntf(HWND window, UINT message, WPARAM wParam,
                                 IPostMessageUserData* obj);
void PostThreadMessageWithUserDataIntf(DWORD threadId, UINT message, WPARAM wParam,
                                       IPostMessageUserData* obj);
template <class T>
void PostMessageWithUserDataIntf(HWND window, UINT message, WPARAM wParam, const IPtr<T>& obj) {
  PostMessageWithUserDataIntf(window, message, wParam,
                              static_cast<IPostMessageUserData*>(obj.get()));
}
template <class T>
void PostThreadMessageWithUserDataIntf(DWORD threadId, UINT message, WPARAM wParam,
                                       const IPtr<T>& obj) {
  PostThreadMessageWithUserDataIntf(threadId, message, wParam,
                                    static_cast<IPostMessageUserData*>(obj.get()));
}
// Retired form (it addressed the main form): always raises.
[[noreturn]] void PostMessageWithUserDataIntf(UINT message, WPARAM wParam,
                                              IPostMessageUserData* obj);

// Plain posts that raise the OS error on failure.
void PostMessageChecked(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostThreadMessageChecked(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Sends with wParam 3; the handler adopts one reference. Returns the handler's result; a send
// that is not delivered gives the reference back and raises the OS error.
int32_t SendMessageWithUserDataIntf(HWND window, UINT message, IPostMessageUserData* obj);
template <class T>
int32_t SendMessageWithUserDataIntf(HWND window, UINT message, const IPtr<T>& obj) {
  return SendMessageWithUserDataIntf(window, message,
                                     static_cast<IPostMessageUserData*>(obj.get()));
}

// --- receiving (the thread owning the window or queue) ---
void parsePostedMessageData(const TMessage& message, UINT expected,
                            IPtr<IPostMessageUserData>& obj);
void doPostedMessageToUserDataIntf(LPARAM lParam, IPtr<IPostMessageUserData>& obj);
void postedMessageToUserDataIntf(const TMessage& message, IPtr<IPostMessageUserData>& obj);
void threadMessageToUserDataIntf(const MSG& message, IPtr<IPostMessageUserData>& obj);

// What a handler does first: adopts the message's object through parsePostedMessageData (its
// checks and texts) and raises `unassignedText` (an Exception) when the message carries none.
// An empty text lets a message without an object through with nil.
IPtr<IPostMessageUserData> takePostedObject(const TMessage& message, UINT expected,
                                            std::string_view unassignedText);
// Raises the text as an Exception.
[[noreturn]] void raisePostedObjectError(std::string_view text);
// The message's object as the interface T the handler handles: no object raises
// `unassignedText`, an object without T raises `unsupportedText`. The texts are the handler's
// own, beginning "(Class.method)".
template <class T>
IPtr<T> takePostedInterface(const TMessage& message, UINT expected, std::string_view unassignedText,
                            std::string_view unsupportedText) {
  const IPtr<IPostMessageUserData> obj = takePostedObject(message, expected, unassignedText);
  IPtr<T> out;
  if (!Supports<T>(obj.get(), out)) raisePostedObjectError(unsupportedText);
  return out;
}
// The same where a handler has one text for both faults (no object, or not a T).
template <class T>
IPtr<T> takePostedInterface(const TMessage& message, UINT expected,
                            std::string_view unsupportedText) {
  return takePostedInterface<T>(message, expected, unsupportedText, unsupportedText);
}

// --- holders ---
class IOnTimerIntfMessage : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IOnTimerIntfMessage, "{382FB712-17A9-45E6-8475-04D87813EAD9}")
};

class TOnTimerIntfMessage : public TPostMessageUserData, public virtual IOnTimerIntfMessage {
 public:
  RTL_CLASS_NAME(TOnTimerIntfMessage, TPostMessageUserData)
  explicit TOnTimerIntfMessage(const std::string& name) : TPostMessageUserData(name) {}
};

class IPointerHolder : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IPointerHolder, "{DCB22CE8-CCE1-4C28-B78C-967909E5F965}")
  virtual void* getPointer() = 0;
};

class TPointerHolder : public TPostMessageUserData, public virtual IPointerHolder {
 public:
  RTL_CLASS_NAME(TPointerHolder, TPostMessageUserData)
  explicit TPointerHolder(void* pointer)
      : TPostMessageUserData("TPointerHolder"), pointer_(pointer) {}
  void* getPointer() override { return pointer_; }

 private:
  void* pointer_;  // not owned
};

class IDataBufferHolder : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IDataBufferHolder, "{2CFDFE1E-29FF-4BC3-B6AA-0E910BF8ADAB}")
  virtual void* getBuffer() = 0;
  virtual int32_t getLength() = 0;
};

class TDataBufferHolder : public TPostMessageUserData, public virtual IDataBufferHolder {
 public:
  RTL_CLASS_NAME(TDataBufferHolder, TPostMessageUserData)
  TDataBufferHolder(void* buffer, int32_t length);
  void* getBuffer() override { return buffer_; }
  int32_t getLength() override { return length_; }

 private:
  void* buffer_;  // not owned
  int32_t length_;
};

// Plain holders for the object slot of string-list entries; the list's owner frees them.
class TInterfaceHolder : public TObject {
 public:
  RTL_CLASS_NAME(TInterfaceHolder, TObject)
  TInterfaceHolder(IPtr<IInterface> intf, const TGUID& guid)
      : intf_(std::move(intf)), guid_(guid) {}
  const IPtr<IInterface>& getInterface() const { return intf_; }
  const TGUID& getGUID() const { return guid_; }

 private:
  IPtr<IInterface> intf_;
  TGUID guid_;
};

class TStringHolder : public TObject {
 public:
  RTL_CLASS_NAME(TStringHolder, TObject)
  explicit TStringHolder(std::string text) : text(std::move(text)) {}
  std::string text;
};

class TIntegerHolder : public TObject {
 public:
  RTL_CLASS_NAME(TIntegerHolder, TObject)
  explicit TIntegerHolder(int32_t value) : value(value) {}
  int32_t value;
};

// One plain object per entry, named by the string (or the decimal text), in order.
void stringsToPostMessageUserDataArray(const TStrings& strings,
                                       TDynamicPostMessageUserDataIntfArray& out);
void stringsToPostMessageUserDataArray(const std::vector<std::string>& strings,
                                       TDynamicPostMessageUserDataIntfArray& out);
void integersToPostMessageUserDataArray(const std::vector<int32_t>& integers,
                                        TDynamicPostMessageUserDataIntfArray& out);
