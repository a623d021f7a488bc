// What the display asks of Xlib directly, under SDL's X11 driver: which X errors end the run, the
// X events that never reach SDL, and a visual SDL can draw into.
#pragma once

#include <optional>

struct _XDisplay;

// From now on, a lost connection or the destruction of Own (the viewer's window) ends the run
// with exit code 4; every other X error is ignored (a request about a window of another client
// that is gone). Drag-and-drop messages are dropped as they arrive, before SDL can see them: the
// viewer takes no drops, and SDL would act on their contents unchecked.
void GuardXWindow(_XDisplay* Connection, unsigned long Own);

// The viewer closes its window itself: from now on its destruction ends nothing.
void ReleaseXWindow();

// A TrueColor visual of the default screen with 8 bits each of red, green and blue (depth 24 where
// there is one, else 32), for a screen whose own visual SDL cannot draw into (depth 30, say);
// none when the screen has no such visual.
[[nodiscard]] std::optional<unsigned long> EightBitVisual(_XDisplay* Connection);
