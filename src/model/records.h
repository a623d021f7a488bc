// The records of a model file, shared by both layouts, and their little-endian decoding.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;  // a file's bytes, or a part of them

constexpr int32_t MaxEntries = 1024;  // capacity of every table
constexpr int32_t HeaderSize = 76;    // the header both layouts begin with
constexpr int32_t TextureVertexSize = 12;
constexpr int32_t TriangleSize = 16;
constexpr int32_t FrameVertexSize = 4;
constexpr int32_t FrameHeadSize =
    12;  // viewer's layout: kind word, min and max before a frame's vertices
constexpr int32_t FrameNameSize = 16;    // later layout: a frame's name, zero-padded
constexpr int32_t LaterHeaderSize = 84;  // later layout: the header, then Flags and Size

// The kind word before each texture and frame: a single one is SingleKind in both layouts; in the
// later layout any other kind is a group, which the writer writes as GroupKind.
constexpr int32_t KindSize = 4;
constexpr int32_t SingleKind = 0;
constexpr int32_t GroupKind = 1;

// The version fields of the two layouts: the viewer's layout as this project writes it, and the
// later layout that wirepose-convert reads. The viewer itself tests neither.
constexpr int32_t ViewerLayoutVersion = 101;
constexpr int32_t LaterLayoutVersion = 6;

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

// The header's fields at their offsets: each FieldSize bytes, a Vec3 three times that.
constexpr int32_t FieldSize = 4;
constexpr int32_t IdentOffset = 0;
constexpr int32_t VersionOffset = 4;
constexpr int32_t ScaleOffset = 8;
constexpr int32_t OriginOffset = 20;
constexpr int32_t RadiusOffset = 32;
constexpr int32_t OffsetOffset = 36;  // of the field named Offset
constexpr int32_t NumTexturesOffset = 48;
constexpr int32_t TextureWidthOffset = 52;
constexpr int32_t TextureHeightOffset = 56;
constexpr int32_t NumVerticesOffset = 60;
constexpr int32_t NumTrianglesOffset = 64;
constexpr int32_t NumFramesOffset = 68;
constexpr int32_t TailValueOffset = 72;
static_assert(TailValueOffset + FieldSize == HeaderSize);

struct TextureVertex {
  std::array<uint8_t, TextureVertexSize> Bytes = {};  // kept as read, never interpreted
};

struct Triangle {
  int32_t Tag = 0;
  std::array<int32_t, 3> Vertex = {};  // indices into the frame's vertices
};
constexpr int32_t TriangleVertexOffset = 4;  // the indices follow the tag, FieldSize apart

struct FrameVertex {
  uint8_t X = 0;
  uint8_t Y = 0;
  uint8_t Z = 0;
  uint8_t Spare = 0;
};

// The sizes of the viewer's layout, in the unsigned type given: 32 bits for the viewer's reader,
// whose positions wrap as the file's arithmetic does; 64 for the size of a converted file.
template <std::unsigned_integral U>
constexpr U ViewerTextureSize(U PictureSize) {  // its kind word, its picture
  return U{KindSize} + PictureSize;
}
template <std::unsigned_integral U>
constexpr U ViewerTablesSize(U NumVertices, U NumTriangles) {  // texture vertices, triangles
  return U{TextureVertexSize} * NumVertices + U{TriangleSize} * NumTriangles;
}
template <std::unsigned_integral U>
constexpr U ViewerFrameSize(U NumVertices) {  // its head, its vertices
  return U{FrameHeadSize} + U{FrameVertexSize} * NumVertices;
}

// Little-endian fields read byte by byte, whatever the machine's order and alignment.
inline uint32_t GetU32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
         static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}
inline int32_t GetI32(const uint8_t* P) { return static_cast<int32_t>(GetU32(P)); }
inline float GetF32(const uint8_t* P) { return std::bit_cast<float>(GetU32(P)); }

// The header from its 76 bytes as they lie in the file; every bit of the reals is kept.
[[nodiscard]] ModelHeader DecodeHeader(const uint8_t* P);
[[nodiscard]] TextureVertex DecodeTextureVertex(const uint8_t* P);
[[nodiscard]] Triangle DecodeTriangle(const uint8_t* P);
[[nodiscard]] FrameVertex DecodeFrameVertex(const uint8_t* P);
