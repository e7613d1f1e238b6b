#pragma once
// TframeSkypeContactsList: one list box of Skype names for the user to pick from, filled from
// the user's authorized contacts or from the results of a Skype user search, in the order the
// object holds them. Both programs place it (the contacts wizard, the remote server access
// wizard's search results); the lookups ignore letter case, as the list box's do. The frame's
// first start-up message clears the list; later ones do nothing.
//
// GUI thread only. It never sends anything to Skype: it shows what it is handed.
#include <cstdint>
#include <string>

#include "foundation/messaging/window_messages.h"
#include "plat/messages.h"
#include "skype/skype_parser_interfaces.h"
#include "vcl/forms.h"
#include "vcl/list_box.h"

class TframeSkypeContactsList : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeSkypeContactsList, TFrame)
  explicit TframeSkypeContactsList(TComponent* AOwner);

  TListBox* lstSkypeContactsList;

  // Clears the list and adds the handle of each contact, inside one update. Nil raises
  // "(TframeSkypeContactsList.setContactList) Skype contacts list object is unassigned."
  void setContactList(const IPtr<ISKD_SkypeContactsList>& contacts);
  // The same with each name of a user search. Nil raises "(TframeSkypeContactsList.
  // setContactList) Skype search results object is unassigned."
  void setContactList(const IPtr<ISKD_SkypeUserSearchResults>& searchResults);

  bool hasSelection() const;
  // The selected name, or empty.
  std::string getSelectedName() const;
  bool isEmpty() const { return getCount() == 0; }
  int32_t getCount() const;
  // Whether the list holds the name, in any letter case.
  bool containsName(const std::string& name) const;
  // Selects item index; outside 0..count-1 raises "(TframeSkypeContactsList.
  // selectContactByIndex) Invalid index; " and the index.
  void selectContactByIndex(int32_t index);

  bool started() const { return started_; }

  // IShutdownNotification: nothing to release.
  void notifyShutdown() override {}

 private:
  void WMFrameStartUp(TMessage& message);

  bool started_ = false;
};
