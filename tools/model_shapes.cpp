/*
 * Builds model descriptions from formulas or small tables, and turns any description into file
 * bytes in two steps. Contents fills the texture, vertex, triangle and frame tables and then sets
 * the header counts, since those default to the table sizes. ModelBytes passes the result to the
 * writer of the chosen layout. A description may override the counts, so a header can disagree
 * with the tables behind it. Nothing here depends on time or outside input, so equal arguments
 * give equal models.
 */
#include "model_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Clamps before the cast, because 256 would otherwise wrap to 0. Halves round up, so 127.5 gives
// 128, and NaN ends as 0 since fmax prefers the number.
uint8_t Packed(double Value) {
  return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, Value))));
}

// The whole packed range serves as every frame's box, so it holds any vertex without being
// computed.
constexpr FrameVertex BoxMin = {0, 0, 0, 0};
constexpr FrameVertex BoxMax = {255, 255, 255, 0};

// Picture P of texture T: its bytes count up, each picture of a group from its own start.
Bytes Picture(const ModelDescription& D, size_t P) {
  // Widened before multiplying to avoid int overflow; both sides must be non-negative, as a
  // negative one becomes a huge size.
  Bytes Out(static_cast<size_t>(D.TextureWidth) * static_cast<size_t>(D.TextureHeight));
  // Values wrap at 256: picture 1 starts at 17 and its byte 239 is 0 again.
  for (size_t I = 0; I < Out.size(); ++I) Out[I] = static_cast<uint8_t>(I + 17 * P);
  return Out;
}

std::array<uint8_t, FrameNameSize> Name(const ModelDescription& D, size_t Frame) {
  const std::string Text =
      Frame < D.FrameNames.size() ? D.FrameNames[Frame] : "frame" + std::to_string(Frame);
  // Zero fill pads short names; a name that fills the field or exceeds it is cut there with no
  // terminating zero.
  std::array<uint8_t, FrameNameSize> Out = {};
  std::memcpy(Out.data(), Text.data(), std::min(Text.size(), Out.size()));
  return Out;
}

std::vector<float> Times(size_t Count) {
  std::vector<float> Out;
  for (size_t I = 1; I <= Count; ++I) Out.push_back(0.1f * static_cast<float>(I));
  return Out;
}

// 0 means a plain entry, also for entries past the list's end, so an empty list groups nothing. 1
// differs from 0: it makes a group of one.
int32_t GroupAt(const std::vector<int32_t>& Groups, size_t Entry) {
  return Entry < Groups.size() ? Groups[Entry] : 0;
}

}  // namespace

ModelContents Contents(const ModelDescription& D, Layout L) {
  ModelContents M;
  ModelHeader& H = M.Header;
  H.Ident = D.Ident;
  H.Version = D.Version.value_or(L == Layout::Later ? LaterLayoutVersion : ViewerLayoutVersion);
  H.Scale = D.Scale;
  H.Origin = D.Origin;
  H.Radius = D.Radius;
  H.Offset = D.Offset;
  H.NumTextures = D.NumTextures;
  H.TextureWidth = D.TextureWidth;
  H.TextureHeight = D.TextureHeight;
  H.TailValue = D.TailValue;
  M.Flags = D.Flags;
  M.Size = D.Size;

  // A negative count makes no textures, yet the header keeps it.
  for (int32_t T = 0; T < D.NumTextures; ++T) {
    const int32_t Group = GroupAt(D.TextureGroups, static_cast<size_t>(T));
    TextureEntry E{.Group = Group > 0, .Times = Times(static_cast<size_t>(Group)), .Pictures = {}};
    for (int32_t P = 0; P < std::max(Group, 1); ++P)
      E.Pictures.push_back(Picture(D, static_cast<size_t>(P)));
    M.Textures.push_back(E);
  }
  // Frame 0 sets the vertex count for the whole model, so the other frames need equally many.
  const size_t Vertices = D.Frames.empty() ? 0 : D.Frames[0].size();
  for (size_t V = 0; V < Vertices; ++V) {  // texture vertices: on-seam flag, s, t
    TextureVertex T;
    Bytes Fields;
    // Vertices lie on a grid eight wide: vertex 10 gets 0, 2, 1.
    for (const size_t Field : {size_t{0}, V % 8, V / 8})
      PutI32(Fields, static_cast<int32_t>(Field));
    std::copy(Fields.begin(), Fields.end(), T.Bytes.begin());
    M.TextureVertices.push_back(T);
  }
  for (const auto& T : D.Triangles) M.Triangles.push_back({1, T});  // faces front

  size_t Frame = 0;
  // Runs until the frames are used up, not the groups: groups {0, 4, 3} over eight frames give
  // entries of one, four and three. Each entry takes at least one frame, so the loop ends.
  for (size_t Entry = 0; Frame < D.Frames.size(); ++Entry) {
    const int32_t Group = GroupAt(D.FrameGroups, Entry);
    FrameEntry E{.Group = Group > 0,
                 .Min = BoxMin,
                 .Max = BoxMax,
                 .Times = Times(static_cast<size_t>(Group)),
                 .Frames = {}};
    for (int32_t F = 0; F < std::max(Group, 1) && Frame < D.Frames.size(); ++F, ++Frame)
      E.Frames.push_back({BoxMin, BoxMax, Name(D, Frame), D.Frames[Frame]});
    M.Frames.push_back(E);
  }

  H.NumVertices = D.NumVertices.value_or(static_cast<int32_t>(Vertices));
  H.NumTriangles = D.NumTriangles.value_or(static_cast<int32_t>(D.Triangles.size()));
  // The later layout counts entries, the viewer layout single frames: 3 against 8 in that example.
  const size_t Held = L == Layout::Later ? M.Frames.size() : D.Frames.size();
  H.NumFrames = D.NumFrames.value_or(static_cast<int32_t>(Held));
  return M;
}

Bytes ModelBytes(const ModelDescription& D, Layout L) {
  const ModelContents M = Contents(D, L);
  return L == Layout::Later ? LaterLayoutBytes(M) : ViewerLayoutBytes(M);
}
// mdlgen cuts these bytes at fixed offsets, so a change in the number of vertices or triangles
// moves its cuts into other tables.
ModelDescription TriangleModel() {
  ModelDescription M;
  M.Triangles = {{0, 1, 2}};
  M.Frames = {{{128, 100, 100, 0}, {128, 200, 100, 0}, {128, 100, 200, 0}},
              {{128, 110, 100, 0}, {128, 210, 100, 0}, {128, 110, 200, 0}}};
  return M;
}

ModelDescription TorusModel(int Around, int Across, int FrameCount) {
  ModelDescription M;

  M.Scale = {1.3f, 1.3f, 1.3f};
  M.Radius = 156;
  // The remainders join the last ring to the first in both directions, so no seam vertices are
  // duplicated.
  const auto Index = [&](int I, int J) { return (I % Around) * Across + (J % Across); };
  for (int I = 0; I < Around; ++I) {
    for (int J = 0; J < Across; ++J) {
      M.Triangles.push_back({Index(I, J), Index(I + 1, J), Index(I + 1, J + 1)});
      M.Triangles.push_back({Index(I, J), Index(I + 1, J + 1), Index(I, J + 1)});
    }
  }
  constexpr double Tau = 2 * std::numbers::pi;
  for (int F = 0; F < FrameCount; ++F) {
    const double Phase = Tau * F / FrameCount;
    std::vector<FrameVertex> Frame;
    for (int I = 0; I < Around; ++I) {
      const double U = Tau * I / Around;
      // The factor 3 must stay whole for the swelling to meet itself after a full turn. Tube spans
      // 20 to 40, so coordinates reach at most 128 +- 125 and are not clamped.
      const double Tube = 30 + 10 * std::sin(3 * U + Phase);  // a swelling that travels round
      for (int J = 0; J < Across; ++J) {
        const double V = Tau * J / Across + Phase / 2;
        const double R = 85 + Tube * std::cos(V);
        Frame.push_back({Packed(128 + Tube * std::sin(V)), Packed(128 + R * std::cos(U)),
                         Packed(128 + R * std::sin(U)), 0});
      }
    }
    M.Frames.push_back(Frame);
  }
  return M;
}

// One vertex per pole and Rings - 1 rings between: 32 by 17 gives 514 vertices and 1024 triangles.
// Rings must be at least 2, or the caps would index a ring that doesn't exist.
ModelDescription SphereModel(int Segments, int Rings) {
  ModelDescription M;
  M.Scale = {1.25f, 1.25f, 1.25f};
  M.Radius = 150;
  constexpr double Radius = 120;
  std::vector<FrameVertex> Frame = {{128, 128, Packed(128 + Radius), 0}};
  for (int R = 1; R < Rings; ++R) {
    const double Polar = std::numbers::pi * R / Rings;
    for (int S = 0; S < Segments; ++S) {
      const double Azimuth = 2 * std::numbers::pi * S / Segments;
      Frame.push_back({Packed(128 + Radius * std::sin(Polar) * std::cos(Azimuth)),
                       Packed(128 + Radius * std::sin(Polar) * std::sin(Azimuth)),
                       Packed(128 + Radius * std::cos(Polar)), 0});
    }
  }
  // Read before the push, so it is the index the south pole is about to get.
  const int South = static_cast<int>(Frame.size());
  Frame.push_back({128, 128, Packed(128 - Radius), 0});
  const auto Ring = [&](int R, int S) { return 1 + (R - 1) * Segments + S % Segments; };
  for (int S = 0; S < Segments; ++S) {
    M.Triangles.push_back({0, Ring(1, S), Ring(1, S + 1)});
    // The ring corners run backwards compared with the north cap, which keeps the winding the same
    // seen from outside.
    M.Triangles.push_back({South, Ring(Rings - 1, S + 1), Ring(Rings - 1, S)});
    for (int R = 1; R + 1 < Rings; ++R) {
      M.Triangles.push_back({Ring(R, S), Ring(R + 1, S), Ring(R + 1, S + 1)});
      M.Triangles.push_back({Ring(R, S), Ring(R + 1, S + 1), Ring(R, S + 1)});
    }
  }
  M.Frames.push_back(Frame);
  return M;
}

ModelDescription FarModel() {
  ModelDescription M;
  M.Scale = {20, 20, 20};  // packed units: 20 screen pixels each
  std::vector<FrameVertex> Frame;
  for (int V = 0; V < MaxEntries; ++V) {
    const auto Height = static_cast<uint8_t>(121 + (V * 7) % 15);  // screen y 175 +- 140
    switch (V % 3) {
      case 0: Frame.push_back({128, static_cast<uint8_t>(V % 11), Height, 0}); break;  // x < -1900
      case 1: Frame.push_back({128, static_cast<uint8_t>(245 + V % 11), Height, 0}); break;  // > 2600
      default: Frame.push_back({128, 128, 255, 0}); break;  // far above the screen's middle
    }
  }
  for (int T = 0; T < MaxEntries; ++T) {  // left, right, above: one edge across the screen
    // V % 3 chose each vertex's side, so 3k, 3k + 1 and 3k + 2 pick left, right and above: T = 1
    // gives 3, 22, 41. The largest index is 1022.
    M.Triangles.push_back({3 * (T % 341), 3 * ((T * 7) % 341) + 1, 3 * ((T * 13) % 341) + 2});
  }
  M.Frames.push_back(Frame);
  return M;
}

// VertexCount must be positive if there are triangles, since it is the divisor in Pick. A triangle
// may name the same vertex twice.
ModelDescription SpikyModel(int VertexCount, int TriangleCount) {
  ModelDescription M;
  M.Scale = {40, 40, 40};  // packed units reach 5000 pixels from the centre
  uint32_t Seed = 12345;
  const auto Next = [&] {
    Seed = Seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so the upper half is used.
    return Seed >> 16;
  };
  std::vector<FrameVertex> Frame;
  for (int V = 0; V < VertexCount; ++V) {
    // Braces fix the order of the draws from left to right; plain function arguments would not,
    // and the model could differ between compilers.
    Frame.push_back({static_cast<uint8_t>(Next()), static_cast<uint8_t>(Next()),
                     static_cast<uint8_t>(Next()), 0});
  }
  for (int T = 0; T < TriangleCount; ++T) {
    const auto Pick = [&] {
      return static_cast<int32_t>(Next() % static_cast<uint32_t>(VertexCount));
    };
    M.Triangles.push_back({Pick(), Pick(), Pick()});
  }
  M.Frames.push_back(Frame);
  return M;
}
