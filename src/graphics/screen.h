// The screen of the 16-colour mode: page size and palette.
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr int ScreenWidth = 640;   // page columns
constexpr int ScreenHeight = 350;  // page rows
constexpr int PageSize = ScreenWidth * ScreenHeight;
constexpr int ScreenCentreX = ScreenWidth / 2;   // 320: where the turning centre is shown
constexpr int ScreenCentreY = ScreenHeight / 2;  // 175
constexpr int ColourCount = 16;

struct Rgb {
  uint8_t R = 0;  // each 0..63
  uint8_t G = 0;
  uint8_t B = 0;
};

using Palette = std::array<Rgb, ColourCount>;

// A colour as one number: equal for colours that show the same.
constexpr uint32_t Packed(const Rgb& C) {
  return uint32_t{C.R} << 16 | uint32_t{C.G} << 8 | C.B;
}

// A 0..63 level as the window shows it in 8 bits, so that 63 becomes 255.
constexpr uint8_t EightBit(uint8_t Level) { return static_cast<uint8_t>(Level << 2 | Level >> 4); }
using PageView = std::span<const uint8_t, PageSize>;  // colour indices, row by row
