#pragma once
// Screenshots of an X display for the screen plot test. Xlib is kept in
// x_screen.cpp: its macros clash with the test framework's names.
#include <functional>
#include <string>

namespace plottest {

// What is on the screen: the number of mapped top-level windows and the
// white and other pixels inside them.
struct ScreenShot {
  int windows = 0;
  long white = 0;
  long other = 0;
};

// A connection to an X display for screenshots.
class ScreenWatcher {
 public:
  explicit ScreenWatcher(const std::string& display);
  ~ScreenWatcher();
  ScreenWatcher(const ScreenWatcher&) = delete;
  ScreenWatcher& operator=(const ScreenWatcher&) = delete;

  bool connected() const { return display_ != nullptr; }
  ScreenShot shoot();
  // Takes screenshots until done holds (at most 5 seconds: the server draws
  // what a client sent asynchronously); returns the last.
  ScreenShot wait_for(const std::function<bool(const ScreenShot&)>& done);

 private:
  void* display_ = nullptr;
};

}  // namespace plottest
