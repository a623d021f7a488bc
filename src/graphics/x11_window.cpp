#include "graphics/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#undef min
#undef max

#include <array>
#include <span>

#include "platform/process_exit.h"

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

struct XGuard {
  Window Own = 0;
  std::array<Atom, 6> DragMessages = {};
  WireToEvent ConvertClientMessage = nullptr;
  WireToEvent ConvertDestroyNotify = nullptr;
};

XGuard Guard;

// Xlib's own handlers would print and call exit, whose destructors can hang on a dead
// connection: the run ends at once with its own code.
extern "C" int OnDisplayLost(Display*) { EndProcess(ExitCode::DisplayLost); }

extern "C" int OnXError(Display*, XErrorEvent* Error) {
  const bool OwnWindowGone = Guard.Own != 0 &&
                             (Error->error_code == BadWindow || Error->error_code == BadDrawable) &&
                             Error->resourceid == Guard.Own;
  if (OwnWindowGone) EndProcess(ExitCode::DisplayLost);
  return 0;
}

// A message SDL would act on is converted and then dropped: False keeps it out of the queue.
extern "C" Bool ConvertClientMessage(Display* Connection, XEvent* Event, xEvent* Wire) {
  if (Guard.ConvertClientMessage(Connection, Event, Wire) == False) return False;
  for (const Atom Message : Guard.DragMessages) {
    if (Event->xclient.message_type == Message) return False;
  }
  return True;
}

extern "C" Bool ConvertDestroyNotify(Display* Connection, XEvent* Event, xEvent* Wire) {
  if (Guard.ConvertDestroyNotify(Connection, Event, Wire) == False) return False;
  if (Event->xdestroywindow.window == Guard.Own) EndProcess(ExitCode::DisplayLost);
  return True;
}

}  // namespace

void GuardXWindow(_XDisplay* Connection, unsigned long Own) {
  Guard.Own = Own;
  const char* const Names[] = {"XdndEnter", "XdndPosition", "XdndStatus",
                               "XdndLeave", "XdndDrop",     "XdndFinished"};
  for (size_t I = 0; I < Guard.DragMessages.size(); ++I)
    Guard.DragMessages[I] = XInternAtom(Connection, Names[I], False);
  XSetIOErrorHandler(OnDisplayLost);
  XSetErrorHandler(OnXError);
  // Each converter wraps the one it replaces, unless that is already its own (guarded before).
  const auto Install = [Connection](int Type, WireToEvent Own, WireToEvent& Replaced) {
    const WireToEvent Previous = XESetWireToEvent(Connection, Type, Own);
    if (Previous != Own) Replaced = Previous;
  };
  Install(ClientMessage, ConvertClientMessage, Guard.ConvertClientMessage);
  Install(DestroyNotify, ConvertDestroyNotify, Guard.ConvertDestroyNotify);
}

void ReleaseXWindow() { Guard.Own = 0; }

std::optional<unsigned long> EightBitVisual(_XDisplay* Connection) {
  XVisualInfo Wanted = {};
  Wanted.screen = DefaultScreen(Connection);
  Wanted.c_class = TrueColor;
  Wanted.red_mask = 0xFF0000;
  Wanted.green_mask = 0xFF00;
  Wanted.blue_mask = 0xFF;
  int Count = 0;
  XVisualInfo* Found = XGetVisualInfo(Connection,
                                      VisualScreenMask | VisualClassMask | VisualRedMaskMask |
                                          VisualGreenMaskMask | VisualBlueMaskMask,
                                      &Wanted, &Count);
  if (Found == nullptr) return std::nullopt;
  std::optional<unsigned long> Best;
  int BestDepth = 0;
  for (const XVisualInfo& V : std::span(Found, static_cast<size_t>(Count))) {
    if (V.depth == 24 || (V.depth == 32 && BestDepth != 24)) {  // 24 bits where the screen has it
      Best = V.visualid;
      BestDepth = V.depth;
    }
  }
  XFree(Found);
  return Best;
}
