// A model drawn as the viewer draws it, without a window: loaded from either layout, taken through
// the viewer's passes from its first view or a view point given, with the keys given, on pages
// that no window shows. What wirepose-render encodes and the web page's gallery shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/screen.h"
#include "model/model_file.h"
#include "platform/pc_key_codes.h"
#include "render/thumbnail.h"
#include "view3d/view_text.h"

enum class PictureKind { Png, Animation, Thumbnail };

struct RenderSettings {
  std::optional<ViewPoint> Start;  // where the passes start, in place of the model's first view
  std::vector<PcKey> Keys;
  int Frames = 0;  // passes after the one after the last key
  int Scale = 2;   // 1 or 2
  PictureKind Kind = PictureKind::Png;
  int ThumbnailSize = MinThumbnailSize;
};

// Loads the model from the bytes of the file Name ("-": standard input) as ChooseLayout says: a
// later-layout file the converter takes is converted in memory, one it refuses for what it holds
// is not drawn (the converter's reason); any other file given by name is read by name as the
// viewer reads it, standard input from a copy in memory. The reason it cannot be drawn, or
// nothing.
[[nodiscard]] std::optional<std::string> LoadForRendering(const std::string& Name,
                                                          std::span<const uint8_t> Bytes, Model& M);

// The reason a thumbnail is not made when its page shows nothing: a file manager keeps its own
// icon for the file then, rather than show a blank picture.
constexpr std::string_view NothingToDraw = "nothing to draw";

struct Drawn {
  std::string InputProblem;  // no pages, or a frame the keys step to or Start names is not in
                             // the file
  ViewPoint DrawnFrom;       // the state the last pass drawn started from: Start it with no keys
                             // and no further frames, and that pass is drawn again
};

// Takes a page as drawn, shown through its palette; false: no more pages are wanted.
using PageTaker = std::function<bool(PageView Page, const Palette& Colours)>;

// Draws the loaded model on fresh headless pages from its first view, or from Start (its frame
// loaded; one the file does not hold is an InputProblem, as for a frame key): one pass for each
// key (drawn, then the key taken), then Frames + 1 more; the page of the last pass is handed to
// Take, and with an animation the page of each of those Frames + 1.
[[nodiscard]] Drawn DrawPasses(Model& M, const RenderSettings& S, const PageTaker& Take);

struct Thumbnail {
  std::vector<uint8_t> Greys;  // ThumbnailGreys of the last page, none with an InputProblem
  Drawn From;
};

// The thumbnail of the last page DrawPasses draws at S.ThumbnailSize; a page that ShowsNothing
// is not made one: NothingToDraw.
[[nodiscard]] Thumbnail DrawThumbnail(Model& M, const RenderSettings& S);
