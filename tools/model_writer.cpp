/*
 * Serialises a model description into one byte vector and builds sample shapes in that same form.
 * HeaderBytes lays down the header and ModelBytes appends the body behind it, so the order of the
 * append calls is the file layout. The optional counts change only the header, while the body
 * follows the lists themselves. The shape builders return plain descriptions, in which the
 * triangle indices depend on the order the vertices were pushed. No state is kept between calls.
 */
#include "model_writer.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <numbers>

namespace {

// Low byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void PutI32(std::vector<uint8_t>& Out, int32_t Value) {
  const auto U = static_cast<uint32_t>(Value);
  for (int Shift = 0; Shift < 32; Shift += 8) Out.push_back(static_cast<uint8_t>(U >> Shift));
}
// Keeps the float's bit pattern, so 1.0f (0x3F800000) becomes 00 00 80 3F.
void PutF32(std::vector<uint8_t>& Out, float Value) { PutI32(Out, std::bit_cast<int32_t>(Value)); }
void PutVec3(std::vector<uint8_t>& Out, const std::array<float, 3>& V) {
  for (const float C : V) PutF32(Out, C);
}

// A given count wins even when it disagrees with the list, so a header can announce more or less
// than the body holds.
int32_t Or(std::optional<int32_t> Given, size_t Actual) {
  return Given.value_or(static_cast<int32_t>(Actual));
}

// Clamps before rounding, so out-of-range values stick at 0 or 255 instead of wrapping: 260 gives
// 255, 7.5 gives 8.
uint8_t Packed(double Value) {
  return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, Value))));
}

}  // namespace

std::vector<uint8_t> HeaderBytes(const ModelDescription& M) {
  std::vector<uint8_t> Out(M.Ident.begin(), M.Ident.end());
  PutI32(Out, M.Version);
  PutVec3(Out, M.Scale);
  PutVec3(Out, M.Origin);
  PutF32(Out, M.Radius);
  PutVec3(Out, M.Offset);
  PutI32(Out, M.NumTextures);
  PutI32(Out, M.TextureWidth);
  PutI32(Out, M.TextureHeight);
  PutI32(Out, Or(M.NumVertices, M.Frames.empty() ? 0 : M.Frames[0].size()));
  PutI32(Out, Or(M.NumTriangles, M.Triangles.size()));
  PutI32(Out, Or(M.NumFrames, M.Frames.size()));
  PutI32(Out, M.TailValue);
  return Out;
}

std::vector<uint8_t> ModelBytes(const ModelDescription& M) {
  std::vector<uint8_t> Out = HeaderBytes(M);
  // Taken from frame 0, not from M.NumVertices; a frame of another size would not match the
  // texture vertices written below.
  const size_t Vertices = M.Frames.empty() ? 0 : M.Frames[0].size();
  for (int32_t T = 0; T < M.NumTextures; ++T) {
    PutI32(Out, 0);  // a single picture, not a group
    // The picture is a ramp that restarts every 256 bytes.
    for (int32_t P = 0; P < M.TextureWidth * M.TextureHeight; ++P)
      Out.push_back(static_cast<uint8_t>(P));
  }
  for (size_t V = 0; V < Vertices; ++V) {  // texture vertices: on-seam flag, s, t
    PutI32(Out, 0);
    // Lays the vertices out eight to a row: vertex 10 gets s = 2, t = 1.
    PutI32(Out, static_cast<int32_t>(V % 8));
    PutI32(Out, static_cast<int32_t>(V / 8));
  }
  for (const auto& T : M.Triangles) {
    PutI32(Out, 1);  // faces front
    for (const int32_t V : T) PutI32(Out, V);
  }
  // Each frame takes 4 + 8 + 4 bytes per vertex, so 24 bytes for three vertices.
  for (const auto& Frame : M.Frames) {
    PutI32(Out, 0);  // a single frame; then its bounding box, never read
    Out.insert(Out.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    for (const PackedVertex& V : Frame) Out.insert(Out.end(), {V.X, V.Y, V.Z, V.Spare});
  }
  return Out;
}

bool WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  // An existing file is replaced whole; a failed open also shows in the stream state returned at
  // the end.
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()),
            static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(Out);
}

ModelDescription TorusModel(int Around, int Across, int FrameCount) {
  ModelDescription M;
  M.Ident = {'I', 'D', 'P', 'O'};
  M.Scale = {1.3f, 1.3f, 1.3f};
  M.Radius = 156;
  // Must match the push order of the vertices below, Across to each step of I. The modulo closes
  // both seams: with Around 4 and Across 3, Index(4, 1) is 1.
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
    std::vector<PackedVertex> Frame;
    for (int I = 0; I < Around; ++I) {
      const double U = Tau * I / Around;
      const double Tube = 30 + 10 * std::sin(3 * U + Phase);  // a swelling that travels round
      for (int J = 0; J < Across; ++J) {
        const double V = Tau * J / Across + Phase / 2;
        // Tube stays within 20 to 40, so R is at most 125 and coordinates stay within 3 to 253,
        // where Packed never clips.
        const double R = 85 + Tube * std::cos(V);
        Frame.push_back({Packed(128 + Tube * std::sin(V)), Packed(128 + R * std::cos(U)),
                         Packed(128 + R * std::sin(U)), 0});
      }
    }
    M.Frames.push_back(Frame);
  }
  return M;
}

ModelDescription SphereModel(int Segments, int Rings) {
  ModelDescription M;
  M.Scale = {1.25f, 1.25f, 1.25f};
  M.Radius = 150;
  constexpr double Radius = 120;
  // Vertex 0 is one pole, at 248; the rings follow, and the other pole comes last, at 8.
  std::vector<PackedVertex> Frame = {{128, 128, Packed(128 + Radius), 0}};
  for (int R = 1; R < Rings; ++R) {
    const double Polar = std::numbers::pi * R / Rings;
    for (int S = 0; S < Segments; ++S) {
      const double Azimuth = 2 * std::numbers::pi * S / Segments;
      Frame.push_back({Packed(128 + Radius * std::sin(Polar) * std::cos(Azimuth)),
                       Packed(128 + Radius * std::sin(Polar) * std::sin(Azimuth)),
                       Packed(128 + Radius * std::cos(Polar)), 0});
    }
  }
  const int South = static_cast<int>(Frame.size());
  Frame.push_back({128, 128, Packed(128 - Radius), 0});
  // Rings count from 1, after the pole; with 8 segments Ring(2, 8) wraps to 9. Rings must be at
  // least 2, or the index goes negative.
  const auto Ring = [&](int R, int S) { return 1 + (R - 1) * Segments + S % Segments; };
  for (int S = 0; S < Segments; ++S) {
    M.Triangles.push_back({0, Ring(1, S), Ring(1, S + 1)});
    // S + 1 comes before S here, the reverse of the first pole, so that both fans wind the same
    // way as the quads between them.
    M.Triangles.push_back({South, Ring(Rings - 1, S + 1), Ring(Rings - 1, S)});
    for (int R = 1; R + 1 < Rings; ++R) {
      M.Triangles.push_back({Ring(R, S), Ring(R + 1, S), Ring(R + 1, S + 1)});
      M.Triangles.push_back({Ring(R, S), Ring(R + 1, S + 1), Ring(R, S + 1)});
    }
  }
  M.Frames.push_back(Frame);
  return M;
}

ModelDescription SpikyModel(int VertexCount, int TriangleCount) {
  ModelDescription M;
  M.Scale = {40, 40, 40};  // packed units reach 5000 pixels from the centre
  uint32_t Seed = 12345;
  // A linear congruential generator relying on unsigned wraparound; the high half is returned
  // because the low bits repeat after short periods.
  const auto Next = [&] {
    Seed = Seed * 1103515245u + 12345u;
    return Seed >> 16;
  };
  std::vector<PackedVertex> Frame;
  for (int V = 0; V < VertexCount; ++V) {
    // Braced initialisers are evaluated left to right, so X, Y and Z draw from the sequence in a
    // fixed order.
    Frame.push_back({static_cast<uint8_t>(Next()), static_cast<uint8_t>(Next()),
                     static_cast<uint8_t>(Next()), 0});
  }
  for (int T = 0; T < TriangleCount; ++T) {
    const auto Pick = [&] {
      // VertexCount must be above zero if any triangles are asked for; picks may repeat, giving a
      // triangle with equal corners.
      return static_cast<int32_t>(Next() % static_cast<uint32_t>(VertexCount));
    };
    M.Triangles.push_back({Pick(), Pick(), Pick()});
  }
  M.Frames.push_back(Frame);
  return M;
}
