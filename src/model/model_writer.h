// Writing model files in either layout: the one place where their bytes are laid out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/records.h"

struct FrameRecord {  // one animation frame
  FrameVertex Min;    // its bounding box
  FrameVertex Max;
  std::array<uint8_t, FrameNameSize> Name = {};  // later layout only
  std::vector<FrameVertex> Vertices;
};

struct FrameEntry {  // later layout: a single frame, or a group of frames
  bool Group = false;
  FrameVertex Min;  // a group's box and its times, one per frame
  FrameVertex Max;
  std::vector<float> Times;
  std::vector<FrameRecord> Frames;  // exactly one unless a group
};

struct TextureEntry {  // later layout: a single picture, or a group of pictures
  bool Group = false;
  std::vector<float> Times;
  std::vector<Bytes> Pictures;  // TextureWidth x TextureHeight bytes each; one unless a group
};

// A whole model in neither layout. The header is written as it stands: its counts need not match
// the lists, so that a file can lie about them.
struct ModelContents {
  ModelHeader Header;
  int32_t Flags = 0;  // later layout only
  float Size = 0.0f;  // later layout only
  std::vector<TextureEntry> Textures;
  std::vector<TextureVertex> TextureVertices;
  std::vector<Triangle> Triangles;
  std::vector<FrameEntry> Frames;
};

// The viewer's layout: each texture's first picture, and every frame of every entry in order.
[[nodiscard]] Bytes ViewerLayoutBytes(const ModelContents& M);

// The later layout, groups as groups.
[[nodiscard]] Bytes LaterLayoutBytes(const ModelContents& M);

// Records, appended to Out. Pictures and vertices go as their bytes.
void PutI32(Bytes& Out, int32_t Value);
void PutHeader(Bytes& Out, const ModelHeader& H);  // the 76 bytes both layouts begin with
void PutSingleTexture(Bytes& Out, std::span<const uint8_t> Picture);  // kind 0, the picture
void PutViewerFrame(Bytes& Out, std::span<const uint8_t> Box,         // kind 0, min and max,
                    std::span<const uint8_t> Vertices);               // the vertices

// Writes the bytes to a file; false on failure.
bool WriteFile(const std::string& Path, const Bytes& Data);
