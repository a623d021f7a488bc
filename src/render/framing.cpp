#include "render/framing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/screen.h"
#include "shell/keyboard_commands.h"
#include "view3d/arithmetic.h"
#include "view3d/frame_renderer.h"
#include "view3d/projection.h"
#include "view3d/view_state.h"

namespace {

// Percentages of the page's side, so that the bounds are exact: the margins on each side, at
// least on both axes, at most on the axis the model fills most, and the share of that side the
// zoom aims at.
constexpr int LeastMargin = 5;
constexpr int MostMargin = 10;
constexpr int AimedFill = 85;
constexpr int32_t MaxZoomKeys = 2000;      // enough to bring any single's scale to the page
constexpr int32_t FarthestOffset = 32767;  // from the centre, in packed units, before it wraps
constexpr double Infinite = std::numeric_limits<double>::infinity();

// The vertices that the current frame's drawn edges join, as DrawFrame draws them; none when no
// edge is drawn.
using Drawn = std::array<bool, MaxEntries>;

std::optional<Drawn> DrawnVertices(const Model& M) {
  const int32_t Projected = std::clamp(M.Header.NumVertices, 0, MaxEntries);
  const int32_t Count = std::clamp(M.Header.NumTriangles, 0, MaxEntries);
  Drawn D = {};
  bool Any = false;
  for (int32_t T = 0; T < Count; ++T) {
    const auto& Vertex = M.Triangles[static_cast<size_t>(T)].Vertex;
    for (size_t K = 0; K < 3; ++K) {
      const int32_t A = Vertex[K];
      const int32_t B = Vertex[(K + 1) % 3];
      if (A < 0 || A >= Projected || B < 0 || B >= Projected) continue;
      D[static_cast<size_t>(A)] = D[static_cast<size_t>(B)] = Any = true;
    }
  }
  if (!Any) return std::nullopt;
  return D;
}

// Places on the page (columns and rows), as the estimates take them: in doubles, whose
// operations give the same results on every machine.
struct Box {
  double Left = Infinite;  // columns
  double Right = -Infinite;
  double Top = Infinite;  // rows
  double Bottom = -Infinite;
};

// The same box as the viewer's sums hold it, exactly.
struct ExactBox {
  Extended Left = Infinite;
  Extended Right = -Infinite;
  Extended Top = Infinite;
  Extended Bottom = -Infinite;
};

bool IsFinite(const Extended& Value) { return (FieldsOf(Value).SignExponent & 0x7FFF) != 0x7FFF; }

// An extended value as the estimates take it, read from its fields, so that the software's
// sums are taken as the x87's: the nearest double (a finite one).
double Estimated(const Extended& Value) {
  const ExtendedFields F = FieldsOf(Value);
  const double Magnitude = std::ldexp(static_cast<double>(F.Significand),
                                      std::max(F.SignExponent & 0x7FFF, 1) - 16383 - 63);
  return (F.SignExponent & 0x8000) != 0 ? -Magnitude : Magnitude;
}

Box Estimated(const ExactBox& B) {
  return {Estimated(B.Left), Estimated(B.Right), Estimated(B.Top), Estimated(B.Bottom)};
}

// The box of the drawn vertices' unrounded places in the view; none when one is not finite.
std::optional<ExactBox> PlaceBox(const View& V, const Model& M, const Drawn& D) {
  ExactBox B;
  for (size_t I = 0; I < MaxEntries; ++I) {
    if (!D[I]) continue;
    const auto [X, Y] = ScreenSums(V, M.FrameVertices[I]);
    if (!IsFinite(X) || !IsFinite(Y)) return std::nullopt;
    B = {std::min(B.Left, X), std::max(B.Right, X), std::min(B.Top, Y), std::max(B.Bottom, Y)};
  }
  return B;
}

// Value rounded half to even and kept within -Cap .. Cap (at most 32767); 0 for a NaN.
int32_t Count(double Value, int32_t Cap) {
  if (std::isnan(Value)) return 0;
  const auto Limit = static_cast<double>(Cap);
  return RoundLow16(std::clamp(Value, -Limit, Limit));
}

// The presses of a key that moves the points by Step each that come nearest to moving them by
// Distance; none when the key does not move them.
int32_t Presses(double Distance, double Step) {
  return Step == 0 ? 0 : Count(Distance / Step, FarthestOffset);
}

int32_t FloorDivision(int32_t A, int32_t B) { return A / B - (A % B != 0 && A < 0 ? 1 : 0); }

struct Range {
  int32_t Low = 0;
  int32_t High = 0;
};

// The shift counts on one axis after which no drawn vertex's offset from the centre wraps: each
// packed value from Lowest to Highest, less the centre moved by StrafeStep a count, stays within
// -FarthestOffset .. FarthestOffset.
Range Unwrapped(int16_t Centre, int32_t Lowest, int32_t Highest) {
  return {-FloorDivision(Centre + FarthestOffset - Highest, StrafeStep),
          FloorDivision(Lowest - Centre + FarthestOffset, StrafeStep)};
}

struct Framing {
  int32_t Zoom = 0;    // '+' presses, or '-' presses when negative
  int32_t ShiftY = 0;  // 'K' presses (the model moves left for a positive scale), or 'M'
  int32_t ShiftZ = 0;  // 'Q' presses (the model moves down), or 'I'
  bool operator==(const Framing&) const = default;
};

std::string KeysOf(const Framing& F) {
  std::string Keys(static_cast<size_t>(std::abs(F.Zoom)), F.Zoom > 0 ? '+' : '-');
  Keys.append(static_cast<size_t>(std::abs(F.ShiftY)), F.ShiftY > 0 ? 'K' : 'M');
  Keys.append(static_cast<size_t>(std::abs(F.ShiftZ)), F.ShiftZ > 0 ? 'Q' : 'I');
  return Keys;
}

// How a view frames the model, lower being better: how far the margins lie outside their bounds,
// then how unevenly each axis's two margins share the room left, both as shares of the side; then
// the number of keys.
using Score = std::tuple<double, double, size_t>;

// A view's score, and how far its margins fall short of the least, as a share of the side: above
// 0 where the drawn box reaches past them.
struct Rating {
  Score Of;
  double Short = 0;
};

// Runs the keys from State as the viewer's passes take them: each after a drawn frame.
void TakeKeys(View& State, Model& M, std::string_view Keys) {
  bool QuitRequested = false;
  for (const char Key : Keys) {
    TurnView(State);
    PerformCommand(static_cast<uint8_t>(Key), State, M, QuitRequested);
  }
}

// The rating of the view the keys lead to, as the frame drawn after the last shows it.
Rating Rate(const View& Start, Model& M, const Drawn& D, const std::string& Keys) {
  View V = Start;
  TakeKeys(V, M, Keys);
  TurnView(V);
  const std::optional<ExactBox> Exact = PlaceBox(V, M, D);
  if (!Exact) return {{Infinite, Infinite, Keys.size()}, Infinite};
  Box B = Estimated(*Exact);
  // Rounding keeps the order of places, so the rounded box is the box of the points drawn while
  // they keep their 16 bits; lines between points on the page light their ends.
  const double Reach = FarthestOffset;
  if (std::max({-B.Left, B.Right, -B.Top, B.Bottom}) < Reach) {
    const auto Rounded = [](const Extended& Place) -> double { return RoundLow16(Place); };
    B = Box{Rounded(Exact->Left), Rounded(Exact->Right), Rounded(Exact->Top),
            Rounded(Exact->Bottom)};
  }
  const std::array<std::array<double, 2>, 2> Margins = {
      {{B.Left, ScreenWidth - 1 - B.Right}, {B.Top, ScreenHeight - 1 - B.Bottom}}};
  const std::array<double, 2> Sides = {ScreenWidth, ScreenHeight};
  double Under = 0;
  std::array<double, 2> Over = {};
  double Uneven = 0;
  for (size_t Axis = 0; Axis < 2; ++Axis) {
    // In pixels first, each sum divided once, so that views alike in pixels score alike.
    const double Side = Sides[Axis];
    double Short = 0;
    double Long = 0;
    for (const double Margin : Margins[Axis]) {
      Short += std::max(0.0, Side * LeastMargin / 100 - Margin);
      Long += std::max(0.0, Margin - Side * MostMargin / 100);
    }
    Under += Short / Side;
    Over[Axis] = Long / Side;
    Uneven += std::abs(Margins[Axis][0] - Margins[Axis][1]) / Side;
  }
  return {{Under + std::min(Over[0], Over[1]), Uneven, Keys.size()}, Under};
}

// The framings around Estimate, each once and in order: the zoom up to ZoomSpread presses either
// way, each shift one press either way, within their ranges; the first view's is left out.
std::vector<Framing> CandidatesAround(const Framing& Estimate, int32_t ZoomSpread, Range Ys,
                                      Range Zs) {
  std::vector<Framing> Candidates;
  for (int32_t DZoom = -ZoomSpread; DZoom <= ZoomSpread; ++DZoom) {
    for (int32_t DY = -1; DY <= 1; ++DY) {
      for (int32_t DZ = -1; DZ <= 1; ++DZ) {
        const Framing F = {std::clamp(Estimate.Zoom + DZoom, -MaxZoomKeys, MaxZoomKeys),
                           std::clamp(Estimate.ShiftY + DY, Ys.Low, Ys.High),
                           std::clamp(Estimate.ShiftZ + DZ, Zs.Low, Zs.High)};
        if (F != Framing{} &&
            std::find(Candidates.begin(), Candidates.end(), F) == Candidates.end())
          Candidates.push_back(F);
      }
    }
  }
  return Candidates;
}

// The shift presses, 'K' and 'Q' (negative for 'M' and 'I'), that come nearest to moving the
// points by (DX, DY) on the page in view V: a 'K' moves them by -StrafeStep B[1][1] across and
// StrafeStep B[1][2] down, a 'Q' by -StrafeStep B[2][1] and StrafeStep B[2][2]. Where the two
// moves are parallel (a basis with a zero), each axis alone.
std::pair<int32_t, int32_t> ShiftPresses(const View& V, double DX, double DY) {
  const auto& B = V.ViewBasis;
  const double KX = -StrafeStep * static_cast<double>(B[1][1]);
  const double KY = StrafeStep * static_cast<double>(B[1][2]);
  const double QX = -StrafeStep * static_cast<double>(B[2][1]);
  const double QY = StrafeStep * static_cast<double>(B[2][2]);
  const double Det = KX * QY - QX * KY;
  if (Det == 0 || !std::isfinite(Det) || (KY == 0 && QX == 0))
    return {Presses(DX, KX), Presses(DY, QY)};
  return {Count((DX * QY - QX * DY) / Det, FarthestOffset),
          Count((KX * DY - DX * KY) / Det, FarthestOffset)};
}

// The keys of the best framing of Candidates from Start, or Best as it is where none rates
// better than BestRating; with Within, only framings whose box keeps the least margins count.
std::string BestOf(const std::vector<Framing>& Candidates, const View& Start, Model& M,
                   const Drawn& D, std::string Best, Rating& BestRating, bool Within) {
  for (const Framing& F : Candidates) {
    std::string Keys = KeysOf(F);
    const Rating R = Rate(Start, M, D, Keys);
    if ((!Within || R.Short == 0) && R.Of < BestRating.Of) {
      Best = std::move(Keys);
      BestRating = R;
    }
  }
  return Best;
}

}  // namespace

// The counts are first worked out from the unrounded places in the view the start keys lead to
// (zoom and shifts act independently: a zoom scales about the screen centre, a shift's step
// scales with it); then the views of the counts around them, and that view itself, are taken
// through the viewer's own turns and keys, and the best is kept. Where all of them reach past the
// margins, a smaller zoom that keeps the box within them is looked for.
std::string FitKeys(Model& M, std::string_view StartKeys) {
  const std::optional<Drawn> D = DrawnVertices(M);
  if (!D) return {};
  View Start;
  ResetView(Start);
  StartView(Start, M.Header);
  TakeKeys(Start, M, StartKeys);
  std::array<int32_t, 2> Lowest = {255, 255};  // packed Y and Z of the drawn vertices
  std::array<int32_t, 2> Highest = {0, 0};
  for (size_t I = 0; I < MaxEntries; ++I) {
    if (!(*D)[I]) continue;
    const FrameVertex& V = M.FrameVertices[I];
    Lowest = {std::min<int32_t>(Lowest[0], V.Y), std::min<int32_t>(Lowest[1], V.Z)};
    Highest = {std::max<int32_t>(Highest[0], V.Y), std::max<int32_t>(Highest[1], V.Z)};
  }
  const Range Ys = Unwrapped(Start.ViewCenter.Y, Lowest[0], Highest[0]);
  const Range Zs = Unwrapped(Start.ViewCenter.Z, Lowest[1], Highest[1]);

  // The places are read where no offset wraps: in the start view, or shifted the least from it.
  const int32_t BaseY = std::clamp(0, Ys.Low, Ys.High);
  const int32_t BaseZ = std::clamp(0, Zs.Low, Zs.High);
  View Base = Start;
  Base.ViewCenter.Y = Wrap16(Start.ViewCenter.Y + StrafeStep * BaseY);
  Base.ViewCenter.Z = Wrap16(Start.ViewCenter.Z + StrafeStep * BaseZ);
  const std::optional<ExactBox> SeenExactly = PlaceBox(Base, M, *D);
  if (!SeenExactly) return {};
  const Box Seen = Estimated(*SeenExactly);

  const double Share =
      std::max((Seen.Right - Seen.Left) / ScreenWidth, (Seen.Bottom - Seen.Top) / ScreenHeight);
  Framing Estimate;
  double Scaled = 1;  // the zoom's factor
  if (Share > 0) {
    // The presses whose factor comes nearest the one wanted on a logarithmic scale: one more
    // while the wanted factor lies beyond the geometric mean of this press's and the next's.
    // Products only, which every machine rounds alike.
    const double Wanted = AimedFill / 100.0 / Share;
    const double Factor = Wanted > 1 ? ZoomInFactor : ZoomOutFactor;
    const auto Beyond = [&](double Mean2) {
      return Factor > 1 ? Wanted * Wanted > Mean2 : Wanted * Wanted < Mean2;
    };
    int32_t Zooms = 0;
    for (; Zooms < MaxZoomKeys && Beyond(Scaled * Scaled * Factor); ++Zooms) Scaled *= Factor;
    Estimate.Zoom = Factor > 1 ? Zooms : -Zooms;
  }
  // The page's middle lies half a pixel above and left of the screen centre the zoom keeps.
  const auto [PressesY, PressesZ] =
      ShiftPresses(Start, ScreenCentreX - 0.5 / Scaled - (Seen.Left + Seen.Right) / 2,
                   ScreenCentreY - 0.5 / Scaled - (Seen.Top + Seen.Bottom) / 2);
  Estimate.ShiftY = BaseY + PressesY;
  Estimate.ShiftZ = BaseZ + PressesZ;

  Rating BestRating = Rate(Start, M, *D, "");  // the start view, unless a framing does better
  std::string Best = BestOf(CandidatesAround(Estimate, Share > 0 ? 2 : 0, Ys, Zs), Start, M, *D, "",
                            BestRating, false);
  if (BestRating.Short == 0) return Best;
  Rating Within = {{Infinite, Infinite, 0}, Infinite};
  for (int32_t Zoom = Estimate.Zoom - 3; Zoom >= 0 && Within.Short > 0; --Zoom) {
    const Framing Less = {Zoom, Estimate.ShiftY, Estimate.ShiftZ};
    std::string Found = BestOf(CandidatesAround(Less, 0, Ys, Zs), Start, M, *D, "", Within, true);
    if (Within.Short == 0) Best = std::move(Found);
  }
  return Best;
}

std::string TurnAndFitKeys(Model& M, bool Turn, bool Fit) {
  const std::string Turned(Turn ? TurnKeys : "");
  return Turned + (Fit ? FitKeys(M, Turned) : "");
}
