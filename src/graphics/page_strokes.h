// The memory of each page's strokes: a page filled whole with one colour, then the lines drawn
// on it, so that a frame that draws again what the page holds changes no pixel.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/line_raster.h"

constexpr int MaxStrokes = 4096;  // lines remembered per page; a frame draws at most 3072

// A line as it was drawn (by Line, or by LineBack when Back), and the number of pixels it set.
struct Stroke {
  int16_t X1, Y1, X2, Y2;
  uint8_t Colour;
  bool Back;
  int32_t Pixels;
  [[nodiscard]] bool SameLine(const Stroke& Other) const {
    return X1 == Other.X1 && Y1 == Other.Y1 && X2 == Other.X2 && Y2 == Other.Y2 &&
           Colour == Other.Colour && Back == Other.Back;
  }
};

// A page's pixels, and how they were made where that is known: the whole page filled with
// Ground, then the lines of Strokes in order. A page filled again with the same ground keeps its
// pixels for now: while the lines that follow repeat the remembered ones, nothing needs drawing
// (Repeated counts them). The first line that differs, and any use of the pixels, make the page
// what was asked first (Settle), so what is read or shown is always exactly what was drawn.
struct PageStore {
  PageBuffer Pixels;
  uint64_t Version = 0;  // changed whenever Pixels are
  bool Known = false;
  uint8_t Ground = 0;
  int Count = 0;
  bool Repeating = false;
  int Repeated = 0;
  std::array<Stroke, MaxStrokes> Strokes;
};

// The page's pixels are about to change: a new version, never given out before in the run.
void Touch(PageStore& Page);

// A page filled whole with one colour, as remembered from now on.
void FillPage(PageStore& Page, uint8_t Colour);

// Makes a page hold exactly what was drawn on it.
PageStore& Settle(PageStore& Page);

// Draws a stroke on the page with Draw, or finds it repeating what the page remembers; the
// pixels it sets (those it set before, when it repeats).
template <int64_t (*Draw)(PageBuffer&, int, int, int, int, uint8_t)>
[[gnu::always_inline]] inline int32_t PutStroke(PageStore& Page, Stroke New) {
  if (Page.Repeating) {
    if (Page.Repeated < Page.Count &&
        Page.Strokes[static_cast<size_t>(Page.Repeated)].SameLine(New)) {
      return Page.Strokes[static_cast<size_t>(Page.Repeated++)].Pixels;
    }
    Settle(Page);
  }
  Touch(Page);
  New.Pixels = static_cast<int32_t>(Draw(Page.Pixels, New.X1, New.Y1, New.X2, New.Y2, New.Colour));
  if (!Page.Known) return New.Pixels;
  if (Page.Count == MaxStrokes) {
    Page.Known = false;
  } else {
    Page.Strokes[static_cast<size_t>(Page.Count++)] = New;
  }
  return New.Pixels;
}
