// SDL's video, behind the SDL window's opening and closing (window.cpp): the driver chosen for
// it, its start and its end, and the library's version.
#pragma once

// Standard error goes to /dev/null while one lives: what the window libraries write there while
// video starts (a refused X connection, say) is no message of the viewer's, and a failure still
// shows as the console line.
class QuietErrors {
 public:
  QuietErrors();
  ~QuietErrors();
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  int Saved;  // standard error as it was, or -1
};

// Points SDL at the drivers that can show a window here, in SDL's order: X11 where DISPLAY names
// a display, Wayland where WAYLAND_DISPLAY does and there is a runtime folder (probing any other
// only makes its library complain on standard error). SDL_VIDEODRIVER, when set, is the user's
// choice; Offscreen picks SDL's offscreen driver, the tests' own. False when none can be had.
[[nodiscard]] bool ChooseVideoDrivers(bool Offscreen);

// Starts SDL's video, its signal handlers and accelerated window framebuffer left out; false
// when it fails.
[[nodiscard]] bool StartVideo();

// Whether the driver SDL chose shows a window (those that draw into memory only, such as dummy,
// offscreen and evdev, do not), or with Offscreen is the offscreen driver.
[[nodiscard]] bool VideoShowsAWindow(bool Offscreen);

// Ends SDL, and with it what video started on the side (its D-Bus link).
void StopVideo();
