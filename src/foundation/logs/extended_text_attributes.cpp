#include "foundation/logs/extended_text_attributes.h"

TJvExtendedTextAttributes::TJvExtendedTextAttributes(TComponent* AOwner) : TComponent(AOwner) {
  font_backcolor.fill(clWhite);
}
