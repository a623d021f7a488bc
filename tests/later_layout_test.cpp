// The later layout's reader and its conversion into the viewer's layout.
#include "model/later_layout.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "model/model_file.h"
#include "model_shapes.h"

namespace {

void SetI32(Bytes& B, size_t Offset, int32_t Value) {
  Bytes Field;
  PutI32(Field, Value);
  std::copy(Field.begin(), Field.end(), B.begin() + static_cast<std::ptrdiff_t>(Offset));
}

Bytes PatchedOf(Bytes B, size_t Offset, int32_t Value) {
  SetI32(B, Offset, Value);
  return B;
}

Bytes Cut(Bytes B, size_t Size) {
  B.resize(Size);
  return B;
}

LaterReading Read(const Bytes& B) { return ReadLaterLayout(B); }

Bytes Converted(const Bytes& Later) {
  const LaterReading R = ReadLaterLayout(Later);
  EXPECT_FALSE(R.Problem) << R.Problem->What;
  return R.Problem ? Bytes{} : ViewerLayoutOf(R.Model, Later);
}

struct ConversionCase {
  const char* Name;
  ModelDescription Model;
};

std::vector<ConversionCase> ConversionCases() {
  std::vector<ConversionCase> All;
  All.push_back({"SingleTexturesAndFrames", TriangleModel()});
  All.back().Model.NumTextures = 2;
  All.back().Model.TextureWidth = 3;
  All.back().Model.TextureHeight = 5;

  ModelDescription Grouped = TorusModel(6, 4, 9);  // frames: single, group of 3, single, group of 4
  Grouped.FrameGroups = {0, 3, 0, 4};
  Grouped.NumTextures = 3;
  Grouped.TextureWidth = 4;
  Grouped.TextureHeight = 2;
  Grouped.TextureGroups = {2, 0, 1};
  All.push_back({"GroupedTexturesAndFrames", Grouped});

  ModelDescription OneGroup = TriangleModel();  // all frames in one group
  OneGroup.FrameGroups = {2};
  All.push_back({"NoTexturesOneGroup", OneGroup});

  ModelDescription NoTriangles = TriangleModel();
  NoTriangles.Triangles.clear();
  All.push_back({"NoTriangles", NoTriangles});

  ModelDescription Full = SpikyModel(1024, 1024);
  Full.Frames.push_back(Full.Frames[0]);
  Full.FrameGroups = {2};
  All.push_back({"FullTables", Full});

  ModelDescription Named = TriangleModel();
  Named.FrameNames = {"sixteen-bytes-ab", "\x01\xff name\"\\"};
  Named.Flags = -1;
  Named.Size = 12.5f;
  All.push_back({"LongNamesFlagsAndSize", Named});
  return All;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

// The converted bytes are the model written straight in the viewer's layout, and the viewer's
// reader finds frame k of the later file at its frame k.
TEST_P(Conversion, GivesTheViewersLayout) {
  const ModelDescription& D = GetParam().Model;
  const Bytes Out = Converted(ModelBytes(D, Layout::Later));
  EXPECT_EQ(Out, ModelBytes(D, Layout::Viewer));

  char Name[] = "/tmp/wirepose-later-XXXXXX";
  const int Fd = mkstemp(Name);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(write(Fd, Out.data(), Out.size()), static_cast<ssize_t>(Out.size()));
  close(Fd);
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, Name), LoadOutcome::Loaded);
  EXPECT_EQ(M->Header.NumFrames, static_cast<int32_t>(D.Frames.size()));
  for (size_t K = D.Frames.size(); K-- > 0;) {
    LoadFrame(*M, static_cast<int32_t>(K));
    for (size_t V = 0; V < D.Frames[K].size(); ++V) {
      ASSERT_EQ(M->FrameVertices[V].Y, D.Frames[K][V].Y) << "frame " << K << " vertex " << V;
    }
  }
  CloseModel(*M);
  unlink(Name);
}

INSTANTIATE_TEST_SUITE_P(Models, Conversion, testing::ValuesIn(ConversionCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Bytes laid out by hand, not by the writer: the header's first 76 bytes go over as they are
// (NaN payloads and negative zeros included) but for Version and NumFrames; Flags, Size, the
// times, the group's box and the names are dropped.
TEST(Conversion, KeepsTheHeaderBytesAndDropsWhatTheViewerDoesNotRead) {
  Bytes In(84);
  for (size_t I = 0; I < In.size(); ++I) In[I] = static_cast<uint8_t>(0x80 + 37 * I);
  SetI32(In, 4, 6);
  SetI32(In, 8, 0x7F800001);  // a signalling NaN as the X scale
  SetI32(In, 12, INT32_MIN);  // -0.0
  SetI32(In, 48, 1);          // one texture of 2 x 1
  SetI32(In, 52, 2);
  SetI32(In, 56, 1);
  SetI32(In, 60, 1);  // one vertex
  SetI32(In, 64, 0);  // no triangles
  SetI32(In, 68, 1);  // one frame entry, a group of two
  const Bytes Rest = {1,    0,    0,    0,    2, 0, 0, 0, 0, 0, 0, 0,
                      0,    0,    0,    0,     // texture: a group of 2, times,
                      0xA1, 0xA2, 0xB1, 0xB2,  // two pictures
                      9,    9,    9,    9,    9, 9, 9, 9, 9, 9, 9, 9,  // one texture vertex
                      1,    0,    0,    0,    2, 0, 0, 0,              // frame entry: a group of 2,
                      7,    7,    7,    0,    8, 8, 8, 0,              // its box, its times
                      0,    0,    0,    0,    0, 0, 0, 0};
  In.insert(In.end(), Rest.begin(), Rest.end());
  for (const uint8_t F : {uint8_t{1}, uint8_t{2}}) {  // two frames: box, name, one vertex
    const Bytes Frame = {F, F, F, 0, 0xF0, 0xF0, 0xF0, 0, 'n', 'a', 'm', 'e',  0,    0,
                         0, 0, 0, 0, 0,    0,    0,    0, 0,   0,   F,   0x10, 0x20, 0x30};
    In.insert(In.end(), Frame.begin(), Frame.end());
  }
  Bytes Expected(In.begin(), In.begin() + 76);
  SetI32(Expected, 4, ViewerLayoutVersion);
  SetI32(Expected, 68, 2);
  const Bytes Tail = {0,    0,    0,    0,    0xA1, 0xA2, 9,    9,    9,    9,    9,   9, 9,
                      9,    9,    9,    9,    9,    0,    0,    0,    0,    1,    1,   1, 0,
                      0xF0, 0xF0, 0xF0, 0,    1,    0x10, 0x20, 0x30, 0,    0,    0,   0, 2,
                      2,    2,    0,    0xF0, 0xF0, 0xF0, 0,    2,    0x10, 0x20, 0x30};
  Expected.insert(Expected.end(), Tail.begin(), Tail.end());
  EXPECT_EQ(Converted(In), Expected);

  const LaterReading R = Read(In);
  ASSERT_EQ(R.Model.Frames.size(), 2u);
  EXPECT_EQ(R.Model.Frames[1].Entry, 0);
  EXPECT_EQ(R.Model.Frames[1].Place, 1);
  EXPECT_EQ(R.Model.Groups, 1);
  const auto Name = FrameName(R.Model.Frames[0], In);
  EXPECT_EQ(std::string(Name.begin(), Name.end()), "name");
  EXPECT_EQ(R.Model.End, In.size());
  EXPECT_EQ(R.Model.ViewerSize, Expected.size());
}

TEST(Conversion, BytesAfterTheLastFrameAreNotRead) {
  Bytes In = ModelBytes(TriangleModel(), Layout::Later);
  const size_t End = In.size();
  In.insert(In.end(), {1, 2, 3});
  const LaterReading R = Read(In);
  ASSERT_FALSE(R.Problem);
  EXPECT_EQ(R.Model.End, End);
  EXPECT_EQ(ViewerLayoutOf(R.Model, In), ModelBytes(TriangleModel(), Layout::Viewer));
}

struct ProblemCase {
  const char* Name;
  Bytes File;
  const char* Says;  // a part of the problem's text
  uint64_t Offset;
  bool Structured;  // whether the bytes still have the layout's structure
};

// The triangle in the later layout: header 84, texture vertices 84..120, the triangle 120..136,
// frame entries at 136 and 176, each 40 bytes, the file ends at 216.
std::vector<ProblemCase> ProblemCases() {
  const Bytes Tri = ModelBytes(TriangleModel(), Layout::Later);
  const auto Patched = [&](size_t Offset, int32_t Value) { return PatchedOf(Tri, Offset, Value); };
  const auto Padded = [](Bytes B, size_t More) {
    B.resize(B.size() + More);
    return B;
  };
  ModelDescription Textured = TriangleModel();  // textures at 84 (single) and 96 (a group of 1)
  Textured.NumTextures = 2;
  Textured.TextureWidth = 4;
  Textured.TextureHeight = 2;
  Textured.TextureGroups = {0, 1};
  const Bytes Tex = ModelBytes(Textured, Layout::Later);
  ModelDescription GroupedFrames = TriangleModel();  // one entry at 136: a group of 2
  GroupedFrames.FrameGroups = {2};
  const Bytes Grouped = ModelBytes(GroupedFrames, Layout::Later);
  const auto PatchedTex = [&](size_t Offset, int32_t Value) {
    return PatchedOf(Tex, Offset, Value);
  };
  Bytes WideTexture = PatchedTex(52, 65536);
  SetI32(WideTexture, 56, -65536);
  Bytes Badly = Patched(128, -1);

  return {
      {"Empty", {}, "the file is 0 bytes, shorter than the 84-byte header", 0, false},
      {"OneByte", Cut(Tri, 1), "the file is 1 byte, shorter than the 84-byte header", 1, false},
      {"ShortHeader", Cut(Tri, 83), "shorter than the 84-byte header (it ends at offset 83)", 83,
       false},
      {"ViewersLayout", ModelBytes(TriangleModel(), Layout::Viewer),
       "is not a model file in the later layout: its Version at offset 4 is 101, the viewer's "
       "layout, which needs no conversion",
       4, false},
      {"TooManyVertices", Patched(60, 1025), "NumVertices at offset 60 is 1025, outside 0..1024",
       60, false},
      {"NegativeVertices", Patched(60, -1), "NumVertices at offset 60 is -1, outside 0..1024", 60,
       false},
      {"TooManyTriangles", Patched(64, 1025), "NumTriangles at offset 64 is 1025, outside 0..1024",
       64, false},
      // A count below zero counts no blocks: the rest cannot be the layout's structure.
      {"NegativeTextures", Patched(48, -1), "NumTextures at offset 48 is -1, negative", 48, false},
      {"NegativeFrames", Patched(68, -1),
       "NumFrames at offset 68 is -1, below 1 (the viewer needs frame 0)", 68, false},
      {"NoFrames", Patched(68, 0),
       "NumFrames at offset 68 is 0, below 1 (the viewer needs frame 0)", 68, true},
      {"NegativePictureSize", WideTexture,
       "TextureWidth x TextureHeight at offset 52 is -4294967296, not positive, with 2 textures",
       52, false},
      {"ZeroPictureSize", PatchedTex(56, 0), "TextureWidth x TextureHeight at offset 52 is 0", 52,
       false},
      {"ZeroPictureSizeOfOneTexture", PatchedOf(PatchedTex(48, 1), 56, 0),
       "TextureWidth x TextureHeight at offset 52 is 0, not positive, with 1 texture", 52, false},
      {"TextureGroupOfNone", PatchedTex(100, 0),
       "texture 1: the group count at offset 100 is 0, below 1", 100, false},
      {"TextureGroupTooLarge", PatchedTex(100, 1000),
       "texture 1: the group count at offset 100 is 1000, more than the ", 100, false},
      {"TextureGroupTooLargeForOneByte", Cut(PatchedTex(100, 1000), 105),
       "texture 1: the group count at offset 100 is 1000, more than the 1 byte after it can hold",
       100, false},
      {"TextureCut", Cut(Tex, 90),
       "texture 0 (at offset 84) reaches past the end of the file at offset 90", 90, false},
      {"TextureVerticesCut", Cut(Tri, 100), "the texture vertices (at offset 84) reach", 100,
       false},
      {"TrianglesCut", Cut(Tri, 130),
       "the triangles (at offset 120) reach past the end of the file at offset 130", 130, false},
      {"FrameCut", Cut(Tri, 215),
       "frame entry 1 (at offset 176) reaches past the end of the file at offset 215", 215, false},
      {"FrameKindCut", Cut(Tri, 178), "frame entry 1 (at offset 176) reaches", 178, false},
      {"FrameGroupOfNone", PatchedOf(Grouped, 140, 0),
       "frame entry 0: the group count at offset 140 is 0, below 1", 140, false},
      {"FrameGroupTooLarge", PatchedOf(Grouped, 140, 3),
       "frame entry 0: the group count at offset 140 is 3, more than the", 140, false},
      // 120 bytes after the count hold three times and frames of 40 bytes, but not the box too.
      {"FrameGroupLeavesNoRoomForItsBox", PatchedOf(Padded(Grouped, 32), 140, 3),
       "frame entry 0: the group count at offset 140 is 3, more than the 120 bytes after it", 140,
       false},
      {"VertexOutOfRange", Patched(132, 3), "triangle 0 names vertex 3 at offset 132, outside 0..2",
       132, true},
      {"NegativeVertex", Badly, "triangle 0 names vertex -1 at offset 128, outside 0..2", 128,
       true},
      {"NoVertices",
       [&] {
         ModelDescription D = TriangleModel();
         D.Frames = {{}};
         return ModelBytes(D, Layout::Later);
       }(),
       "triangle 0 names vertex 0 at offset 88, but the model has no vertices", 88, true},
  };
}

class Problems : public testing::TestWithParam<ProblemCase> {};

TEST_P(Problems, NameWhatAndWhere) {
  const LaterReading R = Read(GetParam().File);
  ASSERT_TRUE(R.Problem);
  EXPECT_NE(R.Problem->What.find(GetParam().Says), std::string::npos) << R.Problem->What;
  EXPECT_EQ(R.Problem->Offset, GetParam().Offset) << R.Problem->What;
  EXPECT_EQ(R.Structured, GetParam().Structured) << R.Problem->What;
}

INSTANTIATE_TEST_SUITE_P(Files, Problems, testing::ValuesIn(ProblemCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct ChoiceCase {
  const char* Name;
  Bytes File;
  LayoutChoice Choice;
  std::string Refusal;  // Refused: the converter's reason
};

// What every program does with a file: as it is, refused with the converter's reason, or shown
// as its conversion (the bytes are the triangle's, laid out as in ProblemCases).
std::vector<ChoiceCase> ChoiceCases() {
  const Bytes Tri = ModelBytes(TriangleModel(), Layout::Later);
  ModelDescription GroupedFrames = TriangleModel();
  GroupedFrames.FrameGroups = {2};
  const Bytes Grouped = ModelBytes(GroupedFrames, Layout::Later);
  Bytes Random(300, 0x91);  // random bytes whose Version field reads 6
  SetI32(Random, 4, 6);
  SetI32(Random, 60, -2111689645);
  ModelDescription Many = TriangleModel();  // more triangles than the viewer holds
  Many.Triangles.assign(1025, Many.Triangles[0]);
  Bytes Trailing = Tri;
  Trailing.insert(Trailing.end(), {1, 2, 3});
  const LayoutChoice AsItIs = LayoutChoice::AsItIs;
  const LayoutChoice Refused = LayoutChoice::Refused;
  return {
      {"ViewersLayout", ModelBytes(TriangleModel(), Layout::Viewer), AsItIs, ""},
      {"OtherVersion", PatchedOf(Tri, 4, 7), AsItIs, ""},
      {"VersionCutShort", Cut(Tri, 7), AsItIs, ""},
      {"RandomBytes", Random, AsItIs, ""},
      {"ShorterThanTheHeader", Cut(Tri, 83), AsItIs, ""},
      {"CountBelowZero", PatchedOf(Tri, 48, -1), AsItIs, ""},
      {"BlockPastTheEnd", Cut(Tri, 215), AsItIs, ""},
      {"GroupOfNone", PatchedOf(Grouped, 140, 0), AsItIs, ""},
      {"GroupTooLarge", PatchedOf(Grouped, 140, 3), AsItIs, ""},
      {"RefusedButCut", Cut(PatchedOf(Tri, 132, 3), 215), AsItIs, ""},
      {"VertexNotThere", PatchedOf(Tri, 132, 3), Refused,
       "triangle 0 names vertex 3 at offset 132, outside 0..2"},
      {"NoFrames", PatchedOf(Tri, 68, 0), Refused,
       "NumFrames at offset 68 is 0, below 1 (the viewer needs frame 0)"},
      {"TooManyTriangles", ModelBytes(Many, Layout::Later), Refused,
       "NumTriangles at offset 64 is 1025, outside 0..1024 (the viewer holds 1024)"},
      {"Converts", Tri, LayoutChoice::Converted, ""},
      {"ConvertsWithBytesAfter", Trailing, LayoutChoice::Converted, ""},
  };
}

class Choices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Choices, OneRuleForEveryProgram) {
  const ChoiceCase& C = GetParam();
  const ChosenLayout Chosen = ChooseLayout(C.File);
  EXPECT_EQ(Chosen.Choice, C.Choice);
  EXPECT_EQ(Chosen.Refusal, C.Refusal);
  if (C.Choice == LayoutChoice::Converted) {
    EXPECT_EQ(ViewerLayoutOf(Chosen.Model, C.File), ModelBytes(TriangleModel(), Layout::Viewer));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Choices, testing::ValuesIn(ChoiceCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The converter's line names the file as its own lines do.
TEST(Choices, TheConvertersLine) {
  EXPECT_EQ(ConverterRefusal("/m/a.mdl", "why"), "wirepose-convert: /m/a.mdl: why");
  EXPECT_EQ(ConverterRefusal("-", "why"), "wirepose-convert: standard input: why");
  EXPECT_EQ(ConverterRefusal("a\nb.mdl", "why"), "wirepose-convert: a\\x0Ab.mdl: why");
}

// The triangle in the later layout with one texture of Width x Height bytes: the header, the
// picture's kind word at 84, the picture, then the rest. The picture lies in memory that is mapped
// but never touched, so a reading costs only the pages around it.
LaterReading ReadWithPicture(int32_t Width, int32_t Height) {
  const size_t Picture = static_cast<size_t>(Width) * static_cast<size_t>(Height);
  const Bytes Head = [&] {
    ModelDescription D = TriangleModel();
    D.NumTextures = 1;
    D.TextureWidth = 0;  // no picture is made here; the header gets its size below
    Bytes B = ModelBytes(D, Layout::Later);
    SetI32(B, 48, 1);
    SetI32(B, 52, Width);
    SetI32(B, 56, Height);
    return B;
  }();
  const size_t Size = Head.size() + Picture;
  void* Memory = mmap(nullptr, Size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Memory == MAP_FAILED) {
    ADD_FAILURE() << "no room to map " << Size << " bytes";
    return {};
  }
  auto* File = static_cast<uint8_t*>(Memory);
  std::copy(Head.begin(), Head.begin() + 88, File);  // the header, the picture's kind word
  std::copy(Head.begin() + 88, Head.end(), File + 88 + Picture);  // the rest after the picture
  LaterReading R = ReadLaterLayout({File, Size});
  munmap(Memory, Size);
  return R;
}

// A model whose converted file would need 2 GiB: one texture of 2^31 bytes.
TEST(Problems, AConvertedFileOf2GiBIsRefused) {
  const LaterReading R = ReadWithPicture(65536, 32768);
  ASSERT_TRUE(R.Problem);
  EXPECT_NE(R.Problem->What.find("to 2 GiB or more"), std::string::npos) << R.Problem->What;
}

// At the limit: the converted triangle is its picture plus 180 bytes, of which 80 come with the
// textures (header and kind word). A converted file of 2^31 - 1 bytes is taken, one of 2^31 not;
// textures of 2^31 - 1 bytes pass their own check and the frames then go past.
TEST(Problems, TheLimitIsTheLastPositionOf32Bits) {
  struct Case {
    int32_t Picture;
    const char* Says;  // nullptr: no problem
    uint64_t Offset;
  };
  constexpr int64_t Limit = int64_t{1} << 31;
  for (const Case& C : {Case{static_cast<int32_t>(Limit - 181), nullptr, 0},
                        Case{static_cast<int32_t>(Limit - 180),
                             "frame entry 1 (at offset 2147483648) takes", Limit},
                        Case{static_cast<int32_t>(Limit - 81),
                             "frame entry 0 (at offset 2147483707) takes", Limit + 59},
                        Case{static_cast<int32_t>(Limit - 80),
                             "the textures take the converted file to 2 GiB", Limit + 8}}) {
    const LaterReading R = ReadWithPicture(1, C.Picture);
    if (C.Says == nullptr) {
      EXPECT_FALSE(R.Problem) << R.Problem->What;
      EXPECT_EQ(R.Model.ViewerSize, MaxViewerSize);
      continue;
    }
    ASSERT_TRUE(R.Problem) << C.Picture;
    EXPECT_NE(R.Problem->What.find(C.Says), std::string::npos) << R.Problem->What;
    EXPECT_EQ(R.Problem->Offset, static_cast<uint64_t>(C.Offset)) << R.Problem->What;
  }
}

}  // namespace
