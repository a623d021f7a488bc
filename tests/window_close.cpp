#include "window_close.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

std::shared_ptr<void> HoldDisplay(const std::string& DisplayName, double TimeoutSeconds) {
  const auto Deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
  while (true) {
    if (Display* X = XOpenDisplay(DisplayName.c_str())) return {X, XCloseDisplay};
    if (std::chrono::steady_clock::now() >= Deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool SendWindowClose(const std::string& DisplayName, unsigned long Window) {
  Display* X = XOpenDisplay(DisplayName.c_str());
  if (X == nullptr) return false;
  XEvent Event = {};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Window;
  Event.xclient.message_type = XInternAtom(X, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(XInternAtom(X, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  const bool Sent = XSendEvent(X, Window, False, NoEventMask, &Event) != 0;
  XCloseDisplay(X);
  return Sent;
}

bool DestroyWindowFromOutside(const std::string& DisplayName, unsigned long Window) {
  Display* X = XOpenDisplay(DisplayName.c_str());
  if (X == nullptr) return false;
  XDestroyWindow(X, Window);
  XCloseDisplay(X);  // sends the request
  return true;
}

bool SendDragMessage(const std::string& DisplayName, unsigned long Window, const char* Type,
                     std::array<long, 4> Data) {
  Display* X = XOpenDisplay(DisplayName.c_str());
  if (X == nullptr) return false;
  const ::Window Gone = XCreateSimpleWindow(X, DefaultRootWindow(X), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(X, Gone);
  XEvent Event = {};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Window;
  Event.xclient.message_type = XInternAtom(X, Type, False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(Gone);
  for (size_t I = 0; I < Data.size(); ++I) Event.xclient.data.l[I + 1] = Data[I];
  const bool Sent = XSendEvent(X, Window, False, NoEventMask, &Event) != 0;
  XCloseDisplay(X);
  return Sent;
}
