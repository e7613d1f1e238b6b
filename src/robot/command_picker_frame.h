#pragma once
// TFrameCommandPicker: the part of the command editing screens that lists the robot's scripts.
// Its list box owns the objects attached to its entries: a refill frees those of the previous
// fill, and so does the frame when it is freed.
//
// GUI thread only. The entries are changed only through setScriptFileListBox, which is what
// keeps the ownership sound; the frame never reads script files itself.
#include <memory>
#include <vector>

#include "foundation/text/text_splitting.h"
#include "vcl/forms.h"
#include "vcl/list_box.h"

// Objects handed to the script list, one per name.
using TOwnedObjectArray = std::vector<std::unique_ptr<TObject>>;

class TFrameCommandPicker : public TFrame {
 public:
  RTL_CLASS_NAME(TFrameCommandPicker, TFrame)
  explicit TFrameCommandPicker(TComponent* AOwner);
  ~TFrameCommandPicker() override;

  TListBox* lbxScriptFiles;

  // Replaces the script list by the names in order, in one update, each with its object when
  // objects are given (an empty array gives none); the objects of the previous fill are freed.
  // Objects whose number differs from the names' raise "(TFrameCommandPicker.
  // setScriptFileListBox) Non-nil array of objects passed but the number of objects does not
  // match the number of strings." and the list is left as it was; the objects given are freed
  // then, as the list would have owned them.
  void setScriptFileListBox(const TDynamicStringArray& scriptNames, TOwnedObjectArray objects = {});
};
