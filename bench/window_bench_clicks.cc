/*
 * Each XClicker holds an X connection from construction to destruction and sends its press and
 * release pairs over it. click() needs an open display, so ok() is asked first.
 */
#include "bench/window_bench_clicks.h"

#include <X11/Xlib.h>

namespace zavrin::bench {

XClicker::XClicker() : display_(XOpenDisplay(nullptr)) {}

XClicker::~XClicker() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void XClicker::click(unsigned long window, int x, int y, int root_x, int root_y, unsigned long time) {
  Display* display = static_cast<Display*>(display_);
  XButtonEvent event{};
  event.display = display;
  event.window = window;
  event.root = DefaultRootWindow(display);
  event.subwindow = None;
  event.x = x;
  event.y = y;
  event.x_root = root_x + x;
  event.y_root = root_y + y;
  event.button = Button1;
  event.same_screen = True;
  event.time = time;
  event.type = ButtonPress;
  XSendEvent(display, window, True, ButtonPressMask, reinterpret_cast<XEvent*>(&event));
  event.type = ButtonRelease;
  // In X, state holds the buttons down just before the event: none for the press, button 1 for the
  // release.
  event.state = Button1Mask;
  event.time = time + 5;
  XSendEvent(display, window, True, ButtonReleaseMask, reinterpret_cast<XEvent*>(&event));
  // XSendEvent only queues its request in Xlib's buffer.
  XFlush(display);
}

}  // namespace zavrin::bench
