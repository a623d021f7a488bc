/*
 * Decodes single records from raw file bytes, field by field at fixed offsets, so the structs'
 * layout in memory does not matter. No length is passed and no value is checked: the caller must
 * supply a full record's bytes and judge the counts itself.
 */
#include "model/records.h"

#include <cstring>

namespace {

Vec3 GetVec3(const uint8_t* P) {
  return {GetF32(P), GetF32(P + FieldSize), GetF32(P + 2 * FieldSize)};
}

}  // namespace

ModelHeader DecodeHeader(const uint8_t* P) {
  ModelHeader H;
  std::memcpy(H.Ident.data(), P + IdentOffset, H.Ident.size());
  H.Version = GetI32(P + VersionOffset);
  H.Scale = GetVec3(P + ScaleOffset);
  H.Origin = GetVec3(P + OriginOffset);
  H.Radius = GetF32(P + RadiusOffset);
  H.Offset = GetVec3(P + OffsetOffset);
  H.NumTextures = GetI32(P + NumTexturesOffset);
  H.TextureWidth = GetI32(P + TextureWidthOffset);
  H.TextureHeight = GetI32(P + TextureHeightOffset);
  H.NumVertices = GetI32(P + NumVerticesOffset);
  H.NumTriangles = GetI32(P + NumTrianglesOffset);
  H.NumFrames = GetI32(P + NumFramesOffset);
  H.TailValue = GetI32(P + TailValueOffset);
  return H;
}

TextureVertex DecodeTextureVertex(const uint8_t* P) {
  TextureVertex T;
  std::memcpy(T.Bytes.data(), P, T.Bytes.size());
  return T;
}

Triangle DecodeTriangle(const uint8_t* P) {
  // The tag fills bytes 0 to 3, so the three indices lie at 4, 8 and 12 of the 16-byte record.
  const uint8_t* const V = P + TriangleVertexOffset;
  return {GetI32(P), {GetI32(V), GetI32(V + FieldSize), GetI32(V + 2 * FieldSize)}};
}

FrameVertex DecodeFrameVertex(const uint8_t* P) { return {P[0], P[1], P[2], P[3]}; }
