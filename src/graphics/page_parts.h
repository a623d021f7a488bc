// Parts of a page, in the 16-pixel blocks that the comparison finds changed and the expansion
// draws again.
#pragma once

#include "graphics/screen.h"

constexpr int Block = 16;  // page pixels compared and expanded at once
static_assert(ScreenWidth % Block == 0 && ScreenWidth / Block < 64);  // a row's blocks in 64 bits

// A part of a page: rows Top .. Bottom, columns Left .. Right - 1, the columns on block
// boundaries.
struct PageBox {
  int Top = 0;
  int Bottom = ScreenHeight - 1;
  int Left = 0;
  int Right = ScreenWidth;
};
constexpr PageBox WholePage = {};
