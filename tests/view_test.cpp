// The 3-D view's arithmetic, to the bit where it matters.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>

#include "view3d/arithmetic.h"
#include "view3d/projection.h"
#include "view3d/rotation.h"
#include "view3d/view_state.h"

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(ViewState, CenterOnOriginRoundsHalfToEvenAndWraps) {
  struct Case {
    Vec3 Origin;
    int16_t X, Y, Z;
  };
  for (const Case& C : {Case{{-24.0f, -24.5f, 31.5f}, 24, 24, -32},
                        Case{{-40000.0f, 40000.0f, 0.5f}, -25536, 25536, 0},
                        Case{{-32768.0f, 32768.0f, -1.5f}, -32768, -32768, 2},
                        Case{{3e9f, -1e30f, Inf}, -24064, 0, -32768},
                        Case{{NaN, -Inf, 1e30f}, -32768, -32768, 0}}) {
    View V;
    CenterOnOrigin(V, C.Origin);
    EXPECT_EQ(V.ViewCenter.X, C.X);
    EXPECT_EQ(V.ViewCenter.Y, C.Y);
    EXPECT_EQ(V.ViewCenter.Z, C.Z);
  }
}

TEST(ViewState, SetupViewAndZoom) {
  View V;
  SetupView(V, {0.5f, 0.25f, 2.0f}, {10.0f, -4.0f, 0.5f});
  EXPECT_EQ(V.ViewBasis[0], (Row3{0.5f, 0, 0}));
  EXPECT_EQ(V.ViewBasis[1], (Row3{0, 0.25f, 0}));
  EXPECT_EQ(V.ViewBasis[2], (Row3{0, 0, 2.0f}));
  EXPECT_EQ(V.ViewShift, (Row3{5.0f, -1.0f, 1.0f}));

  SetupView(V, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
  ZoomView(V, std::bit_cast<float>(0x3F8E147Bu));
  EXPECT_EQ(V.ViewBasis[1][1], 1.11000001430511474609375f);
  ZoomView(V, std::bit_cast<float>(0x3F666666u));
  EXPECT_EQ(V.ViewBasis[1][1], 0.999000012874603271484375f);
  EXPECT_EQ(V.ViewShift[0], 0.999000012874603271484375f);
  EXPECT_EQ(V.ViewBasis[1][0], 0.0f);
  EXPECT_EQ(V.ViewShift[1], 0.0f);
  for (int I = 0; I < 2000; ++I) ZoomView(V, 1.11f);  // grows to infinity, no fault
  EXPECT_TRUE(std::isinf(V.ViewBasis[1][1]));
}

struct PairCase {
  float A, B, Angle;
  float ExpectA, ExpectB;
};

class RotatePairTable : public testing::TestWithParam<PairCase> {};

TEST_P(RotatePairTable, TurnsThePair) {
  const PairCase& C = GetParam();
  float A = C.A;
  float B = C.B;
  RotatePair(A, B, C.Angle);
  EXPECT_NEAR(A, C.ExpectA, 1e-11f);
  EXPECT_EQ(B, C.ExpectB);
}

constexpr float HalfPi = 1.5707963705062866f;
constexpr float KeyStep = 0.008726646f;

INSTANTIATE_TEST_SUITE_P(
    Cases, RotatePairTable,
    testing::Values(PairCase{3, 4, 0, 3, 4}, PairCase{-3, 4, 0, -3, 4},
                    PairCase{1, 0, HalfPi, -4.371139e-8f, 1.0f},
                    PairCase{0.0004f, 1.0f, 0, 0, 1.0000001192092896f},  // snap
                    PairCase{0.0004f, -1.0f, 0, 0, -1.0000001192092896f},
                    PairCase{1.0f, 0.0004f, 0, 1.0f, 0.0004f},  // B never snaps
                    PairCase{0.0005000000237487257f, 1.0f, 0, 0.0005000000237487257f, 1.0f},
                    PairCase{0.0004999999655410647f, 1.0f, 0, 0, 1.0000001192092896f},
                    PairCase{0, 0, 1.0f, 0, 0},
                    PairCase{0.0003f, -0.0002f, 2.0f, 0.0003f, -0.0002f}));

TEST(RotatePair, ExactResultBits) {
  float A = 1;
  float B = 0;
  RotatePair(A, B, HalfPi);
  EXPECT_EQ(A, -4.37113900018624283e-8f);
  A = 0.0004f;
  B = 1.0f;
  RotatePair(A, B, 0);
  EXPECT_LT(std::fabs(A), 1e-11f);
}

TEST(RotatePair, ShortPairsStallOnTheAxis) {
  struct Case {
    float B;
    float StallA, StallB;
  };
  for (const Case& C :
       {Case{0.05f, -0.00043632678f, 0.049998097f}, Case{-0.05f, 0.00043632678f, -0.049998097f}}) {
    float A = 0;
    float B = C.B;
    for (int Call = 0; Call < 5; ++Call) {
      RotatePair(A, B, KeyStep);
      EXPECT_FLOAT_EQ(A, C.StallA);
      EXPECT_FLOAT_EQ(B, C.StallB);
    }
  }
  float A = 0;
  float B = 0.06f;
  RotatePair(A, B, KeyStep);
  EXPECT_FLOAT_EQ(A, -0.00052359211f);
  EXPECT_FLOAT_EQ(B, 0.059997715f);
  RotatePair(A, B, KeyStep);
  EXPECT_FLOAT_EQ(A, -0.0010471444f);
  EXPECT_FLOAT_EQ(B, 0.059990861f);
}

// Values no model holds still turn by the rule: a finite pair keeps its length and turns by the
// angle, an infinite one stays infinite in the turned direction, NaN in gives NaN out.
TEST(RotatePair, AnyInputGivesAResult) {
  for (const float X : {3e9f, -3e38f}) {
    float A = X;
    float B = 1.0f;
    RotatePair(A, B, 0.5f);
    EXPECT_FLOAT_EQ(std::hypot(A, B), std::fabs(X));
    EXPECT_FLOAT_EQ(B / A, std::tan(0.5f)) << X;  // 1 / X is too small to change the angle
  }
  float A = Inf;
  float B = 1.0f;
  RotatePair(A, B, 0.5f);
  EXPECT_EQ(A, Inf);
  EXPECT_EQ(B, Inf);
  A = -Inf;
  B = 1.0f;
  RotatePair(A, B, 0.5f);
  EXPECT_EQ(A, -Inf);
  EXPECT_EQ(B, -Inf);
  for (const float X : {Inf, -Inf, NaN, 3e9f, -3e38f}) {
    float C = X;
    float D = 1.0f;
    if (std::isnan(X)) {
      RotatePair(C, D, 0.5f);
      EXPECT_TRUE(std::isnan(C) && std::isnan(D));
    }
    C = 1.0f;
    D = X;
    RotatePair(C, D, NaN);  // a NaN angle
    EXPECT_TRUE(std::isnan(C) && std::isnan(D)) << X;
  }
}

TEST(SpinVector, ZTurnComesFirst) {
  View V;
  V.SpinZ = HalfPi;
  V.SpinX = HalfPi;
  Row3 Row = {1, 0, 0};
  SpinVector(V, Row);
  EXPECT_FLOAT_EQ(Row[0], -4.371139e-8f);
  EXPECT_FLOAT_EQ(Row[1], -4.371139e-8f);
  EXPECT_EQ(Row[2], 1.0f);
}

struct ProjectCase {
  FrameVertex Vertex;
  ViewCenter3 Center;
  float Sy, Sz;  // basis entries [1][1] and [2][2]
  Row3 Shift;
  int16_t X, Y;
  std::array<float, 2> Up = {};  // basis entries [0][2] and [1][2]
};

class ProjectTable : public testing::TestWithParam<ProjectCase> {};

TEST_P(ProjectTable, GivesThePoint) {
  const ProjectCase& C = GetParam();
  View V;
  V.ViewCenter = C.Center;
  V.ViewBasis = {{{7.0f, 0, C.Up[0]}, {0, C.Sy, C.Up[1]}, {0, 0, C.Sz}}};  // column 0 is never used
  V.ViewShift = C.Shift;
  std::array<FrameVertex, MaxEntries> Vertices = {};
  Vertices[0] = C.Vertex;
  ScreenPoints Points = {};
  ProjectVertices(V, Vertices, Points, 1);
  EXPECT_EQ(Points[0].X, C.X);
  EXPECT_EQ(Points[0].Y, C.Y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectTable,
    testing::Values(
        ProjectCase{{9, 8, 7, 0}, {9, 8, 7}, 2, 2, {0, 0, 0}, 320, 175},  // on the centre
        ProjectCase{
            {0, 10, 20, 0}, {0, 0, 0}, 2, 3, {0, 0, 0}, 340, 115},  // 320 + s dy, 175 - s dz
        ProjectCase{{0, 255, 0, 0}, {0, 0, 0}, 1, 1, {0, 0, 0}, 575, 175},  // bytes are unsigned
        ProjectCase{{0, 1, 1, 0}, {0, 0, 0}, 0.5f, 0.5f, {0, 0, 0}, 320, 174},  // 320.5 -> 320,
                                                                                // 174.5 -> 174
        ProjectCase{{0, 3, 0, 0}, {0, 0, 0}, 0.5f, 1, {0, 0, 0}, 322, 175},     // 321.5 -> 322
        ProjectCase{{0, 0, 0, 0}, {0, 0, 0}, 1, 1, {-320.5f, 0, 0}, 0, -146},   // -0.5 -> 0
        // Every shift component moves both coordinates.
        ProjectCase{{0, 0, 0, 0}, {0, 0, 0}, 1, 1, {0, 5, 0}, 325, 180},
        ProjectCase{{0, 0, 0, 0}, {0, 0, 0}, 1, 1, {0, 0, -7}, 313, 168},
        ProjectCase{{0, 2, 4, 0}, {0, 0, 0}, 1, 1, {1, 20, 300}, 643, 492},
        ProjectCase{
            {0, 0, 0, 0}, {0, 0, 0}, 1, 1, {69680, 0, 0}, 4464, 4319},  // 70000 keeps its low bits
        ProjectCase{{0, 0, 0, 0}, {0, 0, 0}, 1, 1, {-40320, 0, 0}, 25536, -40145 + 65536},
        ProjectCase{{0, 0, 0, 0}, {0, 0, 0}, 1, 1, {32448, 0, 0}, -32768, -32913 + 65536},
        ProjectCase{
            {0, 0, 0, 0}, {0, -32768, 0}, 1, 1, {0, 0, 0}, static_cast<int16_t>(320 - 32768), 175},
        ProjectCase{
            {0, 0, 0, 0}, {0, 0, -32768}, 1, 1, {0, 0, 0}, 320, static_cast<int16_t>(175 - 32768)},
        // Every offset and negated offset is -32768 here, none +32768: 320 - 32, 175 - 32 - 64 -
        // 128.
        ProjectCase{{0, 0, 0, 0},
                    {-32768, -32768, -32768},
                    0x1p-10f,
                    0x1p-8f,
                    {0, 0, 0},
                    288,
                    -49,
                    {0x1p-10f, 0x1p-9f}},
        ProjectCase{{0, 0, 0, 0}, {0, 0, 0}, 1, 1, {1e30f, 0, 0}, 0, 0},  // far beyond 32 bits
        ProjectCase{{0, 1, 0, 0}, {0, 0, 0}, NaN, 1, {0, 0, 0}, -32768, 175},
        ProjectCase{{0, 0, 0, 0}, {0, 0, 0}, 1, 1, {Inf, 0, 0}, -32768, -32768}));

TEST(ProjectVertices, WritesOnlyCountEntries) {
  View V;
  std::array<FrameVertex, MaxEntries> Vertices = {};
  ScreenPoints Points;
  Points.fill({1, 2});
  for (const int32_t Count : {0, -5}) ProjectVertices(V, Vertices, Points, Count);
  EXPECT_EQ(Points[0].X, 1);
  ProjectVertices(V, Vertices, Points, 2);
  EXPECT_EQ(Points[1].X, 320);
  EXPECT_EQ(Points[2].X, 1);
  ProjectVertices(V, Vertices, Points, 5000);  // cut to the table
  EXPECT_EQ(Points[MaxEntries - 1].X, 320);
}

// Rounded half to even over the whole range, the low 16 bits kept, the same by either path; no
// conversion raises a floating-point flag.
TEST(Arithmetic, RoundLow16) {
  struct Case {
    long double Value;
    int16_t Expected;
  };
  const Case Cases[] = {
      {24.5L, 24},
      {-24.5L, -24},
      {25.5L, 26},
      {65535.5L, 0},         // 65536
      {0x1p62L * 3 + 5, 5},  // beyond the fast range, still exact
      // Either side of 1, where the rounding without a branch begins.
      {0.5L, 0},
      {-0.5L, 0},
      {0.75L, 1},
      {-0.75L, -1},
      {0x0.ffffffffffffffffp0L, 1},
      {1.0L, 1},
      {-1.0L, -1},
      {1.5L, 2},
      {-2.5L, -2},
      {640.5L, 640},
      {-641.5L, -642},
      {0x1p-16400L, 0},
      {-0x1p70L - 1.0L, 0},  // the 1 is below the resolution at this size
      // From 2^62 to 2^63 the resolution is 1/2: halves round to even there too.
      {0x1p62L - 0.5L, 0},
      {0x1p62L + 0.5L, 0},
      {0x1p62L + 1.5L, 2},
      {0x1p62L + 2.5L, 2},
      {0x1p63L - 0.5L, 0},
      {0x1p63L - 1.5L, -2},
      {-0x1p62L - 0.5L, 0},
      {-0x1p62L - 1.5L, -2},
      // Beyond 2^63 every value is an integer.
      {0x1p63L + 2, 2},
      {-0x1p63L - 3, -3},
      {0x1p64L + 6, 6},
      // From 2^127 the integer's low 64 bits are all zero.
      {0x8000000000000001p64L, 0},
      {-0x8000000000000001p64L, 0},
      {std::numeric_limits<long double>::infinity(), -32768},
      {std::numeric_limits<long double>::quiet_NaN(), -32768},
  };
  for (const Case& C : Cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(RoundLow16(C.Value), C.Expected) << static_cast<double>(C.Value);
    EXPECT_EQ(RoundLow16AnyRange(C.Value), C.Expected) << static_cast<double>(C.Value);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << static_cast<double>(C.Value);
  }
  EXPECT_EQ(Wrap16(32767 + 10), -32759);
}

// Views are the same when every field but the drawing page has the same bits.
TEST(ViewState, SameViewComparesBitsButNotThePage) {
  View A;
  SetupView(A, {1.5f, 2.0f, 0.5f}, {1.0f, 0.0f, -3.0f});
  A.ViewBasis[0][1] = std::numeric_limits<float>::quiet_NaN();
  View B = A;
  B.DrawPage = 1;
  EXPECT_TRUE(SameView(A, B));  // a NaN with the same bits counts as the same
  B.ViewBasis[2][0] = -0.0f;    // against 0.0f
  EXPECT_FALSE(SameView(A, B));
  B = A;
  B.SpinY = 1e-30f;
  EXPECT_FALSE(SameView(A, B));
  B = A;
  B.ViewCenter.Z = 1;
  EXPECT_FALSE(SameView(A, B));
  B = A;
  B.ViewShift[2] = std::nextafter(B.ViewShift[2], 0.0f);
  EXPECT_FALSE(SameView(A, B));
}

}  // namespace
