// The comparison of a page with the one the window shows: the parts that look different through
// their palettes, and the page versions known to look as the window does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/page_parts.h"

// Into Changes, the parts of the window that change when it shows Page through Colours in place
// of Shown through ShownColours: for each band of 8 page rows that holds a change, a box for each
// run of 16-pixel blocks that changed in any of its rows, from the band's first changed row to
// its last. Empty when the two look the same.
void FindChanges(PageView Page, const Palette& Colours, PageView Shown, const Palette& ShownColours,
                 std::vector<PageBox>& Changes);

// A page version and the palette it was shown with.
struct ShownLook {
  uint64_t Version = 0;  // 0: none
  Palette Colours = {};
};

// The last two page versions known to look, through their palettes, exactly as the window does.
using KnownLooks = std::array<ShownLook, 2>;

// Whether the page version (0: none) looks, through the palette, as the window does.
[[nodiscard]] bool LooksShown(const KnownLooks& Known, uint64_t Version, const Palette& Colours);

// Remembers that the page version (0: none, not remembered) looks as the window does, in place
// of the older of the two so known.
void RememberLook(KnownLooks& Known, uint64_t Version, const Palette& Colours);
