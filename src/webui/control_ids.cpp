#include "webui/control_ids.h"

#include "vcl/forms.h"
#include "vcl/menus.h"

namespace webui {

int ControlIds::of(const TControl* c) {
  auto [it, added] = ids_.try_emplace(c, next_);
  if (added) byId_[next_++] = c;
  return it->second;
}

int ControlIds::of(const TMenuItem* m) {
  auto [it, added] = ids_.try_emplace(m, next_);
  if (added) byId_[next_++] = m;
  return it->second;
}

int ControlIds::known(const TControl* c) const {
  auto it = ids_.find(c);
  return it == ids_.end() ? 0 : it->second;
}

void ControlIds::forget(const TControl* c) {
  auto it = ids_.find(c);
  if (it == ids_.end()) return;
  byId_.erase(it->second);
  ids_.erase(it);
}

namespace {

// Walks the tree down from root, never reading the candidate (it may be freed).
TControl* holds(TControl* root, const void* candidate) {
  if (static_cast<const void*>(root) == candidate) return root;
  if (auto* w = dynamic_cast<TWinControl*>(root))
    for (int i = 0; i < w->ControlCount(); ++i)
      if (TControl* c = holds(w->Controls(i), candidate)) return c;
  return nullptr;
}

}  // namespace

TControl* ControlIds::find(int id) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (TControl* c = holds(Screen->Forms(i), it->second)) return c;
  return nullptr;
}

TMenuItem* ControlIds::findMenuItem(int id) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TMainMenu* menu = mainMenuOf(*Screen->Forms(i));
    if (!menu) continue;
    for (TMenuItem* m : menu->AllItems())
      if (static_cast<const void*>(m) == it->second) return m;
  }
  return nullptr;
}

TMainMenu* mainMenuOf(TCustomForm& form) {
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* m = dynamic_cast<TMainMenu*>(form.Components(i))) return m;
  return nullptr;
}

}  // namespace webui
