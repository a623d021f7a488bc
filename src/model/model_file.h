// The model in the viewer's layout: the tables of one model, and loading them from its file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/edges.h"
#include "model/records.h"
#include "platform/file_access.h"

struct Model {
  OpenFile ModelFile;  // opened by LoadModel, closed by CloseModel
  ModelHeader Header;
  int32_t TextureVerticesPos = 0;
  int32_t TrianglesPos = 0;
  int32_t FramesPos = 0;
  int32_t FrameSize = 0;
  std::array<TextureVertex, MaxEntries> TextureVertices = {};
  std::array<Triangle, MaxEntries> Triangles = {};
  std::array<FrameVertex, MaxEntries> FrameVertices = {};
  EdgeRepeats Repeats = {};  // of Triangles, as LoadModel read them
  int32_t CurrentFrame = 0;
};

enum class LoadOutcome { Loaded, OpenFailed, Invalid };

// Opens the named file, a regular file only (anything else is OpenFailed), and reads the header,
// texture vertices, triangles and frame 0 into a model that is still all zero. A failed or short
// read of any of them makes the outcome Invalid, as does a vertex or triangle count above
// MaxEntries; a count below 1 reads nothing. Repeats is found from the triangles read. Once opened,
// the file stays open whatever the outcome, until CloseModel.
LoadOutcome LoadModel(Model& M, const std::string& ModelFileName);

// Why a load was Invalid, from the header and positions it left and the size of the file: the
// header cut short, a count above MaxEntries, or the first block of the load that reaches
// outside the file. Empty when none of these holds (a read itself failed).
[[nodiscard]] std::string InvalidReason(const Model& M, int64_t FileSize);

// Why the load of a model whose file is still open was Invalid: InvalidReason with that file's
// size, or "a read failed" where none of its reasons holds.
[[nodiscard]] std::string InvalidReasonOfLoad(const Model& M);

// Reads frame K's vertices and makes K the current frame; a failed read ends the run by a fatal
// stop with the system's error number, an incomplete one with 100. Any K is accepted.
void LoadFrame(Model& M, int32_t K);

// Closes the model file; a failure is a fatal stop.
void CloseModel(Model& M);
