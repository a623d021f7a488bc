// A view point as text, bit for bit, and the passes started from one.
#include "view3d/view_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "process_runner.h"
#include "shell/main_loop.h"

namespace {

// The view point whose groups, in the text's order, hold these bits.
ViewPoint PointOf(std::array<uint16_t, 3> Centre, std::array<uint32_t, 15> Words, int32_t Frame) {
  ViewPoint P;
  View& V = P.Numbers;
  V.ViewCenter = {std::bit_cast<int16_t>(Centre[0]), std::bit_cast<int16_t>(Centre[1]),
                  std::bit_cast<int16_t>(Centre[2])};
  V.SpinX = std::bit_cast<float>(Words[0]);
  V.SpinY = std::bit_cast<float>(Words[1]);
  V.SpinZ = std::bit_cast<float>(Words[2]);
  for (size_t K = 0; K < 9; ++K) V.ViewBasis[K / 3][K % 3] = std::bit_cast<float>(Words[3 + K]);
  for (size_t K = 0; K < 3; ++K) V.ViewShift[K] = std::bit_cast<float>(Words[12 + K]);
  P.Frame = Frame;
  return P;
}

bool SamePoint(const ViewPoint& A, const ViewPoint& B) {
  return SameView(A.Numbers, B.Numbers) && A.Frame == B.Frame;
}

constexpr uint32_t QuietNaN = 0x7FC00123;  // with a payload
constexpr uint32_t SignallingNaN = 0x7F800001;
constexpr uint32_t NegativeNaN = 0xFFFFFFFF;
constexpr uint32_t Inf = 0x7F800000;
constexpr uint32_t MinusInf = 0xFF800000;
constexpr uint32_t MinusZero = 0x80000000;
constexpr uint32_t Max = 0x7F7FFFFF;
constexpr uint32_t MinusMax = 0xFF7FFFFF;
constexpr uint32_t Tiniest = 0x00000001;  // denormals
constexpr uint32_t MinusLargestDenormal = 0x807FFFFF;
constexpr uint32_t One = 0x3F800000;

// 1, -1 and -32768 as the centre; 1, -0, the tiniest denormal as spins; 0.5, -2, infinity;
// a NaN with payload, 3, -1.5; 0.1, the largest single, minus infinity as the basis rows; 10,
// -0.25, 0 as the shift; frame -2.
const ViewPoint Known =
    PointOf({0x0001, 0xFFFF, 0x8000},
            {One, MinusZero, Tiniest, 0x3F000000, 0xC0000000, Inf, QuietNaN, 0x40400000, 0xBFC00000,
             0x3DCCCCCD, Max, MinusInf, 0x41200000, 0xBE800000, 0},
            -2);
const std::string KnownText =
    "0001.ffff.8000.3f800000.80000000.00000001.3f000000.c0000000.7f800000.7fc00123.40400000."
    "bfc00000.3dcccccd.7f7fffff.ff800000.41200000.be800000.00000000.fffffffe";

TEST(ViewText, KnownPoint) {
  EXPECT_EQ(ViewText(Known), KnownText);
  View WithPage = Known.Numbers;
  WithPage.DrawPage = 1;
  const ViewPoint P = ViewPointOf(WithPage, -2);
  EXPECT_EQ(P.Numbers.DrawPage, 0);
  EXPECT_EQ(ViewText(P), KnownText);
}

// Every bit comes back, in either case of the digits, and the text is made of lower-case hex
// digits and dots only.
TEST(ViewText, EveryBitComesBack) {
  const ViewPoint Points[] = {
      Known,
      PointOf({0x8000, 0x7FFF, 0xFFFF},
              {QuietNaN, SignallingNaN, NegativeNaN, SignallingNaN, QuietNaN, NegativeNaN,
               0xFF800001, 0x7FBFFFFF, QuietNaN, NegativeNaN, SignallingNaN, 0xFFC00000, QuietNaN,
               0x7FFFFFFF, SignallingNaN},
              INT32_MIN),
      PointOf({0, 0x8000, 0x7FFF},
              {Inf, MinusZero, MinusInf, Inf, 0, MinusZero, 0, MinusInf, Inf, MinusZero, Inf, 0, 0,
               MinusInf, Inf},
              -1),
      PointOf({0x0001, 0xFFFE, 0x8001},
              {Tiniest, MinusLargestDenormal, 0x00800000, Tiniest, MinusLargestDenormal, One, One,
               Tiniest, 0x807FFFFE, MinusLargestDenormal, One, Tiniest, MinusLargestDenormal,
               Tiniest, 0x80000001},
              INT32_MAX),
      PointOf({0x7FFF, 0x7FFF, 0x8000},
              {Max, MinusMax, Max, MinusMax, Max, MinusMax, Max, Max, MinusMax, Max, MinusMax, Max,
               Max, MinusMax, Max},
              0),
  };
  for (const ViewPoint& P : Points) {
    const std::string Text = ViewText(P);
    EXPECT_EQ(Text.size(), 158u);
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '.'), 18);
    EXPECT_EQ(Text.find_first_not_of("0123456789abcdef."), std::string::npos) << Text;
    std::string Upper = Text;
    std::transform(Upper.begin(), Upper.end(), Upper.begin(),
                   [](char C) { return C >= 'a' && C <= 'f' ? static_cast<char>(C - 32) : C; });
    for (const std::string& Read : {Text, Upper}) {
      const std::optional<ViewPoint> Back = ReadViewText(Read);
      ASSERT_TRUE(Back) << Read;
      EXPECT_TRUE(SamePoint(*Back, P)) << Read;
      EXPECT_EQ(Back->Numbers.DrawPage, 0);
      EXPECT_EQ(ViewText(*Back), Text);
    }
  }
}

TEST(ReadViewText, RefusesEveryOtherText) {
  const auto Changed = [](size_t At, std::string_view By, size_t Length = 1) {
    return std::string(KnownText).replace(At, Length, By);
  };
  const std::string Texts[] = {
      "",
      KnownText.substr(0, KnownText.size() - 1),  // a digit short
      KnownText + "0",                            // a digit more
      KnownText + ".",                            // an empty 20th group
      "." + KnownText.substr(1),                  // an empty first group
      Changed(4, "0"),                            // a dot a digit: 18 groups, the first of 9
      Changed(3, ".1", 2),                        // the first dot a place early: 3, then 5
      Changed(23, "8.", 2),                       // a float group of 9 digits, then 7
      Changed(0, "g"),
      Changed(0, "G"),
      Changed(0, "-"),
      Changed(0, "+"),
      Changed(0, " "),
      Changed(0, "0x", 2),
      Changed(4, ","),
      Changed(4, "\xC3"),
      Changed(157, std::string(1, '\0')),
      Changed(157, "\n"),
  };
  for (const std::string& Text : Texts) EXPECT_FALSE(ReadViewText(Text)) << Text;
}

// The passes go on from the point's numbers and frame, on the page the state was to draw next; a
// frame already current is not read again.
TEST(StartFrom, TakesTheNumbersAndFrameAndKeepsThePage) {
  auto M = std::make_unique<Model>();
  ASSERT_EQ(LoadModel(*M, FixturePath("three_frames.mdl")), LoadOutcome::Loaded);
  const FrameVertex First = M->FrameVertices[0];
  View State;
  State.DrawPage = 1;
  ViewPoint P = Known;
  P.Frame = 2;
  StartFrom(State, *M, P);
  EXPECT_TRUE(SameView(State, P.Numbers));
  EXPECT_EQ(State.DrawPage, 1);
  EXPECT_EQ(M->CurrentFrame, 2);
  EXPECT_EQ(M->FrameVertices[0].Y, static_cast<uint8_t>(First.Y + 20));  // frame 2 is moved

  M->FrameVertices[0].Y = 7;
  StartFrom(State, *M, ViewPointOf(View{}, 2));
  EXPECT_TRUE(SameView(State, View{}));
  EXPECT_EQ(M->FrameVertices[0].Y, 7);
  CloseModel(*M);
}

}  // namespace
