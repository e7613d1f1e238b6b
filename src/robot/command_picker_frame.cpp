#include "robot/command_picker_frame.h"

#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"

TFrameCommandPicker::TFrameCommandPicker(TComponent* AOwner) : TFrame(AOwner) {
  lbxScriptFiles = new TListBox(this);
  lbxScriptFiles->SetName("lbxScriptFiles");
  lbxScriptFiles->SetParent(this);
  lbxScriptFiles->SetAlign(alClient);
}

TFrameCommandPicker::~TFrameCommandPicker() { freeScriptObjects(); }

void TFrameCommandPicker::setScriptFileListBox(const TDynamicStringArray& scriptNames,
                                               TOwnedObjectArray objects) {
  if (!objects.empty() && objects.size() != scriptNames.size())
    throw Exception(
        "(TFrameCommandPicker.setScriptFileListBox) Non-nil array of objects passed but the "
        "number of objects does not match the number of strings.");
  TStrings* items = lbxScriptFiles->Items();
  items->BeginUpdate();
  freeScriptObjects();
  stringArrayToListBox(scriptNames, lbxScriptFiles);
  for (size_t i = 0; i < objects.size(); ++i) items->PutObject(int(i), objects[i].release());
  items->EndUpdate();
}

void TFrameCommandPicker::freeScriptObjects() {
  TStrings* items = lbxScriptFiles->Items();
  for (int i = 0; i < items->Count(); ++i) {
    delete items->GetObject(i);
    items->PutObject(i, nullptr);
  }
}
