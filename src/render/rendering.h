// A model drawn as the viewer draws it, without a window: loaded from either layout, taken through
// the viewer's passes from its first view or a view point given, with the keys given, and its
// picture encoded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_file.h"
#include "platform/pc_key_codes.h"
#include "render/pictures.h"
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

struct Rendering {
  PictureBytes Bytes;
  std::string InputProblem;    // the model cannot be drawn: no pages, or a frame the keys step
                               // to or Start names is not in the file, or NothingToDraw
  std::string PictureProblem;  // the picture cannot be encoded, or its sink cannot take it
  ViewPoint DrawnFrom;         // the state the last pass drawn started from: Start it with no
                               // keys and no further frames, and that pass is drawn again
};

// Where an animation goes as it is made; either may be empty.
struct AnimationOutput {
  PictureSink Sink;  // takes the GIF's bytes as they are encoded; none: they are Rendering::Bytes
  std::function<void(int64_t Done, int64_t Asked)> Progress;  // after each picture, of Frames + 1
};

// Draws the loaded model on fresh headless pages from its first view, or from Start (its frame
// loaded; one the file does not hold is an InputProblem, as for a frame key): one pass for each
// key (drawn, then the key taken), then Frames + 1 more; the picture of the last pass, or with an
// animation of each of those Frames + 1, handed to Streamed's sink as it is encoded where it has
// one. A thumbnail of a last page that ShowsNothing is not made: NothingToDraw.
[[nodiscard]] Rendering RenderModel(Model& M, const RenderSettings& S,
                                    const AnimationOutput& Streamed = {});
