// What the window manager reads from one of our toplevels: the properties
// of its wrapper, the X window Tk puts around every toplevel and hands to
// the window manager (what `xprop -id <wrapper>` prints).
#pragma once

#include <string>

#include "ui/tk/interp.h"

namespace zavrin::test {

// The X id of the wrapper of the toplevel `window` (mapped first, if need be).
unsigned long wrapper_id(tk::Interp& interp, const std::string& window);

// The bytes of the wrapper's property `name` (e.g. "_NET_WM_NAME"); empty
// when the wrapper has no such property.
std::string wrapper_property(tk::Interp& interp, const std::string& window, const char* name);

// The window id held by the wrapper's WM_TRANSIENT_FOR, or 0 without one.
unsigned long transient_for(tk::Interp& interp, const std::string& window);

}  // namespace zavrin::test
