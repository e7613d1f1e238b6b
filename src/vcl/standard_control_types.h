#pragma once
// The types the standard controls share: alignments, styles, owner-draw states and
// events, and the edit-control messages edits and memos answer. Plain values, any thread.
#include <cstdint>
#include <functional>

#include "plat/messages.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;
enum TTextLayout { tlTop, tlCenter, tlBottom };
// bsNone or bsSingle.
using TBorderStyle = TFormBorderStyle;
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TListBoxStyle {
  lbStandard,
  lbOwnerDrawFixed,
  lbOwnerDrawVariable,
  lbVirtual,
  lbVirtualOwnerDraw
};
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};

using TOwnerDrawState = unsigned;
inline constexpr TOwnerDrawState odSelected = 0x0001;
inline constexpr TOwnerDrawState odGrayed = 0x0002;
inline constexpr TOwnerDrawState odDisabled = 0x0004;
inline constexpr TOwnerDrawState odChecked = 0x0008;
inline constexpr TOwnerDrawState odFocused = 0x0010;
inline constexpr TOwnerDrawState odDefault = 0x0020;
inline constexpr TOwnerDrawState odComboBoxEdit = 0x1000;

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// Edit-control messages the edits and memos answer through Perform/SendMessage.
inline constexpr UINT EM_GETSEL =
    0x00B0;  // Result MAKELONG(start, end); WParam/LParam: DWORD* or 0
inline constexpr UINT EM_SETSEL = 0x00B1;   // WParam start (-1: no selection), LParam end (-1: end)
inline constexpr UINT EM_GETRECT = 0x00B2;  // LParam: TRect*
inline constexpr UINT EM_SETRECT = 0x00B3;  // LParam: TRect* (0: the client rectangle)
inline constexpr UINT EM_SETRECTNP = 0x00B4;
inline constexpr UINT EM_LINESCROLL = 0x00B6;  // LParam: lines to scroll
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;  // lines including an empty last one, at least 1
inline constexpr UINT EM_LINEINDEX = 0x00BB;     // WParam line (-1: the caret's); -1 past the end
inline constexpr UINT EM_LINELENGTH = 0x00C1;    // WParam: a character position
inline constexpr UINT EM_REPLACESEL = 0x00C2;    // LParam: const char*
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;  // WParam position (-1: the caret's)
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT WM_VSCROLL = 0x0115;  // WParam SB_TOP / SB_BOTTOM
inline constexpr WPARAM SB_TOP = 6;
inline constexpr WPARAM SB_BOTTOM = 7;
