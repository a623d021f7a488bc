// A model drawn as DrawPasses draws it, its picture encoded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_file.h"
#include "render/drawing.h"
#include "render/pictures.h"
#include "view3d/view_text.h"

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

// The picture of the last pass DrawPasses draws (a thumbnail as DrawThumbnail makes it), or with
// an animation of each of its last Frames + 1, handed to Streamed's sink as it is encoded where it
// has one.
[[nodiscard]] Rendering RenderModel(Model& M, const RenderSettings& S,
                                    const AnimationOutput& Streamed = {});
