// The generator's models: a short description of a model, made into contents for either layout,
// and the shapes of the bundled samples and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model_writer.h"

struct ModelDescription {
  std::array<uint8_t, 4> Ident = {'W', 'P', 'O', 'S'};
  std::optional<int32_t> Version;  // by default the layout's own
  Vec3 Scale = {1, 1, 1};
  Vec3 Origin = {-128, -128, -128};
  float Radius = 100;
  Vec3 Offset = {0, 0, 0};
  int32_t TextureWidth = 0;
  int32_t TextureHeight = 0;
  int32_t TailValue = 0;
  int32_t Flags = 0;        // later layout only
  float Size = 0;           // later layout only
  int32_t NumTextures = 0;  // textures of TextureWidth x TextureHeight bytes each
  std::vector<std::array<int32_t, 3>> Triangles;
  std::vector<std::vector<FrameVertex>> Frames;  // every frame has the same vertex count
  // Later layout: entry k of a list is a single (0) or a group of n >= 1; frames and textures
  // past the list are singles. Frame names are "frame<number>" unless given.
  std::vector<int32_t> TextureGroups;
  std::vector<int32_t> FrameGroups;
  std::vector<std::string> FrameNames;
  // Header counts; by default what the layout holds.
  std::optional<int32_t> NumVertices;
  std::optional<int32_t> NumTriangles;
  std::optional<int32_t> NumFrames;
};

enum class Layout { Viewer, Later };

// The contents of the description for a layout; its header counts are what that layout holds
// (the later layout counts frame entries, the viewer's every frame) unless the description sets
// them.
[[nodiscard]] ModelContents Contents(const ModelDescription& D, Layout L);

// The file's bytes in the layout.
[[nodiscard]] Bytes ModelBytes(const ModelDescription& D, Layout L = Layout::Viewer);

// Three vertices and one triangle in two frames; frame 1 is frame 0 moved by 10 along packed Y.
[[nodiscard]] ModelDescription TriangleModel();

// A ring torus of Around x Across quads whose tube swells and twists with the frame number.
[[nodiscard]] ModelDescription TorusModel(int Around, int Across, int FrameCount);

// A sphere of radius about 120 packed units: Segments x (Rings - 1) x 2 triangles.
[[nodiscard]] ModelDescription SphereModel(int Segments, int Rings);

// The far-reaching model: 1024 vertices far off the screen, to its left, to its right and above
// it, and 1024 triangles of one of each, so that in the first view every triangle has one edge
// across the whole screen and two that the clipping rejects. One frame.
[[nodiscard]] ModelDescription FarModel();

// Triangles between pseudo-random vertices (a fixed seed), one frame.
[[nodiscard]] ModelDescription SpikyModel(int VertexCount, int TriangleCount);
