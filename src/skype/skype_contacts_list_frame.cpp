/*
 * Shows Skype names in one list box and answers questions about them. Both setContactList
 * overloads refuse a nil source, then hand fillList a count and a function that gives the name at
 * an index, so the two sources share one filling path. The lookups and the selection work straight
 * on the list box, which is the one place the frame holds the names. Its operations expect the
 * frame's owner thread.
 */
#include "skype/skype_contacts_list_frame.h"

#include "foundation/messaging/message_numbers.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kWhere = "(TframeSkypeContactsList.";

// Fills the list box with count names, inside one update.
template <class NameAt>
void fillList(TListBox* list, int32_t count, NameAt nameAt) {
  TStrings* items = list->Items();
  // BeginUpdate needs its EndUpdate even when nameAt raises, so the catch ends the update and
  // passes the error on; the names added before it stay in the list.
  items->BeginUpdate();
  try {
    items->Clear();
    for (int32_t i = 0; i < count; ++i) items->Add(nameAt(i));
  } catch (...) {
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
}

}  // namespace

TframeSkypeContactsList::TframeSkypeContactsList(TComponent* AOwner) : TFrame(AOwner) {
  SetName("frameSkypeContactsList");
  lstSkypeContactsList = newNamedChild<TListBox>(this, this, "lstSkypeContactsList");
  lstSkypeContactsList->SetAlign(alClient);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeSkypeContactsList::WMFrameStartUp);
}

void TframeSkypeContactsList::WMFrameStartUp(TMessage&) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // A repeated start-up message must not wipe a list that setContactList has filled in the
  // meantime.
  if (started_) return;
  started_ = true;
  lstSkypeContactsList->Clear();
}

void TframeSkypeContactsList::setContactList(const IPtr<ISKD_SkypeContactsList>& contacts) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  if (!contacts)
    throw Exception(std::string(kWhere) +
                    "setContactList) Skype contacts list object is unassigned.");
  fillList(lstSkypeContactsList, contacts->getContactCount(),
           [&](int32_t i) { return contacts->getSkypeContactByNdx(i)->getSkypeName(); });
}

void TframeSkypeContactsList::setContactList(
    const IPtr<ISKD_SkypeUserSearchResults>& searchResults) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  if (!searchResults)
    throw Exception(std::string(kWhere) +
                    "setContactList) Skype search results object is unassigned.");
  fillList(lstSkypeContactsList, searchResults->getUserCount(),
           [&](int32_t i) { return searchResults->getSkypeUserByNdx(i); });
}

bool TframeSkypeContactsList::hasSelection() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // ItemIndex is -1 when nothing is selected, so both ends are tested before getSelectedName uses
  // the index.
  const int index = lstSkypeContactsList->ItemIndex();
  return index >= 0 && index < lstSkypeContactsList->Count();
}

std::string TframeSkypeContactsList::getSelectedName() const {
  return hasSelection() ? lstSkypeContactsList->Items()->Get(lstSkypeContactsList->ItemIndex())
                        : std::string();
}

int32_t TframeSkypeContactsList::getCount() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  return lstSkypeContactsList->Count();
}

bool TframeSkypeContactsList::containsName(const std::string& name) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  return lstSkypeContactsList->Items()->IndexOf(name) >= 0;
}

void TframeSkypeContactsList::selectContactByIndex(int32_t index) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // With 3 names, 0 to 2 pass; -1 and 3 raise and leave the selection as it was.
  if (index < 0 || index >= getCount())
    throw Exception(std::string(kWhere) + "selectContactByIndex) Invalid index; " +
                    IntToStr(index));
  lstSkypeContactsList->SetItemIndex(index);
}
