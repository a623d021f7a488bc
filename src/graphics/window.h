// The window, a front end's seam: its opening (with whatever its window system must start first)
// and closing, the layout of the page in it, and the drawing of parts of a page into it, each part
// handed on as a rectangle of its own. SDL fills it in window.cpp, the browser's canvas in
// web/window.cpp.
#pragma once

#include <span>
#include <string>

#include "graphics/page_parts.h"

// Makes the window with the title, 2 x 2 screen pixels per page pixel where the desktop holds
// that, else 1 x 1; under X on a visual SDL can draw into, and with X errors guarded from then
// on. SDL's video is started first, on the drivers video_driver chooses (with Offscreen, SDL's
// offscreen driver, the tests' own), and an exposed or resized window is drawn again from the
// display. False, with nothing left started, when no display that shows a window can be had, or
// SDL can make no window or no window surface.
[[nodiscard]] bool OpenWindow(const std::string& Title, bool Offscreen);

// Whether the window is there.
[[nodiscard]] bool WindowOpen();

// Draws the boxes of the page through the palette into the window surface and hands them to the
// window system; all of it when the surface is new or of another size. The picture is the page
// scaled to the surface with its aspect kept, black bars around it. A surface that cannot be had
// right now (the window is being resized) skips this picture; the next one tries again.
void DrawIntoWindow(PageView Page, const Palette& Colours, std::span<const PageBox> Boxes);

// Destroys the window; its layout, its rectangles and its count of pictures go with it, and what
// its opening started stops.
void CloseWindow();

// Whether the window's library, loaded at run time (SDL), has the major version the viewer was
// built for; where none is loaded, true.
[[nodiscard]] bool DisplayLibraryFits();

// A rectangle of the window, in its pixels.
struct WindowRect {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
};

// For tests and benchmarks of the SDL window: the rectangles of the window that the last picture
// drawn handed to the window system, and the pictures shown since it opened.
[[nodiscard]] std::span<const WindowRect> LastUpdatedRects();
[[nodiscard]] long PresentationCount();
