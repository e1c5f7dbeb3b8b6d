/*
 * Reads a toplevel's window manager properties over Tk's own X connection: wrapper_id finds the
 * wrapper as the X parent of Tk's window, and both property readers address their requests to it.
 */
#include "x_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <tk.h>

namespace zavrin::test {
namespace {

Display* display_of(tk::Interp& interp) { return Tk_Display(Tk_MainWindow(interp.raw())); }

}  // namespace

unsigned long wrapper_id(tk::Interp& interp, const std::string& window) {
  // Lets Tk create and map the wrapper before its id is asked for.
  interp.call({"update"});
  // Base 0 accepts the 0x prefix of Tk's window ids.
  const Window inner = static_cast<Window>(std::stoul(interp.call({"winfo", "id", window}), nullptr, 0));
  // Without a window manager nothing reparents the wrapper: it is the
  // toplevel's X parent.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_of(interp), inner, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

std::string wrapper_property(tk::Interp& interp, const std::string& window, const char* name) {
  Display* display = display_of(interp);
  const Window wrapper = wrapper_id(interp, window);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  // The length counts 32-bit units, so at most 262144 bytes are read.
  if (XGetWindowProperty(display, wrapper, property, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) != Success ||
      data == nullptr) {
    return std::string();
  }
  // Only 8-bit data counts as text; other formats give an empty string.
  std::string bytes(reinterpret_cast<const char*>(data), format == 8 ? items : 0);
  XFree(data);
  return bytes;
}

unsigned long transient_for(tk::Interp& interp, const std::string& window) {
  Window master = 0;
  if (!XGetTransientForHint(display_of(interp), wrapper_id(interp, window), &master)) return 0;
  return master;
}

}  // namespace zavrin::test
