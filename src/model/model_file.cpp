#include "model/model_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <utility>

#include "platform/fatal_stop.h"
#include "platform/process_exit.h"

namespace {

constexpr size_t MaxBlockSize = size_t{MaxEntries} * TriangleSize;  // the largest block read

// Position arithmetic of the file layout is 32-bit two's complement that wraps: it is done on the
// values' unsigned bits, where wrapping is defined, and read back as a signed position.
uint32_t Bits(int32_t Value) { return static_cast<uint32_t>(Value); }
int32_t Position(uint32_t Value) { return static_cast<int32_t>(Value); }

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

// The number of records a block reads: none for a count below 1, at most a table's worth.
size_t RecordsToRead(int32_t Count) {
  return static_cast<size_t>(std::clamp(Count, 0, MaxEntries));
}

int32_t FrameVerticesPos(const Model& M, int32_t K) {
  return Position(Bits(M.FramesPos) + FrameHeadSize + Bits(K) * Bits(M.FrameSize));
}

}  // namespace

LoadOutcome LoadModel(Model& M, const std::string& ModelFileName) {
  if (!OpenForReading(M.ModelFile, ModelFileName)) return LoadOutcome::OpenFailed;
  bool PendingIoError = false;

  std::array<uint8_t, HeaderSize> HeaderBytes = {};
  const ReadResult Got = ReadBytes(M.ModelFile, HeaderBytes.data(), HeaderBytes.size());
  PendingIoError |= Got.Error != 0 || Got.Delivered != HeaderBytes.size();
  M.Header = DecodeHeader(HeaderBytes.data());
  const ModelHeader& H = M.Header;

  const uint32_t TextureSize = ViewerTextureSize(Bits(H.TextureWidth) * Bits(H.TextureHeight));
  M.TextureVerticesPos = Position(TextureSize * Bits(H.NumTextures) + HeaderSize);
  M.TrianglesPos = Position(Bits(M.TextureVerticesPos) + TextureVertexSize * Bits(H.NumVertices));
  M.FramesPos = Position(Bits(M.TrianglesPos) + TriangleSize * Bits(H.NumTriangles));
  M.FrameSize = Position(ViewerFrameSize(Bits(H.NumVertices)));
  const bool TooManyEntries = H.NumVertices > MaxEntries || H.NumTriangles > MaxEntries;

  const size_t Vertices = RecordsToRead(H.NumVertices);
  MoveTo(M.ModelFile, M.TextureVerticesPos);
  PendingIoError |= !ReadRecords(M.ModelFile, std::span(M.TextureVertices).first(Vertices),
                                 TextureVertexSize, DecodeTextureVertex);
  MoveTo(M.ModelFile, M.TrianglesPos);
  PendingIoError |=
      !ReadRecords(M.ModelFile, std::span(M.Triangles).first(RecordsToRead(H.NumTriangles)),
                   TriangleSize, DecodeTriangle);
  M.Repeats = FindEdgeRepeats(M.Triangles, H.NumTriangles);
  MoveTo(M.ModelFile, FrameVerticesPos(M, 0));
  PendingIoError |= !ReadRecords(M.ModelFile, std::span(M.FrameVertices).first(Vertices),
                                 FrameVertexSize, DecodeFrameVertex);

  return PendingIoError || TooManyEntries ? LoadOutcome::Invalid : LoadOutcome::Loaded;
}

std::string InvalidReason(const Model& M, int64_t FileSize) {
  const ModelHeader& H = M.Header;
  const std::string Size = std::to_string(FileSize);
  if (FileSize < HeaderSize) {
    return "the header is cut short: the file holds " + Size + " of its " +
           std::to_string(HeaderSize) + " bytes";
  }
  for (const auto& [Name, Count] :
       {std::pair{"NumVertices", H.NumVertices}, std::pair{"NumTriangles", H.NumTriangles}}) {
    if (Count > MaxEntries) {
      return std::string(Name) + " is " + std::to_string(Count) + ", more than " +
             std::to_string(MaxEntries);
    }
  }
  struct Block {
    const char* Name;
    int32_t Position;
    int32_t Count;
    int32_t RecordSize;
  };
  const Block Blocks[] = {
      {"texture vertices", M.TextureVerticesPos, H.NumVertices, TextureVertexSize},
      {"triangles", M.TrianglesPos, H.NumTriangles, TriangleSize},
      {"vertices of frame 0", FrameVerticesPos(M, 0), H.NumVertices, FrameVertexSize},
  };
  for (const Block& B : Blocks) {
    if (B.Count <= 0) continue;
    const int64_t End = int64_t{B.Position} + int64_t{B.Count} * B.RecordSize;
    if (B.Position >= 0 && End <= FileSize) continue;
    return "the " + std::string(B.Name) + " (" + std::to_string(B.Count) + " of " +
           std::to_string(B.RecordSize) + " bytes from offset " + std::to_string(B.Position) +
           ") reach outside the file of " + Size + " bytes";
  }
  return {};
}

std::string InvalidReasonOfLoad(const Model& M) {
  struct stat Info = {};
  const int64_t Size = fstat(M.ModelFile.Fd, &Info) == 0 ? Info.st_size : 0;
  const std::string Reason = InvalidReason(M, Size);
  return Reason.empty() ? "a read failed" : Reason;
}

void LoadFrame(Model& M, int32_t K) {
  MoveTo(M.ModelFile, FrameVerticesPos(M, K));
  const size_t Vertices = RecordsToRead(M.Header.NumVertices);
  std::array<uint8_t, MaxEntries * FrameVertexSize> Bytes;
  const ReadResult Got = ReadBytes(M.ModelFile, Bytes.data(), Vertices * FrameVertexSize);
  const size_t Complete = Got.Delivered / FrameVertexSize;
  for (size_t I = 0; I < Complete; ++I)
    M.FrameVertices[I] = DecodeFrameVertex(&Bytes[I * FrameVertexSize]);
  if (Got.Error != 0) FatalStop(Got.Error);
  if (Complete < Vertices) FatalStop(static_cast<int>(ExitCode::FrameIncomplete));
  M.CurrentFrame = K;
}

void CloseModel(Model& M) {
  if (const int Error = CloseFile(M.ModelFile)) FatalStop(Error);
}
