// The software extended reals against the x87's own, bit for bit: every operation and
// conversion over edge values and a fixed-seed sweep, the projection's sums, and the turns they
// give the viewer; and their functions against a 113-bit reference, correctly rounded.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "extended_agreement.h"
#include "numbers/extended.h"
#include "view3d/arithmetic.h"
#include "view3d/rotation.h"

namespace {

long double FromBits(ExtendedFields F) {
  long double Value = 0;
  std::memcpy(&Value, &F.Significand, sizeof F.Significand);
  std::memcpy(reinterpret_cast<uint8_t*>(&Value) + 8, &F.SignExponent, sizeof F.SignExponent);
  return Value;
}

// Through memory, so that the compiler works nothing out ahead: every result is the x87's.
long double Opaque(long double X) {
  volatile long double Stored = X;
  return Stored;
}

std::string Hex(ExtendedFields F) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%04X:%016llX", F.SignExponent,
                static_cast<unsigned long long>(F.Significand));
  return Text;
}

testing::AssertionResult SameBits(SoftExtended Soft, long double X87) {
  const ExtendedFields F = FieldsOf(X87);
  if (Soft.Significand == F.Significand && Soft.SignExponent == F.SignExponent)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "software " << Hex(FieldsOf(Soft)) << ", x87 " << Hex(F);
}

testing::AssertionResult SameBits(float Soft, float X87) {
  if (std::bit_cast<uint32_t>(Soft) == std::bit_cast<uint32_t>(X87))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << std::hex << "software " << std::bit_cast<uint32_t>(Soft)
                                     << ", x87 " << std::bit_cast<uint32_t>(X87);
}

// The format's corners, as fields: signs of zero, denormals, the binade edges, ties, the range's
// ends, the NaNs, and the encodings the x87 refuses.
constexpr ExtendedFields EdgeValues[] = {
    {0, 0x0000},
    {0, 0x8000},                   // -0
    {1, 0x0000},                   // the smallest denormal
    {3, 0x8000},                   // three of them, negative
    {0x7FFFFFFFFFFFFFFF, 0x0000},  // the largest denormal
    {0x8000000000000001, 0x0000},  // a pseudo-denormal
    {0x8000000000000000, 0x0001},  // the smallest normal
    {0xC000000000000000, 0x8001},
    {0x8000000000000000, 0x3FFF},  // 1
    {0x8000000000000000, 0xBFFF},  // -1
    {0x8000000000000001, 0x3FFF},  // 1 and a last place
    {0xFFFFFFFFFFFFFFFF, 0x3FFF},  // just below 2
    {0xC000000000000000, 0x3FFF},  // 1.5
    {0xC000000000000000, 0xC000},  // -3
    {0x8000000000000000, 0x3FBF},  // 2^-64: 1 plus it is a tie
    {0xC000000000000000, 0x3FBE},  // 3 x 2^-66
    {0xAAAAAAAAAAAAAAAB, 0x3FFD},  // about 1/3
    {0x8000000000000000, 0x4001},  // 4, whose root is exact
    {0xC90FDAA22168C235, 0x3FFF},  // pi/2
    {0xC90FDAA22168C235, 0xC000},  // -pi
    {0xFFFFFFFFFFFFFFFF, 0x7FFE},  // the largest finite
    {0xFFFFFFFFFFFFFFFF, 0xFFFE},
    {0x8000000000000000, 0x3FDE},  // 2^-33, where the sine stops being the argument
    {0x8000000000000000, 0x7FFF},  // infinity
    {0x8000000000000000, 0xFFFF},
    {0xC000000000000001, 0x7FFF},  // quiet NaNs
    {0xC000000000000001, 0xFFFF},  // the same significand, negative
    {0xC000000000000002, 0xFFFF},
    {0xC000000000000000, 0xFFFF},  // the default NaN
    {0x8000000000000001, 0x7FFF},  // signalling NaNs
    {0x8000000000000002, 0xFFFF},
    {0x4000000000000000, 0x3FFF},  // an unnormal
    {0x0000000000000000, 0x4005},  // an unnormal zero
    {0x0000000000000000, 0x7FFF},  // a pseudo-infinity
    {0x4000000000000001, 0x7FFF},  // a pseudo-NaN
};

// Values either side of a single's rounding points: ties, the top of the range, the denormals.
constexpr ExtendedFields SingleRoundings[] = {
    {0x8000008000000000, 0x3FFF},  // 1 + 2^-24: a tie, down to even
    {0x8000018000000000, 0x3FFF},  // 1 + 3 x 2^-24: a tie, up to even
    {0x8000008000000001, 0x3FFF},  // just past the tie
    {0xFFFFFF8000000000, 0x407E},  // the largest single and half a place: a tie, to infinity
    {0xFFFFFF7FFFFFFFFF, 0x407E},  // just below it
    {0x8000000000000000, 0x3F69},  // 2^-150, half the smallest denormal: to 0
    {0x8000000000000001, 0x3F69},  // just above: the smallest denormal
    {0xC000000000000000, 0x3F6A},  // 3 x 2^-150: a tie, up to two denormals
    {0xFFFFFF0000000000, 0x3F80},  // halfway from the largest denormal to the smallest normal
    {0x8000000000000000, 0xBF00},  // far below: -0
    {0x8000000000000000, 0x4100},  // far above: infinity
};

TEST(SoftExtended, OperationsMatchTheX87OnEdgeValues) {
  for (const ExtendedFields& FA : EdgeValues) {
    for (const ExtendedFields& FB : EdgeValues) {
      const long double A = Opaque(FromBits(FA));
      const long double B = Opaque(FromBits(FB));
      const SoftExtended SA = A;
      const SoftExtended SB = B;
      const std::string Pair = Hex(FA) + " and " + Hex(FB);
      EXPECT_TRUE(SameBits(SA + SB, A + B)) << Pair;
      EXPECT_TRUE(SameBits(SA - SB, A - B)) << Pair;
      EXPECT_TRUE(SameBits(SA * SB, A * B)) << Pair;
      EXPECT_TRUE(SameBits(SA / SB, A / B)) << Pair;
      EXPECT_EQ(SA == SB, A == B) << Pair;
      EXPECT_EQ(SA != SB, A != B) << Pair;
      EXPECT_EQ(SA < SB, A < B) << Pair;
      EXPECT_EQ(SA <= SB, A <= B) << Pair;
      EXPECT_EQ(SA > SB, A > B) << Pair;
      EXPECT_EQ(SA >= SB, A >= B) << Pair;
    }
  }
}

TEST(SoftExtended, OneOperandOperationsMatchTheX87OnEdgeValues) {
  for (const std::span<const ExtendedFields> Table :
       {std::span<const ExtendedFields>(EdgeValues),
        std::span<const ExtendedFields>(SingleRoundings)}) {
    for (const ExtendedFields& F : Table) {
      const long double X = Opaque(FromBits(F));
      const SoftExtended S = X;
      EXPECT_TRUE(SameBits(-S, -X)) << Hex(F);
      EXPECT_TRUE(SameBits(Sqrt(S), std::sqrt(X))) << Hex(F);
      EXPECT_TRUE(SameBits(static_cast<float>(S), static_cast<float>(X))) << Hex(F);
      // The functions where their results are fixed: zeros, below 2^-32, infinities, NaNs and
      // the encodings the x87 refuses. Elsewhere the sweeps below hold them.
      const int Field = F.SignExponent & 0x7FFF;
      if (Field > 0x3FDE && Field != 0x7FFF && (F.Significand >> 63) != 0) continue;
      EXPECT_TRUE(SameBits(Sin(S), std::sin(X))) << Hex(F);
      EXPECT_TRUE(SameBits(Cos(S), std::cos(X))) << Hex(F);
      EXPECT_TRUE(SameBits(Atan(S), std::atan(X))) << Hex(F);
    }
  }
}

TEST(SoftExtended, ConversionsInAreTheX87Loads) {
  for (const uint32_t Bits : {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u,
                              0x3F800000u, 0xBF800001u, 0x7F7FFFFFu, 0x7F800000u, 0xFF800000u,
                              0x7FC00000u, 0xFFC00001u, 0x7F800001u, 0xFFBFFFFFu}) {
    volatile float Value = std::bit_cast<float>(Bits);
    EXPECT_TRUE(SameBits(SoftExtended(Value), static_cast<long double>(Value))) << Bits;
  }
  for (const uint64_t Bits :
       {0x0000000000000000ull, 0x8000000000000000ull, 0x0000000000000001ull, 0x800FFFFFFFFFFFFFull,
        0x0010000000000000ull, 0x3FF0000000000001ull, 0x7FEFFFFFFFFFFFFFull, 0xFFF0000000000000ull,
        0x7FF8000000000001ull, 0x7FF0000000000001ull, 0xFFF7FFFFFFFFFFFFull}) {
    volatile double Value = std::bit_cast<double>(Bits);
    EXPECT_TRUE(SameBits(SoftExtended(Value), static_cast<long double>(Value))) << Bits;
  }
  for (const int32_t Value : {0, 1, -1, 32767, -32768, 100000, 2147483647, -2147483647 - 1}) {
    volatile int32_t Stored = Value;
    EXPECT_TRUE(SameBits(SoftExtended(Stored), static_cast<long double>(Stored))) << Value;
  }
  volatile int16_t Short = -32768;
  EXPECT_TRUE(SameBits(SoftExtended(Short), static_cast<long double>(Short)));
}

// The constants of the view, from their fields, the same in either type.
TEST(SoftExtended, FromFieldsGivesTheSameValueInEitherType) {
  for (const ExtendedFields& F :
       {ExtendedFields{0x8EFA351294E9C8AE, 0x3FF8}, ExtendedFields{0xC90FDAA22168C235, 0x4000},
        ExtendedFields{0x96CBE3F9990E91A8, 0xC001}, ExtendedFields{0x8000000000000000, 0x3FFF}}) {
    EXPECT_TRUE(SameBits(FromFields<SoftExtended>(F.SignExponent, F.Significand),
                         FromFields<long double>(F.SignExponent, F.Significand)))
        << Hex(F);
  }
}

// An operand from random bits: the sign, a significand sometimes cut short (for exact results
// and ties), and an exponent near Centre (or anywhere when Spread is the range), the NaNs, the
// infinities and the refused encodings among them.
long double RandomOperand(std::mt19937_64& Random, int Centre, int Spread) {
  uint64_t Significand = Random() | uint64_t{1} << 63;
  if (Random() % 4 == 0) Significand &= ~((uint64_t{1} << (Random() % 64)) - 1) | uint64_t{1} << 63;
  int Field = Centre + static_cast<int>(Random() % (2 * Spread + 1)) - Spread;
  Field = std::clamp(Field, 0, 0x7FFF);
  if (Field == 0) Significand >>= 1 + Random() % 63;
  if (Random() % 500 == 0) Significand &= ~(uint64_t{1} << 63);  // unnormal, pseudo-NaN
  const auto Sign = static_cast<uint16_t>((Random() & 1) << 15);
  return FromBits({Significand, static_cast<uint16_t>(Sign | Field)});
}

TEST(SoftExtended, OperationsMatchTheX87OverAFixedSweep) {
  std::mt19937_64 Random(20240611);
  int Differing = 0;
  for (int I = 0; I < 300000 && Differing < 20; ++I) {
    // Operands of nearby sizes (where sums round and cancel), far apart, the whole range, and
    // near its ends, where results overflow and become denormal.
    const int Centre =
        std::array{16383, 16383, 0x4000 + static_cast<int>(Random() % 0x3FFF), 40, 0x7FC0}[I % 5];
    const int Spread = std::array{70, 3, 0x3FFF, 70, 70}[I % 5];
    const long double A = Opaque(RandomOperand(Random, Centre, Spread));
    const long double B = Opaque(RandomOperand(Random, Centre, Spread));
    const SoftExtended SA = A;
    const SoftExtended SB = B;
    const std::string Pair = Hex(FieldsOf(A)) + " and " + Hex(FieldsOf(B));
    const auto Check = [&](testing::AssertionResult Same) {
      EXPECT_TRUE(Same) << Pair;
      Differing += Same ? 0 : 1;
    };
    Check(SameBits(SA + SB, A + B));
    Check(SameBits(SA - SB, A - B));
    Check(SameBits(SA * SB, A * B));
    Check(SameBits(SA / SB, A / B));
    Check(SameBits(Sqrt(SA), std::sqrt(A)));
    Check(SameBits(static_cast<float>(SA), static_cast<float>(A)));
    Check(testing::AssertionResult((SA < SB) == (A < B)));
    Check(testing::AssertionResult((SA == SB) == (A == B)));
    Check(testing::AssertionResult((SA >= SB) == (A >= B)));
  }
}

// The x87's chain of sums over the projection's terms.
long double ChainSum(const std::array<double, 7>& Terms) {
  long double Sum = Opaque(Terms[0]);
  for (size_t I = 1; I < Terms.size(); ++I) Sum += Terms[I];
  return Sum;
}

// The projection's terms from the offsets and floats of a vertex and a view.
std::array<double, 7> ScreenTerms(const std::array<int16_t, 3>& D, const std::array<float, 3>& B,
                                  const std::array<float, 3>& S, float Centre) {
  return {D[0] * double{B[0]}, D[1] * double{B[1]}, D[2] * double{B[2]}, S[0], S[1], S[2], Centre};
}

// A float as a view may hold one: residues, powers of two, denormals, zeros, any bits (NaNs
// quiet, as the view's floats are), and values of every size.
float RandomViewFloat(std::mt19937_64& Random) {
  const uint64_t Bits = Random();
  const float Sign = (Bits & 1) != 0 ? -1.0f : 1.0f;
  switch (Bits >> 1 & 7) {
    case 0: return 0.0f * Sign;
    case 1: return Sign * std::ldexp(1.0f, static_cast<int>(Bits >> 8 & 31) - 16);
    case 2:
      return Sign * std::ldexp(1.0f + (Bits >> 8 & 0xFFF) * 0x1p-12f,
                               -65 - static_cast<int>(Bits >> 20 & 7));
    case 3: return std::bit_cast<float>(static_cast<uint32_t>(Bits >> 8 & 0x807FFFFF));
    case 4: {
      uint32_t Any = static_cast<uint32_t>(Bits >> 16);
      if ((Any & 0x7F800000) == 0x7F800000 && (Any & 0x7FFFFF) != 0) Any |= 0x400000;
      return std::bit_cast<float>(Any);
    }
    default:
      return Sign * std::ldexp(1.0f + (Bits >> 8 & 0xFFFFFF) * 0x1p-24f,
                               static_cast<int>(Bits >> 40 & 15) - 8);
  }
}

// The terms of a screen sum from random offsets of every size and random view floats, with the
// screen's centres mostly.
std::array<double, 7> RandomScreenTerms(std::mt19937_64& Random) {
  std::array<int16_t, 3> D;
  std::array<float, 3> B, S;
  for (size_t K = 0; K < 3; ++K) {
    const uint64_t Bits = Random();
    D[K] = std::array<int16_t, 4>{static_cast<int16_t>(Bits % 511 - 255),
                                  static_cast<int16_t>(Bits >> 16), 0,
                                  static_cast<int16_t>(Bits % 256)}[Bits >> 40 & 3];
    B[K] = RandomViewFloat(Random);
    S[K] = Random() % 3 == 0 ? 0.0f : RandomViewFloat(Random);
  }
  const uint64_t Centre = Random() % 8;
  return ScreenTerms(D, B, S,
                     Centre == 0   ? RandomViewFloat(Random)
                     : Centre <= 3 ? 320.0f
                                   : 175.0f);
}

TEST(SoftExtended, SumInOrderIsTheX87sChain) {
  struct Case {
    std::array<int16_t, 3> D;
    std::array<float, 3> B, S;
    float Centre;
  };
  // A row's residue after a snap (some 2^-65 of it) rounds the sum at 64 bits; then below a
  // power of two the grid is twice as fine; a tie broken by what lies below the grid; sums
  // that stay exact, cancel, and run into infinities and NaNs.
  const Case Cases[] = {
      {{-40, 100, 7}, {-3.13535e-20f, 1.24994f, 0.0124998f}, {0, 0, 0}, 320},
      {{170, 0, 72},
       {0x1.6cccccp-65f, -0x1p+5f, 0x1.5e3684p-127f},
       {-0x1p+7f, -0x1p-3f, 0x1.0118e8p-65f},
       320},
      {{31458, 0, 0}, {0x1.ee147ap-69f, 0x1p+6f, 0x1p+3f}, {0, -0x1p+4f, -0x1.c1b0d8p-1f}, 175},
      {{41, 119, 0},
       {-0x1.cf1aap-70f, 0x1.c18938p-70f, -0x1.3b43p-131f},
       {-0x1p+1f, 0, -0x1.2eb6e8p-2f},
       0x1.e89bbp-2f},
      {{0, 17, -94}, {0x1.67c008p+0f, 0x1.233268p-61f, -0.0f}, {-0x1p+8f, 0, -0x1.90838p-5f}, 175},
      {{175, 222, 88}, {-0x1.3a9fbep-66f, 0x1p-3f, 0x1.cb4544p+55f}, {0x1.45811cp-32f, 0, 0}, 175},
      {{253, 210, 21785}, {0x1.63d70ap-66f, 0x1p-9f, -0x1.2c2138p+42f}, {0, 0, 0}, 320},
      {{3, -3, 0}, {0.5f, 0.5f, 1}, {1, -1, 0}, 320},
      {{0, 0, 0}, {-1, 1, 1}, {-0.0f, -0.0f, -0.0f}, -0.0f},
      {{255, 255, 255}, {3e38f, 3e38f, 1}, {std::numeric_limits<float>::infinity(), 0, 0}, 320},
      {{0, 1, 2}, {std::numeric_limits<float>::infinity(), 1, 1}, {0, 0, 0}, 175},
      {{1, 1, 1}, {std::numeric_limits<float>::quiet_NaN(), 1, 1}, {0, 0, 0}, 175},
  };
  for (const Case& C : Cases) {
    const std::array<double, 7> Terms = ScreenTerms(C.D, C.B, C.S, C.Centre);
    EXPECT_TRUE(SameBits(SumInOrder(Terms), ChainSum(Terms))) << C.D[0] << " " << C.B[0];
  }
  // And a sweep: residues, powers of two, denormals, zeros, any bits (NaNs quiet, as the view's
  // floats are), offsets of every size.
  std::mt19937_64 Random(7);

  int Differing = 0;
  for (int I = 0; I < 300000 && Differing < 20; ++I) {
    const std::array<double, 7> Terms = RandomScreenTerms(Random);
    const bool Same = SameBits(SumInOrder(Terms), ChainSum(Terms));
    EXPECT_TRUE(Same) << Terms[0] << " " << Terms[1] << " " << Terms[3];
    Differing += Same ? 0 : 1;
  }
}

// Where the sum in doubles settles a point, it is the point the x87's sum rounds to: over the
// sweep, and where the doubles lose a tiny first term on a large sum that cancels later, which
// leaves them just across a half from the x87's (so that rounding them regardless, or with too
// small a margin, gives the other point).
TEST(SoftExtended, DoublesSettleOnlyThePointsOfTheX87) {
  constexpr float Infinity = std::numeric_limits<float>::infinity();
  struct Case {
    std::array<int16_t, 3> D;
    std::array<float, 3> B, S;
    float Centre;
    bool Settled;
  };
  const Case Cases[] = {
      {{1, 16384, -16384}, {0x1.333334p-33f, 64, 64}, {-0x1.99999ap-33f, 0.5f, 0}, 320, false},
      {{-1, 16384, -16384}, {0x1.333334p-33f, 64, 64}, {0x1.99999ap-33f, -0.5f, 0}, 175, false},
      {{0, 0, 0}, {1, 1, 1}, {0.5f, 0, 0}, 320, false},  // a tie, which the x87 rounds to even
      {{3, -2, 1}, {1.25f, 0.5f, -2}, {0.25f, 0, 0}, 175, true},
      {{-40, 100, 7}, {-3.13535e-20f, 1.24994f, 0.0124998f}, {0, 0, 0}, 320, true},
      {{1, 1, 1}, {std::numeric_limits<float>::quiet_NaN(), 1, 1}, {0, 0, 0}, 175, false},
      {{0, 1, 2}, {Infinity, 1, 1}, {0, 0, 0}, 175, false},
  };
  for (const Case& C : Cases) {
    const std::array<double, 7> Terms = ScreenTerms(C.D, C.B, C.S, C.Centre);
    const std::optional<int16_t> Point = RoundLow16InDoubles(Terms);
    EXPECT_EQ(Point.has_value(), C.Settled) << C.D[0] << " " << C.B[0];
    if (Point) {
      EXPECT_EQ(*Point, RoundLow16(static_cast<Extended>(ChainSum(Terms))));
    }
  }
  std::mt19937_64 Random(13);
  for (int I = 0; I < 300000; ++I) {
    const std::array<double, 7> Terms = RandomScreenTerms(Random);
    const std::optional<int16_t> Point = RoundLow16InDoubles(Terms);
    if (Point) {
      EXPECT_EQ(*Point, RoundLow16(static_cast<Extended>(ChainSum(Terms))))
          << Terms[0] << " " << Terms[1] << " " << Terms[3];
    }
  }
}

// The x87's format rounded correctly from a value known to 113 bits: Q to nearest even at 64
// bits, or nothing where Q lies so near the midpoint of two such values (within 2^-104 of its
// size) that the reference's own error could decide the rounding.
std::optional<long double> CorrectlyRounded(__float128 Q) {
  const auto Rounded = static_cast<long double>(Q);
  if (!std::isfinite(Rounded) || Rounded == 0) return Rounded;
  const __float128 Error = Q - static_cast<__float128>(Rounded);
  const long double Neighbour = std::nextafter(Rounded, Error > 0 ? HUGE_VALL : -HUGE_VALL);
  const __float128 Half = fabsq(static_cast<__float128>(Neighbour) - Rounded) / 2;
  if (fabsq(fabsq(Error) - Half) <= fabsq(Q) * static_cast<__float128>(0x1p-104))
    return std::nullopt;
  return Rounded;
}

// The functions of X against libquadmath's at 113 bits: a failure for each that is not the
// correctly rounded value; Unsettled counts those the reference cannot settle.
void ExpectCorrectlyRounded(long double X, bool Angle, bool Quotient, int& Unsettled) {
  const auto Check = [&](SoftExtended Soft, __float128 Reference, const char* Name) {
    const std::optional<long double> Expected = CorrectlyRounded(Reference);
    if (!Expected) {
      ++Unsettled;
      return;
    }
    EXPECT_TRUE(SameBits(Soft, *Expected)) << Name << " of " << Hex(FieldsOf(X));
  };
  const __float128 Q = X;  // exact
  if (Angle) {
    Check(Sin(SoftExtended(X)), sinq(Q), "sin");
    Check(Cos(SoftExtended(X)), cosq(Q), "cos");
  }
  if (Quotient) Check(Atan(SoftExtended(X)), atanq(Q), "atan");
}

// Whether X is a value of the format that a C library takes as a real: a zero, a denormal or a
// normal.
bool Regular(long double X) {
  const ExtendedFields F = FieldsOf(X);
  const int Field = F.SignExponent & 0x7FFF;
  const bool Integer = (F.Significand >> 63) != 0;
  return Field == 0 ? !Integer : Field != 0x7FFF && Integer;
}

// Over the whole range, where the arguments are reduced without error, and at arguments whose
// results lie nearest a midpoint of two 64-bit values (found by a search over three million
// arguments from 2^-12 to 2^12): the results are correctly rounded, which the C library's and
// the processor's now and then are not.
TEST(SoftExtended, FunctionsAreCorrectlyRounded) {
  constexpr std::array<ExtendedFields, 18> HardCases = {{
      {0xA61C111CFB3AACA3, 0xBFF7},
      {0xBC6ECDE7B7907EDE, 0x3FFF},
      {0xFA440F803DAA6DD4, 0xBFF7},
      {0x8E32259C6372C06E, 0xC000},
      {0xBEF79DCA797641B9, 0xC007},
      {0x8640EA2C607D4356, 0x3FFB},
      {0xBD2EE34CFA49F499, 0x4004},
      {0x8CFBF10BF95C9987, 0x3FFA},
      {0xC12C5186C8B0D052, 0xBFFF},
      {0x93F71D060DC29CD6, 0xBFF3},
      {0xC0BE4F4454022499, 0xBFFF},
      {0xE302793591B27D43, 0xC009},
      {0x8744A7DBC456388A, 0xC009},
      {0xB828EC3C0686A413, 0xBFFF},
      {0xE30AB3EFBDC6B91E, 0x4006},
      {0xD2AF45C892CE7509, 0xC007},
      {0xC4CBFA954A21C3A0, 0x3FFB},
      {0xE32DCA4E2A502B04, 0x3FF3},
  }};
  int Unsettled = 0;
  for (const ExtendedFields& F : HardCases)
    ExpectCorrectlyRounded(FromBits(F), true, true, Unsettled);
  EXPECT_EQ(Unsettled, 0);
  std::mt19937_64 Random(11);
  constexpr int Count = 60000;
  for (int I = 0; I < Count; ++I) {
    const long double X = Opaque(RandomOperand(Random, 0x3FFF, 0x3FFF));
    if (Regular(X)) ExpectCorrectlyRounded(X, true, true, Unsettled);
  }
  EXPECT_EQ(Unsettled, 0);
}

// At the angles the turn forms, the same.
TEST(SoftExtended, FunctionsAtTheTurnsAnglesAreCorrectlyRounded) {
  const TurnArguments Arguments = ArgumentsOfTheTurn(50000, 3);
  int Unsettled = 0;
  for (const long double Angle : Arguments.Angles)
    ExpectCorrectlyRounded(Angle, true, false, Unsettled);
  for (const long double Q : Arguments.Quotients) ExpectCorrectlyRounded(Q, false, true, Unsettled);
  EXPECT_EQ(Unsettled, 0);
}

// Rows on an axis, with a snap's residue, just inside and outside the tolerance, and turned off
// the axes, at every spin of up to 120 key steps either way: the floats the turn gives are the
// x87's, though a function's result at 64 bits sometimes is not.
TEST(SoftExtended, RotatePairGivesTheX87sFloats) {
  const float Lengths[] = {1.25f, 0.05f, 40.0f, 0.0004f};
  std::vector<std::pair<float, float>> Pairs;
  for (const float R : Lengths) {
    for (const auto& P :
         std::initializer_list<std::pair<float, float>>{{0, R},
                                                        {R, 0},
                                                        {0, -R},
                                                        {-R, 0},
                                                        {-3.13535e-20f * R, R},
                                                        {R, 2.29582e-21f * R},
                                                        {0.0004f, R},
                                                        {0.0005000000237487257f, -R},
                                                        {0.6f * R, 0.8f * R},
                                                        {-0.28f * R, 0.96f * R}})
      Pairs.push_back(P);
  }
  float Spin = 0;
  int Differing = 0;
  for (int K = 0; K <= 120; ++K) {
    for (const float Angle : {Spin, -Spin}) {
      for (const auto& [A, B] : Pairs) {
        float A87 = A, B87 = B, ASoft = A, BSoft = B;
        RotatePairIn<long double>(A87, B87, Angle);
        RotatePairIn<SoftExtended>(ASoft, BSoft, Angle);
        const bool Same = SameBits(ASoft, A87) && SameBits(BSoft, B87);
        EXPECT_TRUE(Same) << A << ", " << B << " by " << Angle;
        Differing += Same ? 0 : 1;
      }
    }
    Spin = static_cast<float>(Spin + FromFields<long double>(0x3FF8, 0x8EFA351294E9C8AE));
    if (Differing > 20) break;
  }
}

// Sessions as the viewer runs them: every float of every turned row the same.
TEST(SoftExtended, TurningSessionsGiveTheX87sFloats) {
  const TurningAgreement T = CompareTurningSessions(6, 500, 5);
  EXPECT_EQ(T.Frames, 3000);
  EXPECT_EQ(T.FramesDiffering, 0);
}

}  // namespace
