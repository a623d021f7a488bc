#include "model/later_layout.h"

#include <algorithm>

#include "model/model_writer.h"
#include "platform/safe_text.h"

namespace {

constexpr size_t CountSize = 4;
constexpr size_t TimeSize = 4;
constexpr size_t BoxSize = 2 * FrameVertexSize;             // min and max
constexpr size_t FrameFixedSize = BoxSize + FrameNameSize;  // before a frame's vertices

std::string At(uint64_t Offset) { return "offset " + std::to_string(Offset); }

std::string Count(uint64_t N, const char* One, const char* More) {
  return std::to_string(N) + " " + (N == 1 ? One : More);
}

// The reading position in the file, and the first problem met. A problem in what the file holds
// leaves the walk going on, so that it still tells whether the bytes have the layout's structure;
// a break in that structure ends it.
struct Cursor {
  std::span<const uint8_t> File;
  size_t Pos = 0;
  std::optional<LayoutProblem> Problem;
  bool Broken = false;  // the bytes cannot be the later layout's structure

  size_t Left() const { return File.size() - Pos; }
  void Fail(std::string What, uint64_t Offset) {
    if (!Problem) Problem = LayoutProblem{std::move(What), Offset};
  }
  void Break(std::string What, uint64_t Offset) {
    Fail(std::move(What), Offset);
    Broken = true;
  }
  // True when Size more bytes are there; else the problem names the block and where it starts.
  bool Holds(uint64_t Size, const std::string& Block, size_t Start, bool Plural = false) {
    if (Size <= Left()) return true;
    Break(Block + " (at " + At(Start) + (Plural ? ") reach" : ") reaches") +
              " past the end of the file at " + At(File.size()),
          File.size());
    return false;
  }
  int32_t TakeI32() {
    const int32_t Value = GetI32(File.data() + Pos);
    Pos += 4;
    return Value;
  }
};

// A group count at the cursor: at least 1, and no more than the bytes after it can hold at
// MinEach bytes a member plus Fixed bytes once.
bool GroupCount(Cursor& C, const std::string& Entry, uint64_t Fixed, uint64_t MinEach, int32_t& N) {
  const size_t Offset = C.Pos;
  N = C.TakeI32();
  if (N < 1) {
    C.Break(Entry + ": the group count at " + At(Offset) + " is " + std::to_string(N) + ", below 1",
            Offset);
    return false;
  }
  const uint64_t Room = C.Left() < Fixed ? 0 : (C.Left() - Fixed) / MinEach;
  if (static_cast<uint64_t>(N) > Room) {
    C.Break(Entry + ": the group count at " + At(Offset) + " is " + std::to_string(N) +
                ", more than the " + Count(C.Left(), "byte", "bytes") + " after it can hold",
            Offset);
    return false;
  }
  return true;
}

void CheckHeader(Cursor& C, const ModelHeader& H, int64_t PictureSize) {
  const auto Field = [&](const char* Name, int32_t Offset, int32_t Value, const std::string& Why) {
    C.Fail(std::string(Name) + " at " + At(static_cast<uint64_t>(Offset)) + " is " +
               std::to_string(Value) + Why,
           static_cast<uint64_t>(Offset));
  };
  if (H.Version != LaterLayoutVersion) {
    // Only a file this project wrote is known to be in the viewer's layout by its Version.
    C.Fail(
        "is not a model file in the later layout: its Version at offset 4 is " +
            std::to_string(H.Version) +
            (H.Version == ViewerLayoutVersion ? ", the viewer's layout, which needs no conversion"
                                              : ", not " + std::to_string(LaterLayoutVersion)),
        VersionOffset);
  }
  const std::string Capacity = ", outside 0.." + std::to_string(MaxEntries) +
                               " (the viewer holds " + std::to_string(MaxEntries) + ")";
  if (H.NumVertices < 0 || H.NumVertices > MaxEntries)
    Field("NumVertices", NumVerticesOffset, H.NumVertices, Capacity);
  if (H.NumTriangles < 0 || H.NumTriangles > MaxEntries)
    Field("NumTriangles", NumTrianglesOffset, H.NumTriangles, Capacity);
  if (H.NumTextures < 0) Field("NumTextures", NumTexturesOffset, H.NumTextures, ", negative");
  if (H.NumFrames < 1)
    Field("NumFrames", NumFramesOffset, H.NumFrames, ", below 1 (the viewer needs frame 0)");
  // A count below zero counts no blocks: such bytes cannot have the layout's structure.
  if (H.NumVertices < 0 || H.NumTriangles < 0 || H.NumTextures < 0 || H.NumFrames < 0)
    C.Broken = true;
  if (H.NumTextures > 0 && PictureSize <= 0) {
    C.Fail("TextureWidth x TextureHeight at " + At(TextureWidthOffset) + " is " +
               std::to_string(PictureSize) + ", not positive, with " +
               Count(static_cast<uint64_t>(H.NumTextures), "texture", "textures"),
           TextureWidthOffset);
  }
}

// Counts as the walk takes them: a negative one, a problem of its own, holds nothing.
uint64_t Walked(int64_t Count) { return Count < 0 ? 0 : static_cast<uint64_t>(Count); }

void ReadTextures(Cursor& C, LaterModel& M, uint64_t PictureSize) {
  for (int32_t T = 0; T < M.Header.NumTextures && !C.Broken; ++T) {
    const std::string Name = "texture " + std::to_string(T);
    const size_t Start = C.Pos;
    if (!C.Holds(KindSize, Name, Start)) return;
    size_t Picture = 0;
    if (C.TakeI32() == SingleKind) {
      if (!C.Holds(PictureSize, Name, Start)) return;
      Picture = C.Pos;
      C.Pos += PictureSize;
    } else {
      int32_t N = 0;
      if (!C.Holds(CountSize, Name, Start) || !GroupCount(C, Name, 0, TimeSize + PictureSize, N))
        return;
      Picture = C.Pos + TimeSize * static_cast<size_t>(N);
      C.Pos += (TimeSize + PictureSize) * static_cast<size_t>(N);
    }
    if (M.ViewerSize > MaxViewerSize) continue;  // refused already; no more offsets are kept
    M.Pictures.push_back(Picture);
    M.ViewerSize += ViewerTextureSize(PictureSize);
    if (M.ViewerSize > MaxViewerSize) {
      C.Fail(
          "the textures take the converted file to 2 GiB or more, past the 32-bit positions "
          "of the viewer (at " +
              At(C.Pos) + ")",
          C.Pos);
    }
  }
}

// Checks that each triangle names vertices the model has; the first that does not is the problem.
void ReadTriangles(Cursor& C, const LaterModel& M) {
  const int32_t Vertices = M.Header.NumVertices;
  const size_t Start = C.Pos;
  const uint64_t Count = Walked(M.Header.NumTriangles);
  C.Pos += TriangleSize * Count;
  for (uint64_t T = 0; T < Count; ++T) {
    for (size_t I = 0; I < 3; ++I) {
      const size_t Offset = Start + TriangleSize * T + TriangleVertexOffset + FieldSize * I;
      const int32_t V = GetI32(C.File.data() + Offset);
      if (V >= 0 && V < Vertices) continue;
      C.Fail("triangle " + std::to_string(T) + " names vertex " + std::to_string(V) + " at " +
                 At(Offset) +
                 (Vertices <= 0 ? ", but the model has no vertices"
                                : ", outside 0.." + std::to_string(Vertices - 1)),
             Offset);
      return;
    }
  }
}

void ReadFrames(Cursor& C, LaterModel& M) {
  const uint64_t VertexBytes = uint64_t{FrameVertexSize} * Walked(M.Header.NumVertices);
  const uint64_t FrameBytes = FrameFixedSize + VertexBytes;
  const uint64_t ViewerFrameBytes = ViewerFrameSize(Walked(M.Header.NumVertices));
  for (int32_t E = 0; E < M.Header.NumFrames && !C.Broken; ++E) {
    const std::string Name = "frame entry " + std::to_string(E);
    const size_t Start = C.Pos;
    if (!C.Holds(KindSize, Name, Start)) return;
    int32_t N = 1;
    bool Group = false;
    if (C.TakeI32() == SingleKind) {
      if (!C.Holds(FrameBytes, Name, Start)) return;
    } else {
      Group = true;
      if (!C.Holds(CountSize, Name, Start) ||
          !GroupCount(C, Name, BoxSize, TimeSize + FrameBytes, N))
        return;
      C.Pos += BoxSize + TimeSize * static_cast<size_t>(N);
      ++M.Groups;
    }
    for (int32_t F = 0; F < N && M.ViewerSize <= MaxViewerSize; ++F) {
      M.Frames.push_back(
          {C.Pos + static_cast<size_t>(FrameBytes) * static_cast<size_t>(F), E, Group ? F : -1});
      M.ViewerSize += ViewerFrameBytes;
    }
    C.Pos += FrameBytes * static_cast<size_t>(N);
    if (M.ViewerSize > MaxViewerSize && !C.Problem) {  // no more frames are kept
      C.Fail(Name + " (at " + At(Start) + ") takes the converted file to 2 GiB or more, " +
                 "past the 32-bit positions of the viewer",
             Start);
    }
  }
}

}  // namespace

bool SaysLaterLayout(std::span<const uint8_t> Start) {
  return Start.size() >= VersionOffset + FieldSize &&
         GetI32(Start.data() + VersionOffset) == LaterLayoutVersion;
}

LaterReading ReadLaterLayout(std::span<const uint8_t> File) {
  LaterReading R;
  LaterModel& M = R.Model;
  Cursor C{File, 0, std::nullopt};
  if (File.size() < LaterHeaderSize) {
    C.Fail("the file is " + Count(File.size(), "byte", "bytes") + ", shorter than the " +
               std::to_string(LaterHeaderSize) + "-byte header (it ends at " + At(File.size()) +
               ")",
           File.size());
    R.Problem = C.Problem;
    R.Structured = false;
    return R;
  }
  M.Header = DecodeHeader(File.data());
  const ModelHeader& H = M.Header;
  const int64_t PictureSize = int64_t{H.TextureWidth} * int64_t{H.TextureHeight};
  CheckHeader(C, H, PictureSize);
  C.Pos = LaterHeaderSize;
  M.ViewerSize = HeaderSize;
  ReadTextures(C, M, Walked(PictureSize));
  if (!C.Broken) {
    M.TextureVerticesOffset = C.Pos;
    const uint64_t Vertices = Walked(H.NumVertices);
    const uint64_t Triangles = Walked(H.NumTriangles);
    if (C.Holds(uint64_t{TextureVertexSize} * Vertices, "the texture vertices", C.Pos, true)) {
      C.Pos += TextureVertexSize * Vertices;
      if (C.Holds(uint64_t{TriangleSize} * Triangles, "the triangles", C.Pos, true))
        ReadTriangles(C, M);
    }
    M.ViewerSize += ViewerTablesSize(Vertices, Triangles);
  }
  ReadFrames(C, M);
  M.End = C.Pos;
  R.Problem = C.Problem;
  R.Structured = !C.Broken;
  return R;
}

Bytes ViewerLayoutOf(const LaterModel& M, std::span<const uint8_t> File) {
  Bytes Out;
  Out.reserve(M.ViewerSize);
  ModelHeader H = M.Header;
  H.Version = ViewerLayoutVersion;
  H.NumFrames = static_cast<int32_t>(M.Frames.size());
  PutHeader(Out, H);
  const size_t PictureSize =
      static_cast<size_t>(int64_t{H.TextureWidth} * int64_t{H.TextureHeight});
  for (const size_t P : M.Pictures) PutSingleTexture(Out, File.subspan(P, PictureSize));
  const size_t Tables =
      ViewerTablesSize(static_cast<size_t>(H.NumVertices), static_cast<size_t>(H.NumTriangles));
  const auto TablesStart = File.begin() + static_cast<std::ptrdiff_t>(M.TextureVerticesOffset);
  Out.insert(Out.end(), TablesStart, TablesStart + static_cast<std::ptrdiff_t>(Tables));
  const size_t VertexBytes = FrameVertexSize * static_cast<size_t>(H.NumVertices);
  for (const LaterFrame& F : M.Frames)
    PutViewerFrame(Out, File.subspan(F.Offset, BoxSize),
                   File.subspan(F.Offset + FrameFixedSize, VertexBytes));
  return Out;
}

ChosenLayout ChooseLayout(std::span<const uint8_t> File) {
  if (!SaysLaterLayout(File)) return {};
  LaterReading R = ReadLaterLayout(File);
  if (!R.Structured) return {};
  if (R.Problem) return {LayoutChoice::Refused, std::move(R.Problem->What), {}};
  return {LayoutChoice::Converted, {}, std::move(R.Model)};
}

std::string ConverterRefusal(const std::string& File, const std::string& Reason) {
  return "wirepose-convert: " + NameInMessages(File, "standard input") + ": " + Reason;
}

std::span<const uint8_t> FrameName(const LaterFrame& F, std::span<const uint8_t> File) {
  const std::span<const uint8_t> Name = File.subspan(F.Offset + BoxSize, FrameNameSize);
  return Name.first(static_cast<size_t>(std::find(Name.begin(), Name.end(), 0) - Name.begin()));
}
