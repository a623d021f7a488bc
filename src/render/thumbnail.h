// A page's thumbnail: its grey levels scaled down by area averaging, as the file manager's
// thumbnails and the web page's gallery show it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/screen.h"

constexpr int MinThumbnailSize = 16;
constexpr int MaxThumbnailSize = 1024;

// Whether every pixel of the page shows as colour 0, the colour a page is cleared with, shows:
// nothing drawn on it is to be seen.
[[nodiscard]] bool ShowsNothing(PageView Page, const Palette& Colours);

// Width and height of the thumbnail that fits Size x Size with the page's aspect kept.
[[nodiscard]] std::pair<int, int> ThumbnailDimensions(int Size);

// The page through its palette scaled to ThumbnailDimensions(Size) by area averaging: a grey
// level for each pixel, row by row, that of the area it covers (each colour's luma, rounded).
// MinThumbnailSize <= Size <= MaxThumbnailSize.
[[nodiscard]] std::vector<uint8_t> ThumbnailGreys(PageView Page, const Palette& Colours, int Size);
