/*
 * Gives controls and menu items lasting numbers and turns a number back into a live object. Two
 * maps hold the pairing in both directions, and add() and freed() change them together. A watcher
 * component hears when a numbered object goes. Lookups never follow a stored pointer: they search
 * the live forms for its address.
 */
#include "webui/control_ids.h"

#include "vcl/forms.h"
#include "vcl/menus.h"

namespace webui {

// Told when a numbered control or item is freed.
class ControlIds::Watcher : public TComponent {
 public:
  explicit Watcher(ControlIds& ids) : TComponent(nullptr), ids_(ids) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // AComponent may be half destroyed: its address is all that is used.
    ids_.freed(AComponent);
  }

 private:
  ControlIds& ids_;
};

ControlIds::ControlIds() : watcher_(std::make_unique<Watcher>(*this)) {}

ControlIds::~ControlIds() {
  // OnFreed goes first, so nothing is reported from here on. The watcher then goes while the maps
  // still exist; left to member order it would outlive them, being declared before them.
  OnFreed = nullptr;
  watcher_.reset();
}

int ControlIds::add(const TComponent* key, TComponent* object) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The counter moves only for a new key: two controls get 1 and 2, and asking for the first again
  // gives 1.
  auto [it, added] = ids_.try_emplace(key, next_);
  if (added) {
    byId_[next_++] = key;
    object->FreeNotification(watcher_.get());
  }
  return it->second;
}

int ControlIds::of(const TControl* c) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return add(c, const_cast<TComponent*>(static_cast<const TComponent*>(c)));
}

int ControlIds::of(const TMenuItem* m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return add(m, const_cast<TComponent*>(static_cast<const TComponent*>(m)));
}

void ControlIds::freed(const TComponent* key) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto it = ids_.find(key);
  if (it == ids_.end()) return;
  const int id = it->second;
  // Both entries go before OnFreed runs, so a handler that looks the number up finds nothing.
  byId_.erase(id);
  ids_.erase(it);
  if (OnFreed) OnFreed(id);
}

int ControlIds::known(const TControl* c) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto it = ids_.find(static_cast<const TComponent*>(c));
  return it == ids_.end() ? 0 : it->second;
}

namespace {

// Walks the tree down from root, never reading the candidate (it may be freed).
TControl* holds(TControl* root, const TComponent* candidate) {
  if (static_cast<const TComponent*>(root) == candidate) return root;
  if (auto* w = dynamic_cast<TWinControl*>(root))
    for (int i = 0; i < w->ControlCount(); ++i)
      if (TControl* c = holds(w->Controls(i), candidate)) return c;
  return nullptr;
}

}  // namespace

TControl* ControlIds::find(int id) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (TControl* c = holds(Screen->Forms(i), it->second)) return c;
  return nullptr;
}

TMenuItem* ControlIds::findMenuItem(int id) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TMainMenu* menu = mainMenuOf(*Screen->Forms(i));
    if (!menu) continue;
    // Only items under a form's main menu are searched, so a popup menu's item gives nullptr even
    // when it has a number.
    for (TMenuItem* m : menu->AllItems())
      if (static_cast<const TComponent*>(m) == it->second) return m;
  }
  return nullptr;
}

TMainMenu* mainMenuOf(TCustomForm& form) {
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* m = dynamic_cast<TMainMenu*>(form.Components(i))) return m;
  return nullptr;
}

}  // namespace webui
