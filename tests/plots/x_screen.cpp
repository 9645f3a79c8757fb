/*
 * Keeps one Xlib connection from construction to destruction; shoot() flushes it, lists the root
 * window's children, counts the viewable ones and sorts every pixel inside them into white or
 * other, and wait_for() repeats shoot() until a condition holds or the tries run out.
 */
#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace plottest {

ScreenWatcher::ScreenWatcher(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
}

ScreenWatcher::~ScreenWatcher() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

ScreenShot ScreenWatcher::shoot() {
  ScreenShot s;
  auto* d = static_cast<Display*>(display_);
  if (d == nullptr) return s;
  // Flushes queued requests and waits for the server, so the tree and pixels reflect what clients
  // have sent so far.
  XSync(d, False);
  const Window root = DefaultRootWindow(d);
  Window r, parent, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, root, &r, &parent, &children, &n) == 0) return s;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes wa;
    if (XGetWindowAttributes(d, children[i], &wa) == 0 || wa.map_state != IsViewable) continue;
    ++s.windows;
    // The image is read from the root at the window's position, so it shows whatever is visible
    // over that area.
    XImage* im = XGetImage(d, root, wa.x, wa.y, static_cast<unsigned>(wa.width),
                           static_cast<unsigned>(wa.height), AllPlanes, ZPixmap);
    if (im == nullptr) continue;
    // Only the low 24 bits are compared, so a pixel of 0xffffff counts as white and any other
    // colour as other.
    for (int y = 0; y < wa.height; ++y)
      for (int x = 0; x < wa.width; ++x)
        ((XGetPixel(im, x, y) & 0xffffff) == 0xffffff ? s.white : s.other)++;
    XDestroyImage(im);
  }
  if (children != nullptr) XFree(children);
  return s;
}

ScreenShot ScreenWatcher::wait_for(const std::function<bool(const ScreenShot&)>& done) {
  ScreenShot s;
  // Fifty tries 100 ms apart give the five-second limit; if done never holds, the last shot is
  // still returned.
  for (int i = 0; i < 50; ++i) {
    s = shoot();
    if (done(s)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return s;
}

}  // namespace plottest
