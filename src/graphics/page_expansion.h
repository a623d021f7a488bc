// The expansion of a page into window pixels through the colours as the window's surface gives
// them: each page pixel doubled or one to one, a block at a time with the widest stores the
// processor allows, or to any other size through a column map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/page_parts.h"

// The picture in a surface's memory.
struct PictureMemory {
  uint8_t* TopLeft = nullptr;  // its first pixel
  ptrdiff_t Pitch = 0;         // bytes from a row to the next
  int BytesPerPixel = 0;
  int Width = 0;  // in pixels
  int Height = 0;
};

// Each colour as the surface's pixel value; a value's pixel is its low bytes on this
// little-endian machine.
using MappedColours = std::array<uint32_t, ColourCount>;

// Screen pixels per page pixel where the picture is the page scaled evenly, twice or once each
// way in 32-bit pixels, so that ExpandBoxes can draw it; else 0.
[[nodiscard]] int EvenScale(const PictureMemory& Picture);

// The boxes of the page into a picture whose EvenScale is not 0.
void ExpandBoxes(PageView Page, const MappedColours& Colours, std::span<const PageBox> Boxes,
                 const PictureMemory& Picture);

// The whole page into a picture of any size and pixel size; SourceColumn holds the page column of
// each picture column. Rows that show the same page row are copied.
void ExpandScaled(PageView Page, const MappedColours& Colours, std::span<const int> SourceColumn,
                  const PictureMemory& Picture);
