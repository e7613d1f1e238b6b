/*
 * Keeps two kinds of links between components, the owner tree and the mutual free-notification
 * lists, and takes both apart on teardown. InsertComponent and RemoveComponent run Notification on
 * the owner, which passes the news down its owned tree. Free marks the tree csDestroying and frees
 * the contents while overrides still run; the destructor then settles what is left. Handlers may
 * change the lists, so the loops that notify work on a snapshot or read the list anew each round.
 */
#include "vcl/component.h"

#include <algorithm>

#include "plat/thread_checker.h"
#include "rtl/sysutils.h"

namespace {

void eraseOne(std::vector<TComponent*>& v, TComponent* c) {
  auto it = std::find(v.begin(), v.end(), c);
  if (it != v.end()) v.erase(it);
}

}  // namespace

bool IsValidIdent(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
  };
  if (!alpha(s[0])) return false;
  for (char ch : s.substr(1))
    if (!alpha(ch) && !(ch >= '0' && ch <= '9')) return false;
  return true;
}

TComponent::TComponent(TComponent* AOwner) {
  plat::checkGuiThread("TComponent::TComponent");
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // A plain delete arrives without the mark; setting it here also marks the owned components
  // before they are freed.
  if (!HasState(csDestroying)) {
    state_ |= csDestroying;
    TComponent::Destroying();
  }
  // The partner is unlinked on both sides before it is told, so neither list keeps an entry for a
  // pair already handled.
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    eraseOne(c->freeNotifies_, this);
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Free() {
  // Both calls are virtual and must precede delete: once the destructors run, overrides of derived
  // classes no longer take part.
  BeforeDestruction();
  DestroyContents();
  delete this;
}

void TComponent::BeforeDestruction() {
  if (!HasState(csDestroying)) Destroying();
}

void TComponent::Destroying() {
  state_ |= csDestroying;
  for (TComponent* c : components_)
    if (!c->HasState(csDestroying)) c->Destroying();
}

void TComponent::DestroyContents() { DestroyComponents(); }

void TComponent::SetName(const std::string& NewName) {
  if (NewName == name_) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (owner_) owner_->ValidateRename(this, name_, NewName);
  name_ = NewName;
}

void TComponent::ValidateRename(const TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) const {
  // A change of case alone, such as "edit1" to "Edit1", passes without a search. InsertComponent
  // gives "" as the current name, so a named newcomer is looked up.
  if (!AComponent || NewName.empty() || SameText(CurName, NewName)) return;
  if (TComponent* other = FindComponent(NewName); other && other != AComponent)
    throw EComponentError("A component named " + NewName + " already exists");
}

void RaiseListIndexError(int Index) {
  throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= int(components_.size())) RaiseListIndexError(Index);
  return components_[size_t(Index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& v = owner_->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, AName)) return c;
  return nullptr;
}

void TComponent::insertNoNotify(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::removeNoNotify(TComponent* c) {
  eraseOne(components_, c);
  c->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->owner_ == this) return;
  // Checked before the old owner lets go, so a clash throws with the component still where it was.
  ValidateRename(AComponent, "", AComponent->name_);
  if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
  insertNoNotify(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->owner_ != this) return;
  // Sent while AComponent is still listed and its owner set; the link is cut only afterwards.
  Notification(AComponent, opRemove);
  removeNoNotify(AComponent);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Taken out before Free, so opRemove goes round while the component is still whole. Its
    // destructor then finds no owner and sends nothing more there.
    RemoveComponent(c);
    if (c->owner_ == this) removeNoNotify(c);  // a Notification put it back
    c->Free();
  }
}

void TComponent::notifyAll(TComponent* c, TOperation op) {
  // The list may change under a handler: walk by index against a snapshot.
  std::vector<TComponent*> snapshot = components_;
  for (TComponent* x : snapshot)
    if (std::find(components_.begin(), components_.end(), x) != components_.end())
      x->Notification(c, op);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Drops the link in both directions first, so AComponent's destructor has no entry left through
  // which to tell this object again.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  notifyAll(AComponent, Operation);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Components under one owner need no entry, since that owner's RemoveComponent tells them all.
  // Otherwise both sides get one entry, so whichever is freed first can reach the other.
  if (!owner_ || AComponent->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end())
      freeNotifies_.push_back(AComponent);
    if (std::find(AComponent->freeNotifies_.begin(), AComponent->freeNotifies_.end(), this) ==
        AComponent->freeNotifies_.end())
      AComponent->freeNotifies_.push_back(this);
  }
  state_ |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  eraseOne(freeNotifies_, AComponent);
  eraseOne(AComponent->freeNotifies_, this);
}

void TComponent::SetComponentState(TComponentState s, bool on) {
  if (on)
    state_ |= s;
  else
    state_ &= ~s;
}

void TComponent::BeginLoading() {
  state_ |= csLoading;
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::EndLoading() {
  // Taken before Loaded, so components that Loaded adds are not visited and those it removes are
  // skipped by the search below.
  std::vector<TComponent*> snapshot = components_;
  if (HasState(csLoading)) Loaded();
  for (TComponent* c : snapshot)
    if (std::find(components_.begin(), components_.end(), c) != components_.end()) c->EndLoading();
}

void TComponent::Loaded() { state_ &= ~csLoading; }

bool TComponent::GetInterface(const TGUID& IID, void** Obj) {
  return QueryInterface(IID, Obj) == S_OK;
}

HRESULT TComponent::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  // A caster starts from the IInterface pointer. If it yields null, the query ends as
  // E_NOINTERFACE with *obj already cleared.
  IInterface* self = this;
  void* p = nullptr;
  if (iid == IInterface::IID)
    p = self;
  else if (auto caster = rtl_detail::findInterface(iid))
    p = caster(self);
  if (!p) return E_NOINTERFACE;
  *obj = p;
  return S_OK;
}
