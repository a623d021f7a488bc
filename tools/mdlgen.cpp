// mdlgen: writes the bundled sample model and the test fixtures.
//   mdlgen sample FILE        the animated sample
//   mdlgen later-sample FILE  the same in the later layout, its frames in groups
//   mdlgen fixtures DIR       every fixture the tests, benchmarks and fuzz targets read
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "model_shapes.h"

namespace {

Bytes Cut(Bytes Data, size_t Size) {
  Data.resize(Size);
  return Data;
}

// For the window tests: scale 1.5, a shift of 6 on both axes, two frames.
ModelDescription PictureModel() {
  ModelDescription M;
  M.Scale = {1.5f, 1.5f, 1.5f};
  M.Offset = {2.0f, -4.0f, 6.0f};
  M.Triangles = {{0, 1, 2}, {2, 3, 0}};
  M.Frames = {{{128, 40, 60, 0}, {128, 200, 70, 0}, {128, 190, 200, 0}, {128, 60, 180, 0}},
              {{128, 50, 60, 0}, {128, 210, 70, 0}, {128, 200, 200, 0}, {128, 70, 180, 0}}};
  return M;
}

ModelDescription Sample() { return TorusModel(16, 12, 8); }

// The sample in the later layout: a single frame, then groups of four and three; one texture,
// a group of two pictures.
ModelDescription LaterSample() {
  ModelDescription M = Sample();
  M.FrameGroups = {0, 4, 3};
  M.NumTextures = 1;
  M.TextureWidth = 8;
  M.TextureHeight = 8;
  M.TextureGroups = {2};
  return M;
}

struct Fixture {
  const char* Name;
  Bytes Data;
};

// The 76 header bytes alone; no texture is made.
Bytes HeaderBytes(ModelDescription D) {
  const int32_t Textures = D.NumTextures;
  D.NumTextures = 0;
  ModelContents M = Contents(D, Layout::Viewer);
  M.Header.NumTextures = Textures;
  Bytes Out;
  PutHeader(Out, M.Header);
  return Out;
}

std::vector<Fixture> Fixtures() {
  const ModelDescription Tri = TriangleModel();
  const Bytes TriBytes = ModelBytes(Tri);  // 76 + 36 + 16 + 2 x 24 = 176 bytes
  std::vector<Fixture> All;
  All.push_back({"triangle.mdl", TriBytes});
  All.push_back({"empty.mdl", {}});
  All.push_back({"short_header.mdl", Cut(TriBytes, 40)});

  ModelDescription HeaderOnly;
  All.push_back({"header_only.mdl", HeaderBytes(HeaderOnly)});

  All.push_back({"cut_texture_vertices.mdl", Cut(TriBytes, 76 + 30)});
  All.push_back({"cut_triangles.mdl", Cut(TriBytes, 112 + 10)});
  All.push_back({"cut_frame0.mdl", Cut(TriBytes, 128 + 12 + 10)});

  ModelDescription Extra = TriangleModel();
  Extra.NumFrames = 1;  // holds two frames and trailing bytes
  Bytes ExtraBytes = ModelBytes(Extra);
  ExtraBytes.insert(ExtraBytes.end(), {1, 2, 3, 4, 5});
  All.push_back({"extra_frames.mdl", ExtraBytes});

  ModelDescription Textured = TriangleModel();
  Textured.NumTextures = 1;
  Textured.TextureWidth = 8;
  Textured.TextureHeight = 8;
  All.push_back({"textured.mdl", ModelBytes(Textured)});

  ModelDescription Wrapped = TriangleModel();  // its texture size wraps to 4 bytes in 32 bits
  Wrapped.NumTextures = 1;
  Wrapped.TextureWidth = 65536;
  Wrapped.TextureHeight = 65536;
  Bytes WrappedBytes = HeaderBytes(Wrapped);
  WrappedBytes.insert(WrappedBytes.end(), 4, 0);
  WrappedBytes.insert(WrappedBytes.end(), TriBytes.begin() + 76, TriBytes.end());
  All.push_back({"wrapped_texture.mdl", WrappedBytes});

  ModelDescription Missing = TriangleModel();
  Missing.NumFrames = 4;  // only two are there
  All.push_back({"missing_frames.mdl", ModelBytes(Missing)});

  ModelDescription Three = TriangleModel();  // frame 2 is frame 0 moved by 20 along packed Y
  std::vector<FrameVertex> Third = Three.Frames[0];
  for (FrameVertex& V : Third) V.Y = static_cast<uint8_t>(V.Y + 20);
  Three.Frames.push_back(Third);
  All.push_back({"three_frames.mdl", ModelBytes(Three)});

  for (const int32_t Count : {1025, 1024}) {
    ModelDescription Many;
    Many.Frames = {std::vector<FrameVertex>(static_cast<size_t>(Count))};
    Many.Triangles.assign(static_cast<size_t>(Count), {0, 1, 2});
    All.push_back({Count > 1024 ? "too_many.mdl" : "full_tables.mdl", ModelBytes(Many)});
  }
  ModelDescription ManyTriangles = TriangleModel();
  ManyTriangles.Triangles.assign(1025, {0, 1, 2});
  All.push_back({"too_many_triangles.mdl", ModelBytes(ManyTriangles)});

  ModelDescription Odd;  // a header that exercises every branch of the report
  Odd.Ident = {'A', '\0', '\r', '\n'};
  Odd.Version = -7;
  Odd.Scale = {1.0f, -0.0f, 0.015625f};
  Odd.Origin = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                3.3999999521443642e38f};
  Odd.Radius = 123456.7890625f;
  Odd.Offset = {-0.000001f, 9.99999523162841796875f, 0x1p60f};
  Odd.NumTextures = 0;
  Odd.TextureWidth = -3;
  Odd.TextureHeight = 2147483647;
  Odd.TailValue = -2147483647 - 1;
  Odd.NumVertices = 0;
  Odd.NumTriangles = -5;
  Odd.NumFrames = 0;
  All.push_back({"odd_header.mdl", HeaderBytes(Odd)});

  All.push_back({"picture.mdl", ModelBytes(PictureModel())});

  // Hostile headers on the triangle: values no sane exporter writes.
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float Inf = std::numeric_limits<float>::infinity();
  const auto Hostile = [&All](const char* Name, auto Change) {
    ModelDescription M = TriangleModel();
    Change(M);
    All.push_back({Name, ModelBytes(M)});
  };
  Hostile("nan_scale.mdl", [&](ModelDescription& M) { M.Scale = {NaN, 1, NaN}; });
  Hostile("infinite_scale.mdl", [&](ModelDescription& M) { M.Scale = {Inf, -Inf, 1}; });
  Hostile("huge_scale.mdl", [](ModelDescription& M) { M.Scale = {1e30f, 1e30f, 1e30f}; });
  Hostile("nan_origin.mdl", [&](ModelDescription& M) { M.Origin = {NaN, -128, NaN}; });
  Hostile("infinite_origin.mdl", [&](ModelDescription& M) { M.Origin = {Inf, -Inf, -128}; });
  Hostile("nan_offset.mdl", [&](ModelDescription& M) { M.Offset = {NaN, NaN, 0}; });
  Hostile("infinite_offset.mdl", [&](ModelDescription& M) { M.Offset = {-Inf, Inf, Inf}; });
  Hostile("negative_counts.mdl", [](ModelDescription& M) {
    M.NumVertices = -3;
    M.NumTriangles = -2147483647 - 1;
  });
  Hostile("bad_indices.mdl", [](ModelDescription& M) {
    M.Triangles = {{0, 1, 3}, {-1, 0, 1}, {1024, 2, 0}, {2147483647, -2147483647 - 1, 2}};
  });
  Hostile("no_frames.mdl", [](ModelDescription& M) { M.NumFrames = 0; });
  Hostile("negative_frames.mdl", [](ModelDescription& M) { M.NumFrames = -3; });

  All.push_back({"sphere.mdl", ModelBytes(SphereModel(32, 17))});
  All.push_back({"spiky.mdl", ModelBytes(SpikyModel(1024, 1024))});
  All.push_back({"far.mdl", ModelBytes(FarModel())});

  // The later layout: seeds for its fuzz target, and the picture with its frames in a group.
  All.push_back({"later_sample.mdl", ModelBytes(LaterSample(), Layout::Later)});
  ModelDescription LaterPicture = PictureModel();
  LaterPicture.FrameGroups = {2};
  All.push_back({"later_picture.mdl", ModelBytes(LaterPicture, Layout::Later)});
  ModelDescription LaterTextured = TriangleModel();
  LaterTextured.NumTextures = 2;
  LaterTextured.TextureWidth = 4;
  LaterTextured.TextureHeight = 3;
  LaterTextured.TextureGroups = {3, 0};
  LaterTextured.FrameNames = {"sixteen-bytes-ab", "second"};
  All.push_back({"later_textured.mdl", ModelBytes(LaterTextured, Layout::Later)});
  return All;
}

}  // namespace

int main(int ArgCount, char** Args) {
  if (ArgCount == 3 && std::strcmp(Args[1], "sample") == 0) {
    return WriteFile(Args[2], ModelBytes(Sample())) ? 0 : 1;
  }
  if (ArgCount == 3 && std::strcmp(Args[1], "later-sample") == 0) {
    return WriteFile(Args[2], ModelBytes(LaterSample(), Layout::Later)) ? 0 : 1;
  }
  if (ArgCount == 3 && std::strcmp(Args[1], "fixtures") == 0) {
    const std::filesystem::path Dir = Args[2];
    std::filesystem::create_directories(Dir);
    for (const Fixture& F : Fixtures()) {
      if (!WriteFile((Dir / F.Name).string(), F.Data)) return 1;
    }
    return WriteFile((Dir / "sample.mdl").string(), ModelBytes(Sample())) ? 0 : 1;
  }
  std::fputs("usage: mdlgen sample FILE | mdlgen later-sample FILE | mdlgen fixtures DIR\n",
             stderr);
  return 2;
}
