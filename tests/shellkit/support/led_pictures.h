#pragma once
// What an LED image shows: the index of the image-list picture it holds now, found by the
// colour of its first pixel (each picture of the lists in these tests has a colour of its own),
// and an image list whose picture i is the colour RGB(i + 1, 0, 0).
#include "shellkit/image_list.h"
#include "vcl/extctrls.h"

namespace servertest {

// -1 when the image is empty or shows no picture of the list.
inline int shownPicture(TImage& image, const TImageList& list) {
  auto* shown = dynamic_cast<TBitmap*>(image.Picture()->Graphic());
  if (!shown || shown->Width() == 0) return -1;
  for (int i = 0; i < list.Count(); ++i) {
    TBitmap picture;
    list.GetBitmap(i, &picture);
    if (picture.PixelColor(0, 0) == shown->PixelColor(0, 0)) return i;
  }
  return -1;
}

inline void fillNumberedPictures(TImageList& list, int count) {
  list.SetSize(4, 4);
  for (int i = 0; i < count; ++i) {
    TBitmap picture(4, 4);
    picture.Canvas()->Brush()->SetColor(RGB(uint8_t(i + 1), 0, 0));
    picture.Canvas()->FillRect(TRect{0, 0, 4, 4});
    list.Add(picture);
  }
}

}  // namespace servertest
