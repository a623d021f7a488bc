/*
 * Reads a model file into fixed tables and later replaces the frame vertices one frame at a time.
 * LoadModel decodes the header, derives from its counts where each block starts, and keeps these
 * positions in the Model, where LoadFrame finds them; so LoadModel has to come first and
 * CloseModel last. Numbers are assembled from single bytes, lowest first, whatever the byte order
 * of the machine. LoadModel gathers failures into one outcome, while LoadFrame ends the run on a
 * failure.
 */
#include "shell/model_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "platform/fatal_stop.h"

namespace {

constexpr int32_t TextureVertexSize = 12;
constexpr int32_t TriangleSize = 16;
constexpr int32_t FrameVertexSize = 4;
// Triangles are the widest records, so 1024 x 16 = 16384 bytes hold any block. ReadRecords does
// not check its size against this, so a wider record would need a larger value here.
constexpr size_t MaxBlockSize = size_t{MaxEntries} * TriangleSize;  // the largest block read
constexpr int32_t FrameHeadSize = 12;  // bytes before a frame's vertices, never read
constexpr int IncompleteFrameError = 100;

uint32_t GetU32(const uint8_t* P) {
  // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
  // would be shifted into the sign bit. The bytes 4C 00 00 00 give 76.
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
         static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}
int32_t GetI32(const uint8_t* P) { return static_cast<int32_t>(GetU32(P)); }
float GetF32(const uint8_t* P) { return std::bit_cast<float>(GetU32(P)); }
Vec3 GetVec3(const uint8_t* P) { return {GetF32(P), GetF32(P + 4), GetF32(P + 8)}; }

// Position arithmetic of the file layout: 32-bit two's complement that wraps.
int32_t Wrap(uint32_t Value) { return static_cast<int32_t>(Value); }
// Unsigned arithmetic wraps by definition, where signed overflow would be undefined, so positions
// are computed through U and turned back by Wrap.
uint32_t U(int32_t Value) { return static_cast<uint32_t>(Value); }

// Reads the records, RecordSize bytes each, in one go. A short read leaves the records past the
// delivered bytes zero and the partly delivered one filled from its start.
template <typename Record, typename Decode>
bool ReadRecords(OpenFile& File, std::span<Record> Records, int32_t RecordSize, Decode DecodeOne) {
  std::array<uint8_t, MaxBlockSize> Bytes = {};
  const size_t Size = Records.size() * static_cast<size_t>(RecordSize);
  const ReadResult Got = ReadBytes(File, Bytes.data(), Size);
  for (size_t I = 0; I < Records.size(); ++I) Records[I] = DecodeOne(&Bytes[I * RecordSize]);
  return Got.Error == 0 && Got.Delivered == Size;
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

// The number of records a block reads: none for a count below 1, at most a table's worth.
size_t RecordsToRead(int32_t Count) {
  // A count of -3 gives 0 and 5000 gives 1024, so the result always fits the tables.
  return static_cast<size_t>(std::clamp(Count, 0, MaxEntries));
}

int32_t FrameVerticesPos(const Model& M, int32_t K) {
  // With FramesPos 1000 and 10 vertices, FrameSize is 12 + 40 = 52, and the vertices of frame 2
  // start at 1000 + 12 + 104 = 1116.
  return Wrap(U(M.FramesPos) + FrameHeadSize + U(K) * U(M.FrameSize));
}

// The header from its 76 bytes as they lie in the file.
ModelHeader DecodeHeader(const std::array<uint8_t, HeaderSize>& Bytes) {
  const uint8_t* P = Bytes.data();
  ModelHeader H;
  std::memcpy(H.Ident.data(), P, H.Ident.size());
  H.Version = GetI32(P + 4);
  H.Scale = GetVec3(P + 8);
  H.Origin = GetVec3(P + 20);
  H.Radius = GetF32(P + 32);
  H.Offset = GetVec3(P + 36);
  H.NumTextures = GetI32(P + 48);
  H.TextureWidth = GetI32(P + 52);
  H.TextureHeight = GetI32(P + 56);
  H.NumVertices = GetI32(P + 60);
  H.NumTriangles = GetI32(P + 64);
  H.NumFrames = GetI32(P + 68);
  H.TailValue = GetI32(P + 72);
  return H;
}

}  // namespace

LoadOutcome LoadModel(Model& M, const std::string& ModelFileName) {
  if (!OpenForReading(M.ModelFile, ModelFileName)) return LoadOutcome::OpenFailed;
  // Failures are collected instead of returned at once, so the later blocks are still read.
  bool PendingIoError = false;

  std::array<uint8_t, HeaderSize> HeaderBytes = {};
  const ReadResult Got = ReadBytes(M.ModelFile, HeaderBytes.data(), HeaderBytes.size());
  PendingIoError |= Got.Error != 0 || Got.Delivered != HeaderBytes.size();
  M.Header = DecodeHeader(HeaderBytes);
  const ModelHeader& H = M.Header;

  // Each texture takes width x height + 4 bytes. Two textures of 64 x 32 take 2 x 2052 = 4104
  // bytes, which puts the texture vertices at 4104 + 76 = 4180.
  const uint32_t TextureSize = U(H.TextureWidth) * U(H.TextureHeight) + 4;
  M.TextureVerticesPos = Wrap(TextureSize * U(H.NumTextures) + HeaderSize);
  M.TrianglesPos = Wrap(U(M.TextureVerticesPos) + TextureVertexSize * U(H.NumVertices));
  M.FramesPos = Wrap(U(M.TrianglesPos) + TriangleSize * U(H.NumTriangles));
  M.FrameSize = Wrap(FrameHeadSize + FrameVertexSize * U(H.NumVertices));
  // Checked separately because RecordsToRead cuts such a count to 1024, and the shortened read
  // could then succeed.
  PendingIoError |= H.NumVertices > MaxEntries || H.NumTriangles > MaxEntries;

  const size_t Vertices = RecordsToRead(H.NumVertices);
  MoveTo(M.ModelFile, M.TextureVerticesPos);
  PendingIoError |= !ReadRecords(M.ModelFile, std::span(M.TextureVertices).first(Vertices),
                                 TextureVertexSize, DecodeTextureVertex);
  MoveTo(M.ModelFile, M.TrianglesPos);
  PendingIoError |=
      !ReadRecords(M.ModelFile, std::span(M.Triangles).first(RecordsToRead(H.NumTriangles)),
                   TriangleSize, DecodeTriangle);
  // Frame 0 is read here and not through LoadFrame, so that a failure becomes Invalid instead of a
  // fatal stop. CurrentFrame is left to the caller.
  MoveTo(M.ModelFile, FrameVerticesPos(M, 0));
  PendingIoError |= !ReadRecords(M.ModelFile, std::span(M.FrameVertices).first(Vertices),
                                 FrameVertexSize, DecodeFrameVertex);

  return PendingIoError ? LoadOutcome::Invalid : LoadOutcome::Loaded;
}

void LoadFrame(Model& M, int32_t K) {
  MoveTo(M.ModelFile, FrameVerticesPos(M, K));
  const size_t Vertices = RecordsToRead(M.Header.NumVertices);
  std::array<uint8_t, MaxEntries * FrameVertexSize> Bytes;
  const ReadResult Got = ReadBytes(M.ModelFile, Bytes.data(), Vertices * FrameVertexSize);
  // Only whole vertices are taken: 10 delivered bytes give 2, and the bytes beyond, which were
  // never set, are not decoded.
  const size_t Complete = Got.Delivered / FrameVertexSize;
  for (size_t I = 0; I < Complete; ++I)
    M.FrameVertices[I] = DecodeFrameVertex(&Bytes[I * FrameVertexSize]);
  // The system's error is tested first, since a failed read can also leave the frame incomplete
  // and would then be reported as 100.
  if (Got.Error != 0) FatalStop(Got.Error);
  if (Complete < Vertices) FatalStop(IncompleteFrameError);
  // Set last, so CurrentFrame names a frame only after all its vertices were read.
  M.CurrentFrame = K;
}

void CloseModel(Model& M) {
  if (const int Error = CloseFile(M.ModelFile)) FatalStop(Error);
}
