#pragma once
#include "plat/thread_checker.h"
// ControlIds: the page's numbers for the model's controls and menu items. A number is given on
// first sight and never reused; a control or item freed loses its number (it is watched through
// FreeNotification) and OnFreed tells which number went. What the page
// sends back names a number: find() gives the control only while it is still one of a live
// form's tree, so a message about a control freed meanwhile finds nothing. GUI thread only; it
// never raises.
#include <functional>
#include <memory>
#include <unordered_map>

class TComponent;
class TControl;
class TCustomForm;
class TMainMenu;
class TMenuItem;

namespace webui {

class ControlIds {
 public:
  ControlIds();
  ~ControlIds();
  ControlIds(const ControlIds&) = delete;
  ControlIds& operator=(const ControlIds&) = delete;

  std::function<void(int id)> OnFreed;

  int of(const TControl* c);
  int of(const TMenuItem* m);
  // The live control of a number (on a form of Screen, or the form itself), or nullptr.
  TControl* find(int id) const;
  // The live menu item of a number (under a main menu of a form of Screen), or nullptr.
  TMenuItem* findMenuItem(int id) const;
  // The number when the control has one, else 0 (gives none).
  int known(const TControl* c) const;

 private:
  class Watcher;
  void freed(const TComponent* key);
  int add(const TComponent* key, TComponent* object);
  int next_ = 1;
  std::unique_ptr<Watcher> watcher_;
  std::unordered_map<const TComponent*, int> ids_;
  std::unordered_map<int, const TComponent*> byId_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

// The form's main menu (a TMainMenu it owns), or nullptr.
TMainMenu* mainMenuOf(TCustomForm& form);

}  // namespace webui
