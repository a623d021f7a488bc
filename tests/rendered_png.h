// wirepose-render run as a user runs it, and the PNGs it writes decoded through libpng, for the
// tests of what the renderer draws.
#pragma once

#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "process_runner.h"

// The renderer on Arguments, its standard error captured.
inline ProcessResult Render(std::vector<std::string> Arguments, ProcessOptions Options = {}) {
  Arguments.insert(Arguments.begin(), RENDER_PATH);
  Options.CaptureErrors = true;
  return RunProcess(Arguments, Options);
}

inline std::vector<uint8_t> FileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// A PNG file's pixels as RGB, row by row; none when libpng cannot read it.
struct RgbPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;
  const uint8_t* At(int X, int Y) const {
    return &Rgb[(static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)) * 3];
  }
  bool operator==(const RgbPicture&) const = default;
};

inline RgbPicture ReadPng(const std::string& Path) {
  png_image Image = {};
  Image.version = PNG_IMAGE_VERSION;
  RgbPicture P;
  if (png_image_begin_read_from_file(&Image, Path.c_str()) == 0) return P;
  Image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> Rgb(PNG_IMAGE_SIZE(Image));
  if (png_image_finish_read(&Image, nullptr, Rgb.data(), 0, nullptr) == 0) return P;
  P = {static_cast<int>(Image.width), static_cast<int>(Image.height), std::move(Rgb)};
  return P;
}
