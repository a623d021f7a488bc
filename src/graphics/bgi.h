// The drawing library: two 640 x 350 pages of colour indices, a 16-entry palette on the 0..63
// scale, and the drawing state. Every call after a successful InitGraph; pages are shown through
// the display.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/screen.h"

constexpr int16_t VGA = 9;     // the driver of the two-page 640 x 350 mode
constexpr int16_t VGAMed = 1;  // its mode
constexpr int SolidFill = 1;   // fill pattern: the fill colour everywhere
constexpr int GraphOk = 0;
constexpr int GraphNotDetected = -2;  // the display could not be opened
constexpr int GraphNoLoadMem = -5;    // no memory for the pages
constexpr int GraphInvalidDriver = -4;

// Registers the linked-in driver: 0 when it can be used, negative when not.
int RegisterBGIdriver();

// Opens the display and the two pages (page 0 active and shown, all colour 0, default palette).
// On failure Driver holds VGA (no display) or GraphNoLoadMem (no memory for the pages), and
// GraphResult tells the error.
void InitGraph(int16_t& Driver, int16_t& Mode, const std::string& DriverPath);

// The error of the last failed call, reset to 0 by reading it.
int GraphResult();

// The message for an error code.
[[nodiscard]] std::string GraphErrorMsg(int ErrorCode);

// Closes the display and releases the pages.
void CloseGraph();

// Sets a colour's shown value; a colour that the shown page holds changes on screen at once.
void SetRGBPalette(int Colour, int Red, int Green, int Blue);

// Colour 0 shows as the default value of the given colour.
void SetBkColor(int Colour);

void SetFillStyle(int Pattern, int Colour);
void SetColor(int Colour);

// Fills the rectangle, edges included, on the active page; clipped to the screen.
void Bar(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);

// Draws a one-pixel line in the current colour on the active page, both end points included,
// clipped to the screen; only visible pixels are stepped over.
void Line(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);

// Whether Line sets the same pixels drawn from either end. It does unless some step falls
// exactly halfway between two rows (columns, for a steep line), where each direction rounds
// towards its own end: that is when the major extent holds more factors of 2 than a nonzero
// minor one.
[[nodiscard]] constexpr bool LineSameBothWays(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  const int32_t DX = X2 > X1 ? X2 - X1 : X1 - X2;
  const int32_t DY = Y2 > Y1 ? Y2 - Y1 : Y1 - Y2;
  const int32_t Len = DX > DY ? DX : DY;
  const int32_t Minor = DX > DY ? DY : DX;
  return Minor == 0 || (Len & -Len) <= (Minor & -Minor);
}

// Line drawn back over a line drawn from the other end: sets only the pixels of
// Line(X1, Y1, X2, Y2) that Line(X2, Y2, X1, Y1) leaves unset, its steps that fall halfway.
void LineBack(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);

void SetActivePage(int Page);

// Shows the page, paced to the display's refresh.
void SetVisualPage(int Page);

// Read access for tests and benchmarks; a page's view holds what was drawn on it when asked for.
[[nodiscard]] PageView PagePixels(int Page);
[[nodiscard]] uint64_t PageVersion(int Page);  // changes whenever the page's pixels do
[[nodiscard]] const Palette& CurrentPalette();
[[nodiscard]] int ActivePage();
[[nodiscard]] int VisualPage();
[[nodiscard]] long long PixelsPlotted();  // set by Line since the mode started
