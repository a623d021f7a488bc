/*
 * Turns a model held in lists into the bytes of either file layout, and writes bytes to disk. Both
 * layouts go front to back into one growing buffer: header, textures, the shared texture vertices
 * and triangles, then frames. Nothing is patched afterwards or checked against the header, so the
 * order of the calls is the file format.
 */
#include "model/model_writer.h"

#include <bit>
#include <fstream>

namespace {

// The bit pattern is kept, so NaNs and negative zero survive; 1.0 becomes 00 00 80 3F.
void PutF32(Bytes& Out, float Value) { PutI32(Out, std::bit_cast<int32_t>(Value)); }
void PutVec3(Bytes& Out, const Vec3& V) {
  PutF32(Out, V.X);
  PutF32(Out, V.Y);
  PutF32(Out, V.Z);
}
void PutFrameVertex(Bytes& Out, const FrameVertex& V) {
  Out.insert(Out.end(), {V.X, V.Y, V.Z, V.Spare});
}
void PutTimes(Bytes& Out, const std::vector<float>& Times) {
  for (const float T : Times) PutF32(Out, T);
}

Bytes BoxBytes(const FrameVertex& Min, const FrameVertex& Max) {
  Bytes Box;
  PutFrameVertex(Box, Min);
  PutFrameVertex(Box, Max);
  return Box;
}

Bytes VertexBytes(const std::vector<FrameVertex>& Vertices) {
  Bytes Out;
  for (const FrameVertex& V : Vertices) PutFrameVertex(Out, V);
  return Out;
}

// The blocks both layouts share, in the same bytes.
void PutTextureVerticesAndTriangles(Bytes& Out, const ModelContents& M) {
  for (const TextureVertex& T : M.TextureVertices)
    Out.insert(Out.end(), T.Bytes.begin(), T.Bytes.end());
  for (const Triangle& T : M.Triangles) {
    PutI32(Out, T.Tag);
    for (const int32_t V : T.Vertex) PutI32(Out, V);
  }
}

// A later-layout frame without its kind word: min, max, name, vertices.
void PutLaterFrame(Bytes& Out, const FrameRecord& F) {
  PutFrameVertex(Out, F.Min);
  PutFrameVertex(Out, F.Max);
  Out.insert(Out.end(), F.Name.begin(), F.Name.end());
  for (const FrameVertex& V : F.Vertices) PutFrameVertex(Out, V);
}

}  // namespace

// Shifting the unsigned bits puts the lowest byte first on any machine: 258 gives 02 01 00 00, and
// -1 gives four FF bytes.
void PutI32(Bytes& Out, int32_t Value) {
  const auto U = static_cast<uint32_t>(Value);
  for (int Shift = 0; Shift < 32; Shift += 8) Out.push_back(static_cast<uint8_t>(U >> Shift));
}

// The order must match the offsets DecodeHeader reads: 4 + 4 + 12 + 12 + 4 + 12 bytes, then seven
// integers from offset 48, make 76.
void PutHeader(Bytes& Out, const ModelHeader& H) {
  Out.insert(Out.end(), H.Ident.begin(), H.Ident.end());
  PutI32(Out, H.Version);
  PutVec3(Out, H.Scale);
  PutVec3(Out, H.Origin);
  PutF32(Out, H.Radius);
  PutVec3(Out, H.Offset);
  for (const int32_t Count : {H.NumTextures, H.TextureWidth, H.TextureHeight, H.NumVertices,
                              H.NumTriangles, H.NumFrames, H.TailValue}) {
    PutI32(Out, Count);
  }
}

void PutSingleTexture(Bytes& Out, std::span<const uint8_t> Picture) {
  PutI32(Out, SingleKind);
  Out.insert(Out.end(), Picture.begin(), Picture.end());
}

// Box must be the 8 bytes of min and max: with the kind word they make the 12 of FrameHeadSize, on
// which the reader's frame positions rest.
void PutViewerFrame(Bytes& Out, std::span<const uint8_t> Box, std::span<const uint8_t> Vertices) {
  PutI32(Out, SingleKind);
  Out.insert(Out.end(), Box.begin(), Box.end());
  Out.insert(Out.end(), Vertices.begin(), Vertices.end());
}

Bytes ViewerLayoutBytes(const ModelContents& M) {
  Bytes Out;
  PutHeader(Out, M.Header);
  for (const TextureEntry& T : M.Textures) PutSingleTexture(Out, T.Pictures.at(0));
  PutTextureVerticesAndTriangles(Out, M);
  // Groups are flattened: a group of 3 and a single frame give 4 frames, while NumFrames stays as
  // the caller set it.
  for (const FrameEntry& E : M.Frames) {
    for (const FrameRecord& F : E.Frames)
      PutViewerFrame(Out, BoxBytes(F.Min, F.Max), VertexBytes(F.Vertices));
  }
  return Out;
}

Bytes LaterLayoutBytes(const ModelContents& M) {
  Bytes Out;
  PutHeader(Out, M.Header);
  PutI32(Out, M.Flags);
  PutF32(Out, M.Size);
  for (const TextureEntry& T : M.Textures) {
    if (!T.Group) {
      PutSingleTexture(Out, T.Pictures.at(0));
      continue;
    }
    PutI32(Out, GroupKind);
    PutI32(Out, static_cast<int32_t>(T.Pictures.size()));
    PutTimes(Out, T.Times);
    for (const Bytes& P : T.Pictures) Out.insert(Out.end(), P.begin(), P.end());
  }
  PutTextureVerticesAndTriangles(Out, M);
  for (const FrameEntry& E : M.Frames) {
    if (!E.Group) {
      PutI32(Out, SingleKind);
      PutLaterFrame(Out, E.Frames.at(0));
      continue;
    }
    // The kind word stands once for the whole group. Two frames of 3 vertices with two times take
    // 4 + 4 + 8 + 8 + 2 * (24 + 12) = 96 bytes.
    PutI32(Out, GroupKind);
    PutI32(Out, static_cast<int32_t>(E.Frames.size()));
    PutFrameVertex(Out, E.Min);
    PutFrameVertex(Out, E.Max);
    PutTimes(Out, E.Times);
    for (const FrameRecord& F : E.Frames) PutLaterFrame(Out, F);
  }
  return Out;
}

bool WriteFile(const std::string& Path, const Bytes& Data) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
  return static_cast<bool>(Out);
}
