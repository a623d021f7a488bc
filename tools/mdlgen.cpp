// mdlgen: writes the bundled sample model and the test fixtures.
//   mdlgen sample FILE     the animated sample
//   mdlgen fixtures DIR    every fixture the tests and benchmarks read
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "model_writer.h"

namespace {

// Three vertices and one triangle in two frames; frame 1 is frame 0 moved by 10 along packed Y.
ModelDescription Triangle() {
  ModelDescription M;
  M.Triangles = {{0, 1, 2}};
  M.Frames = {{{128, 100, 100, 0}, {128, 200, 100, 0}, {128, 100, 200, 0}},
              {{128, 110, 100, 0}, {128, 210, 100, 0}, {128, 110, 200, 0}}};
  return M;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> Bytes, size_t Size) {
  Bytes.resize(Size);
  return Bytes;
}

struct Fixture {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

std::vector<Fixture> Fixtures() {
  const ModelDescription Tri = Triangle();
  const std::vector<uint8_t> TriBytes = ModelBytes(Tri);  // 76 + 36 + 16 + 2 x 24 = 176 bytes
  std::vector<Fixture> All;
  All.push_back({"triangle.mdl", TriBytes});
  All.push_back({"empty.mdl", {}});
  All.push_back({"short_header.mdl", Cut(TriBytes, 40)});

  ModelDescription HeaderOnly;
  All.push_back({"header_only.mdl", HeaderBytes(HeaderOnly)});

  All.push_back({"cut_texture_vertices.mdl", Cut(TriBytes, 76 + 30)});
  All.push_back({"cut_triangles.mdl", Cut(TriBytes, 112 + 10)});
  All.push_back({"cut_frame0.mdl", Cut(TriBytes, 128 + 12 + 10)});

  ModelDescription Extra = Triangle();
  Extra.NumFrames = 1;  // holds two frames and trailing bytes
  std::vector<uint8_t> ExtraBytes = ModelBytes(Extra);
  ExtraBytes.insert(ExtraBytes.end(), {1, 2, 3, 4, 5});
  All.push_back({"extra_frames.mdl", ExtraBytes});

  ModelDescription Textured = Triangle();
  Textured.NumTextures = 1;
  Textured.TextureWidth = 8;
  Textured.TextureHeight = 8;
  All.push_back({"textured.mdl", ModelBytes(Textured)});

  ModelDescription Wrapped = Triangle();  // its texture size wraps to 4 bytes in 32 bits
  Wrapped.NumTextures = 1;
  Wrapped.TextureWidth = 65536;
  Wrapped.TextureHeight = 65536;
  std::vector<uint8_t> WrappedBytes = HeaderBytes(Wrapped);
  WrappedBytes.insert(WrappedBytes.end(), 4, 0);
  WrappedBytes.insert(WrappedBytes.end(), TriBytes.begin() + 76, TriBytes.end());
  All.push_back({"wrapped_texture.mdl", WrappedBytes});

  ModelDescription Missing = Triangle();
  Missing.NumFrames = 4;  // only two are there
  All.push_back({"missing_frames.mdl", ModelBytes(Missing)});

  for (const int32_t Count : {1025, 1024}) {
    ModelDescription Many;
    Many.Frames = {std::vector<PackedVertex>(static_cast<size_t>(Count))};
    Many.Triangles.assign(static_cast<size_t>(Count), {0, 1, 2});
    All.push_back({Count > 1024 ? "too_many.mdl" : "full_tables.mdl", ModelBytes(Many)});
  }
  ModelDescription ManyTriangles = Triangle();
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

  ModelDescription Picture;  // for the window test: scale 1.5, a shift of 6 on both axes
  Picture.Scale = {1.5f, 1.5f, 1.5f};
  Picture.Offset = {2.0f, -4.0f, 6.0f};
  Picture.Triangles = {{0, 1, 2}, {2, 3, 0}};
  Picture.Frames = {{{128, 40, 60, 0}, {128, 200, 70, 0}, {128, 190, 200, 0}, {128, 60, 180, 0}},
                    {{128, 50, 60, 0}, {128, 210, 70, 0}, {128, 200, 200, 0}, {128, 70, 180, 0}}};
  All.push_back({"picture.mdl", ModelBytes(Picture)});

  // Hostile headers on the triangle: values no sane exporter writes.
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float Inf = std::numeric_limits<float>::infinity();
  const auto Hostile = [&All](const char* Name, auto Change) {
    ModelDescription M = Triangle();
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
  return All;
}

ModelDescription Sample() { return TorusModel(16, 12, 8); }

}  // namespace

int main(int ArgCount, char** Args) {
  if (ArgCount == 3 && std::strcmp(Args[1], "sample") == 0) {
    return WriteFile(Args[2], ModelBytes(Sample())) ? 0 : 1;
  }
  if (ArgCount == 3 && std::strcmp(Args[1], "fixtures") == 0) {
    const std::filesystem::path Dir = Args[2];
    std::filesystem::create_directories(Dir);
    for (const Fixture& F : Fixtures()) {
      if (!WriteFile((Dir / F.Name).string(), F.Bytes)) return 1;
    }
    return WriteFile((Dir / "sample.mdl").string(), ModelBytes(Sample())) ? 0 : 1;
  }
  std::fputs("usage: mdlgen sample FILE | mdlgen fixtures DIR\n", stderr);
  return 2;
}
