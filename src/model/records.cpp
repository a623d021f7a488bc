#include "model/records.h"

#include <cstring>

namespace {

Vec3 GetVec3(const uint8_t* P) { return {GetF32(P), GetF32(P + 4), GetF32(P + 8)}; }

}  // namespace

ModelHeader DecodeHeader(const uint8_t* P) {
  ModelHeader H;
  std::memcpy(H.Ident.data(), P, H.Ident.size());
  H.Version = GetI32(P + VersionOffset);
  H.Scale = GetVec3(P + 8);
  H.Origin = GetVec3(P + 20);
  H.Radius = GetF32(P + 32);
  H.Offset = GetVec3(P + 36);
  H.NumTextures = GetI32(P + NumTexturesOffset);
  H.TextureWidth = GetI32(P + TextureWidthOffset);
  H.TextureHeight = GetI32(P + 56);
  H.NumVertices = GetI32(P + NumVerticesOffset);
  H.NumTriangles = GetI32(P + NumTrianglesOffset);
  H.NumFrames = GetI32(P + NumFramesOffset);
  H.TailValue = GetI32(P + 72);
  return H;
}

TextureVertex DecodeTextureVertex(const uint8_t* P) {
  TextureVertex T;
  std::memcpy(T.Bytes.data(), P, T.Bytes.size());
  return T;
}

Triangle DecodeTriangle(const uint8_t* P) {
  return {GetI32(P), {GetI32(P + 4), GetI32(P + 8), GetI32(P + 12)}};
}

FrameVertex DecodeFrameVertex(const uint8_t* P) { return {P[0], P[1], P[2], P[3]}; }
