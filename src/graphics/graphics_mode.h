// Switching into the two-page 640 x 350 mode and out of it.
#pragma once

#include <string>

// Returns with the mode on (page 0 active and shown), or writes "Could not initialize graphics
// driver" (exit code 1) or "Graphics mode not supported" and the library's text (exit code 2).
void StartGraphics();

// The pages as the viewer starts on them: colours 1 and 2 grey (47, 47, 47), background colour
// 0, solid fill in colour 0, page 1 shown.
void SetUpPages();

// The pages as the viewer starts on them (SetUpPages) on the headless display, which shows
// nothing: for drawing without a window. The reason they cannot be had, or empty.
[[nodiscard]] std::string StartHeadlessPages();

// Leaves the mode.
void StopGraphics();
