// Writing model files: a description in, the file's bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PackedVertex {
  uint8_t X = 0, Y = 0, Z = 0, Spare = 0;
};

struct ModelDescription {
  std::array<char, 4> Ident = {'I', 'D', 'P', 'O'};
  int32_t Version = 6;
  std::array<float, 3> Scale = {1, 1, 1};
  std::array<float, 3> Origin = {-128, -128, -128};
  float Radius = 100;
  std::array<float, 3> Offset = {0, 0, 0};
  int32_t TextureWidth = 0;
  int32_t TextureHeight = 0;
  int32_t TailValue = 0;
  int32_t NumTextures = 0;  // textures hold TextureWidth x TextureHeight + 4 bytes each
  std::vector<std::array<int32_t, 3>> Triangles;
  std::vector<std::vector<PackedVertex>> Frames;  // every frame has the same vertex count
  // Header counts; by default the sizes of the lists above.
  std::optional<int32_t> NumVertices;
  std::optional<int32_t> NumTriangles;
  std::optional<int32_t> NumFrames;
};

// The file's bytes: header, textures, texture vertices, triangles, frames.
[[nodiscard]] std::vector<uint8_t> ModelBytes(const ModelDescription& M);

// The 76 header bytes alone.
[[nodiscard]] std::vector<uint8_t> HeaderBytes(const ModelDescription& M);

// Writes the bytes to a file; false on failure.
bool WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes);

// A ring torus of Around x Across quads whose tube swells and twists with the frame number.
[[nodiscard]] ModelDescription TorusModel(int Around, int Across, int FrameCount);

// A sphere of radius about 120 packed units: Segments x (Rings - 1) x 2 triangles.
[[nodiscard]] ModelDescription SphereModel(int Segments, int Rings);

// Triangles between pseudo-random vertices (a fixed seed), one frame.
[[nodiscard]] ModelDescription SpikyModel(int VertexCount, int TriangleCount);
