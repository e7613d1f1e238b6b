#pragma once
// TImageList: a numbered list of pictures of one size that controls copy from (the LED frames'
// ON and OFF pictures, for instance). The headless model holds the bitmaps; nothing is drawn.
// GUI thread only, like every component; it never changes the pictures it hands out.
#include <memory>
#include <vector>

#include "vcl/component.h"
#include "vcl/extctrls.h"
#include "vcl/graphics.h"

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  ~TImageList() override;
  RTL_CLASS_NAME(TImageList, TComponent)

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Sets the size of the pictures; the list must be empty (it raises EInvalidOperation
  // "Image list is not empty" otherwise).
  void SetSize(int AWidth, int AHeight);
  int Count() const { return int(images_.size()); }

  // Adds a copy of the bitmap, sized to the list's pictures; returns its index.
  int Add(const TBitmap& Image);
  // Copies picture Index into Image; an index outside the list raises EInvalidOperation
  // "Image index out of range".
  void GetBitmap(int Index, TBitmap* Image) const;

 private:
  int width_ = 16;
  int height_ = 16;
  std::vector<std::unique_ptr<TBitmap>> images_;
};

// Adds a picture of the list's size filled with one colour; returns its index.
int addSolidPicture(TImageList& list, TColor color);

// Shows picture Index of the list in the image: copies it into the image's picture and repaints
// the image.
void showImageListPicture(const TImageList& list, int Index, TImage& image);
