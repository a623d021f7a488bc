// The model file: its records as read, the tables of one model, and loading them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file_access.h"

constexpr int32_t MaxEntries = 1024;  // capacity of every table
constexpr int32_t HeaderSize = 76;

struct Vec3 {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
};

struct ModelHeader {
  std::array<uint8_t, 4> Ident = {};
  int32_t Version = 0;
  Vec3 Scale;
  Vec3 Origin;
  float Radius = 0.0f;
  Vec3 Offset;
  int32_t NumTextures = 0;
  int32_t TextureWidth = 0;
  int32_t TextureHeight = 0;
  int32_t NumVertices = 0;
  int32_t NumTriangles = 0;
  int32_t NumFrames = 0;
  int32_t TailValue = 0;
};

struct TextureVertex {
  std::array<uint8_t, 12> Bytes = {};  // kept as read, never interpreted
};

struct Triangle {
  int32_t Tag = 0;
  std::array<int32_t, 3> Vertex = {};  // indices into the frame's vertices
};

struct FrameVertex {
  uint8_t X = 0;
  uint8_t Y = 0;
  uint8_t Z = 0;
  uint8_t Spare = 0;
};

struct Model {
  OpenFile ModelFile;
  ModelHeader Header;
  int32_t TextureVerticesPos = 0;
  int32_t TrianglesPos = 0;
  int32_t FramesPos = 0;
  int32_t FrameSize = 0;
  std::array<TextureVertex, MaxEntries> TextureVertices = {};
  std::array<Triangle, MaxEntries> Triangles = {};
  std::array<FrameVertex, MaxEntries> FrameVertices = {};
  int32_t CurrentFrame = 0;
};

enum class LoadOutcome { Loaded, OpenFailed, Invalid };

// Opens the file and reads the header, texture vertices, triangles and frame 0 into a model that
// is still all zero. Any failed or short read makes the outcome Invalid, as does a vertex or
// triangle count above MaxEntries; the file stays open unless the open failed.
LoadOutcome LoadModel(Model& M, const std::string& ModelFileName);

// Reads frame K's vertices and makes K the current frame; a failed read ends the run by a fatal
// stop with the system's error number, an incomplete one with 100. Any K is accepted.
void LoadFrame(Model& M, int32_t K);

// Closes the model file; a failure is a fatal stop.
void CloseModel(Model& M);
