/*
 * Stores its own copies of bitmaps at one common size and hands out copies by index. SetSize has
 * to come before the first Add, because a list that holds pictures refuses it. Indices start at 0
 * and follow the order of adding.
 */
#include "shellkit/image_list.h"

#include "rtl/exception.h"

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() = default;

void TImageList::SetSize(int AWidth, int AHeight) {
  if (!images_.empty()) throw EInvalidOperation("Image list is not empty");
  width_ = AWidth;
  height_ = AHeight;
}

int TImageList::Add(const TBitmap& Image) {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(Image);
  // Comes after Assign, so that the list's size and not the source's is the one that stays.
  copy->SetSize(width_, height_);
  images_.push_back(std::move(copy));
  return int(images_.size()) - 1;
}

void TImageList::GetBitmap(int Index, TBitmap* Image) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Image index out of range");
  Image->Assign(*images_[size_t(Index)]);
}

int addSolidPicture(TImageList& list, TColor color) {
  TBitmap picture(list.Width(), list.Height());
  picture.Canvas()->Brush()->SetColor(color);
  picture.Canvas()->FillRect(TRect{0, 0, list.Width(), list.Height()});
  return list.Add(picture);
}

void showImageListPicture(const TImageList& list, int Index, TImage& image) {
  TBitmap picture;
  list.GetBitmap(Index, &picture);
  image.Picture()->SetBitmap(&picture);
  image.Repaint();
}
