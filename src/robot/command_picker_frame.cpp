/*
 * Shows script names in a list box that fills the frame and can attach an object to each. The
 * entries hold bare pointers, so their objects are freed by hand, before a refill and in the
 * destructor.
 */
#include "robot/command_picker_frame.h"

#include "foundation/settings/files_folders.h"
#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"

TFrameCommandPicker::TFrameCommandPicker(TComponent* AOwner) : TFrame(AOwner) {
  lbxScriptFiles = new TListBox(this);
  lbxScriptFiles->SetName("lbxScriptFiles");
  lbxScriptFiles->SetParent(this);
  lbxScriptFiles->SetAlign(alClient);
}

TFrameCommandPicker::~TFrameCommandPicker() { freeStringListObjects(lbxScriptFiles->Items()); }

void TFrameCommandPicker::setScriptFileListBox(const TDynamicStringArray& scriptNames,
                                               TOwnedObjectArray objects) {
  if (!objects.empty() && objects.size() != scriptNames.size())
    throw Exception(
        "(TFrameCommandPicker.setScriptFileListBox) Non-nil array of objects passed but the "
        "number of objects does not match the number of strings.");
  TStrings* items = lbxScriptFiles->Items();
  items->BeginUpdate();
  freeStringListObjects(items);
  stringArrayToListBox(scriptNames, lbxScriptFiles);
  // release() passes object i to entry i, so the array no longer frees it; an empty array attaches
  // nothing.
  for (size_t i = 0; i < objects.size(); ++i) items->PutObject(int(i), objects[i].release());
  items->EndUpdate();
}
