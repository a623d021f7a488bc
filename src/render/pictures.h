// The pictures of wirepose-render: a page as the window shows it, as PNG or animated GIF bytes
// (libpng, giflib), and its thumbnail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graphics/screen.h"
#include "render/thumbnail.h"

using PictureBytes = std::vector<uint8_t>;

struct Encoded {
  PictureBytes Bytes;
  std::string Problem;  // empty when encoded
};

constexpr int AnimationDelay = 2;  // hundredths of a second a picture of the GIF stays

// The page as an indexed PNG of 4 bits a pixel: the 16 colours as the window shows them, each
// page pixel a Scale x Scale block (Scale 1 or 2).
[[nodiscard]] Encoded IndexedPng(PageView Page, const Palette& Colours, int Scale);

// A thumbnail's grey levels (ThumbnailGreys at Size) as an RGB PNG.
[[nodiscard]] Encoded ThumbnailPng(std::span<const uint8_t> Greys, int Size);

struct GifFileType;

// Takes the next bytes of a picture as they are made: nullopt when they are taken, else the
// reason they cannot be, which ends the picture.
using PictureSink = std::function<std::optional<std::string>(std::span<const uint8_t>)>;

// Bytes an animation with a sink gathers before it hands them on.
constexpr size_t SinkPart = 64 * 1024;

// An animated GIF being made, a picture at a time; it loops, each picture AnimationDelay
// hundredths, and every picture after the first holds only the rectangle that changed. With a
// sink its bytes are handed on as they are made, SinkPart at a time, so that its memory does not
// grow with its length.
struct Animation {
  GifFileType* Gif = nullptr;
  int Scale = 1;
  PictureSink Sink;             // none: the bytes are kept until the end
  PictureBytes Bytes;           // those not handed on yet
  std::vector<uint32_t> Shown;  // the colour of each page pixel as the last picture left it
  std::vector<uint8_t> Rows;    // one picture row at Scale, as it is written
  Palette First = {};           // the global colour table, from the first picture
  int64_t Pictures = 0;
  std::string Problem;
};

// Starts an animation of pictures of the page's size at Scale (1 or 2), its bytes handed to Sink
// where one is given.
void StartAnimation(Animation& A, int Scale, PictureSink Sink = {});

// Adds the page as shown through its palette.
void AddPicture(Animation& A, PageView Page, const Palette& Colours);

// Ends the animation; its bytes (none with a sink, which has had them all), or the first problem
// met.
[[nodiscard]] Encoded FinishAnimation(Animation& A);
