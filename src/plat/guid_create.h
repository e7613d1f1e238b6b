#pragma once
// New GUIDs from the kernel's random source, in the random (version 4) layout. Any thread; each
// thread draws from a pool of its own that one call of the source fills for 256 GUIDs.
#include <functional>

#include "rtl/guid.h"
#include "rtl/interfaces.h"

// S_OK with a new GUID; E_POINTER for a null pointer; E_FAIL when no random bytes could be had.
HRESULT CoCreateGuid(TGUID* guid);

namespace plat {

// Replaces where CoCreateGuid gets its GUIDs: the source fills the GUID as is (no layout bits
// are added) or returns false for a failure. nullptr restores the kernel's random source.
void setGuidSource(std::function<bool(TGUID&)> source);

}  // namespace plat
