#pragma once
// TComponent: the owner tree of the class library. An owner owns and frees its components
// (in reverse creation order); names are unique among an owner's components without regard to
// case. Components are reached by name (FindComponent) and by interface (GetInterface/Supports);
// they are not reference counted (_AddRef/_Release do nothing). GUI thread only.
//
// Freeing: Free() runs BeforeDestruction (csDestroying, Destroying, a form's OnDestroy) and frees
// the owned components while the whole object still exists, then deletes it. A plain `delete`
// is allowed and does the rest, but skips BeforeDestruction's events.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/thread_checker.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"

// Raises EListError "List index out of bounds (<Index>)": the error of every list of the
// components and controls.
[[noreturn]] void RaiseListIndexError(int Index);

class TComponent;

enum TOperation { opInsert, opRemove };

// ComponentState bits.
using TComponentState = unsigned;
inline constexpr TComponentState csLoading = 0x0001;
inline constexpr TComponentState csReading = 0x0002;
inline constexpr TComponentState csWriting = 0x0004;
inline constexpr TComponentState csDestroying = 0x0008;
inline constexpr TComponentState csDesigning = 0x0010;  // never set here
inline constexpr TComponentState csAncestor = 0x0020;
inline constexpr TComponentState csUpdating = 0x0040;
inline constexpr TComponentState csFixups = 0x0080;
inline constexpr TComponentState csFreeNotification = 0x0100;
inline constexpr TComponentState csInline = 0x0200;

// The class library's plain event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a method to an event: OnShow = EventOf(this, &TfrmMain::FormShow);
template <class C, class R, class... A>
std::function<R(A...)> EventOf(C* obj, R (C::*method)(A...)) {
  return [obj, method](A... a) -> R { return (obj->*method)(std::forward<A>(a)...); };
}

class TComponent : public TObject, public virtual IInterface {
 public:
  explicit TComponent(TComponent* AOwner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;
  RTL_CLASS_NAME(TComponent, TObject)

  // Frees the component: BeforeDestruction, owned components, then the object. Null-safe form:
  // FreeAndNil(p).
  void Free();

  // Called by Construct/CreateForm after the constructor of the most derived class returned
  // (a form runs its OnCreate here).
  virtual void AfterConstruction() {}
  // Called by Free before anything is freed: sets csDestroying and calls Destroying.
  virtual void BeforeDestruction();

  // Name: a valid identifier or "", unique (without regard to case) among the owner's
  // components; "" may repeat. Raises EComponentError "A component named <Name> already exists"
  // or "'<Name>' is not a valid component name".
  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& NewName);

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int Index) const;  // raises EListError out of range
  int ComponentIndex() const;               // position in the owner's list, -1 without owner
  // A directly owned component by name (without regard to case); nullptr when none or "".
  TComponent* FindComponent(std::string_view AName) const;

  // Moves a component into this owner's list (its name must be unique here); the owner and its
  // components are told (opInsert). RemoveComponent takes it out (opRemove) without freeing.
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Frees the owned components, last first.
  void DestroyComponents();

  // AComponent will call Notification(this, opRemove) on it when it is freed (and vice versa).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  TComponentState ComponentState() const { return state_; }
  bool HasState(TComponentState s) const { return (state_ & s) != 0; }
  // Loading: BeginLoading sets csLoading; EndLoading clears it and calls Loaded (as after a
  // form's resources were read).
  void BeginLoading();
  void EndLoading();

  intptr_t Tag = 0;

  // Interface query by GUID (the object's own interfaces); no reference counting.
  bool GetInterface(const TGUID& IID, void** Obj);
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // Told when AComponent is inserted into or removed (or freed) from this owner, and when a
  // component that this one registered with FreeNotification is freed. The base forwards to
  // every owned component; overrides call it.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 protected:
  virtual void Loaded();
  virtual void Destroying();
  // Frees what this object holds before its own destruction (owned components; a windowed
  // control also its child controls). Free calls it before delete; destructors call it again.
  virtual void DestroyContents();
  void SetComponentState(TComponentState s, bool on);
  // Validates a name for this owner (clash/identifier rules); raises EComponentError.
  void ValidateRename(const TComponent* AComponent, const std::string& CurName,
                      const std::string& NewName) const;
  // The GUI thread, on which every component is made (the constructor checks it): a derived
  // class opens each operation its header gives the GUI thread with
  // HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread()).
  const plat::ThreadChecker& ownerThread() const { return ownerThread_; }

 private:
  void insertNoNotify(TComponent* c);
  void removeNoNotify(TComponent* c);
  void notifyAll(TComponent* c, TOperation op);

  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  TComponentState state_ = 0;
  plat::ThreadChecker ownerThread_;
};

// Frees the component (if any) and clears the pointer first.
template <class T>
void FreeAndNil(T*& p) {
  T* q = p;
  p = nullptr;
  if (q) q->Free();
}

// Constructs a component and calls its AfterConstruction (a form's OnCreate).
template <class T, class... Args>
T* Construct(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    obj->Free();
    throw;
  }
  return obj;
}

bool IsValidIdent(std::string_view s);
