// The window that shows a page: the only code that talks to SDL video.
#pragma once

#include <string>

#include "graphics/screen.h"

enum class PresentTiming {
  Now,    // show at once
  Paced,  // wait for the next refresh deadline first: one picture per display refresh
};

// Whether the SDL library loaded at run time has the major version the viewer was built for.
[[nodiscard]] bool DisplayLibraryFits();

// Headless mode, for tests, fuzzing and benchmarks: opening the display then starts no SDL video
// and makes no window. Pages are drawn and handed over as ever; nothing is shown, counted or
// paced. Set before the display opens; it stays until changed.
void UseHeadlessDisplay(bool Headless);

// For tests and benchmarks: the window opens on SDL's offscreen driver, which shows nothing but
// keeps a window surface that can be read. Set before the display opens; it stays until changed.
void UseOffscreenWindow(bool Offscreen);

// The window title; takes effect when the display opens.
void SetDisplayTitle(const std::string& Title);

// Opens the window (2 x 2 screen pixels per page pixel where the desktop holds that, else 1 x 1).
// False when no display that shows a window can be had, SDL_VIDEODRIVER names a driver that
// fails or shows none (dummy, offscreen, evdev), or SDL can make no window surface.
// Headless, always true.
[[nodiscard]] bool OpenDisplay();

// Closes the window and releases SDL's video.
void CloseDisplay();

// Shows the page through the palette, scaled to the window with its aspect kept and black bars;
// the display keeps a copy for when the window needs it again. A page that looks exactly as the
// window does already is not shown again (the pacing still waits for the refresh); otherwise only
// the part that looks different is drawn into the window.
void PresentPage(PageView Page, const Palette& Colours, PresentTiming Timing);

// Shows the last page again (the window was exposed or resized).
void RefreshDisplay();

// Pictures shown since the display opened.
[[nodiscard]] long PresentationCount();
