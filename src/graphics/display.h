// The display that shows a page in a window: the drawing layer's one way to the screen. Behind it
// SDL video is seen only by video_driver (the driver and SDL's start) and window (the window, the
// page's layout in it, and what is handed to the window system); page_expansion turns pages into
// window pixels, page_comparison finds what changed since the last picture, pacing waits for the
// refresh.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "graphics/screen.h"

enum class PresentTiming {
  Now,    // show at once
  Paced,  // wait for the next refresh deadline first: one picture per display refresh
};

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
// the display keeps a copy for when the window needs it again. Version, where not 0, names the
// page's pixels exactly (the drawing layer changes it whenever they change): a version already
// known to look, through the same palette, as the window does is not compared or shown again.
// Otherwise the page is compared with what the window shows, and only the parts that look
// different are drawn into the window, each as a rectangle of its own. Either way the pacing
// still waits for the refresh.
void PresentPage(PageView Page, const Palette& Colours, PresentTiming Timing, uint64_t Version = 0);

// Shows the last page again (the window was exposed or resized).
void RefreshDisplay();

