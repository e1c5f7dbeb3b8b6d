// Left-button clicks sent to a window from an X connection of their own, as
// a user's clicks reach the program: through the X server and the event
// loop, not through Tcl. Kept apart because Xlib's macros (None, Bool,
// Status) clash with ordinary C++ names.
#pragma once

namespace zavrin::bench {

class XClicker {
 public:
  // Opens the display named by DISPLAY; ok() tells whether that worked.
  XClicker();
  ~XClicker();
  XClicker(const XClicker&) = delete;
  XClicker& operator=(const XClicker&) = delete;

  bool ok() const { return display_ != nullptr; }

  // A press and, `time` + 5 ms later by its event time, a release of the
  // left button at (x, y) inside `window`, whose top left corner lies at
  // (root_x, root_y) on the screen. Both are flushed to the server.
  void click(unsigned long window, int x, int y, int root_x, int root_y, unsigned long time);

 private:
  void* display_;
};

}  // namespace zavrin::bench
