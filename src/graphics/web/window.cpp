// The window on a web page (window.h): the page's canvas, 640 x 350 page pixels, through the
// palette as the window shows it, fully opaque. The pixels are handed over at the page's size;
// the page shows them enlarged, nearest neighbour. The browser has no display to choose or start,
// no refresh rate to tell and no exposure to draw again.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/window.h"

EM_JS(void, CanvasOpen, (const char* Title), { Module.wirepose.openWindow(UTF8ToString(Title)); });
EM_JS(void, CanvasDraw, (const uint8_t* Pixels, int Width, int Height, const int* Rects, int Count),
      { Module.wirepose.draw(Pixels, Width, Height, Rects, Count); });

namespace {

struct CanvasState {
  bool Open = false;
  std::vector<uint32_t> Pixels;  // the page's RGBA bytes in memory order, row by row
  std::vector<int> Rects;        // the boxes drawn last: left, top, width and height in page pixels
};

CanvasState Canvas;

// A colour as the canvas takes it: R, G, B and an opaque alpha, in memory order.
uint32_t CanvasColour(const Rgb& C) {
  return uint32_t{EightBit(C.R)} | uint32_t{EightBit(C.G)} << 8 | uint32_t{EightBit(C.B)} << 16 |
         uint32_t{0xFF} << 24;
}

}  // namespace

// No library is loaded at run time: the program is the page's own.
bool DisplayLibraryFits() { return true; }

// The canvas is the page's: nothing is started for it, and it keeps its pixels, never to be
// drawn again.
bool OpenWindow(const std::string& Title, bool) {
  Canvas = CanvasState{};
  Canvas.Pixels.assign(PageSize, 0xFF000000u);
  Canvas.Open = true;
  CanvasOpen(Title.c_str());
  return true;
}

bool WindowOpen() { return Canvas.Open; }

void DrawIntoWindow(PageView Page, const Palette& Colours, std::span<const PageBox> Boxes) {
  std::array<uint32_t, ColourCount> Mapped;
  for (size_t I = 0; I < Mapped.size(); ++I) Mapped[I] = CanvasColour(Colours[I]);
  Canvas.Rects.clear();
  for (const PageBox& Box : Boxes) {
    for (int Row = Box.Top; Row <= Box.Bottom; ++Row) {
      const size_t At = static_cast<size_t>(Row * ScreenWidth);
      for (int Column = Box.Left; Column < Box.Right; ++Column)
        Canvas.Pixels[At + Column] = Mapped[Page[At + Column] & 0x0F];
    }
    Canvas.Rects.insert(Canvas.Rects.end(),
                        {Box.Left, Box.Top, Box.Right - Box.Left, Box.Bottom - Box.Top + 1});
  }
  CanvasDraw(reinterpret_cast<const uint8_t*>(Canvas.Pixels.data()), ScreenWidth, ScreenHeight,
             Canvas.Rects.data(), static_cast<int>(Canvas.Rects.size() / 4));
}

void CloseWindow() { Canvas.Open = false; }
