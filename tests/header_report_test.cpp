/*
 * Checks the header report's text byte for byte. A table of single-precision values goes through
 * FormatReal, one case per test, and two further tests fill a ModelHeader in memory and compare
 * the whole report or chosen lines of it. No model file is read.
 */
#include "shell/header_report.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Holds bits, not a float, because copying a signalling NaN as a float can turn it into a quiet
// one.
struct RealCase {
  uint32_t Bits;
  const char* Text;
};

class RealFormat : public testing::TestWithParam<RealCase> {};

TEST_P(RealFormat, PrintsTheText) {
  EXPECT_EQ(FormatReal(std::bit_cast<float>(GetParam().Bits)), GetParam().Text);
}

uint32_t B(float F) { return std::bit_cast<uint32_t>(F); }

// 0.015625 is exact in binary, so it is a true tie at the sixth decimal: 0.01563 shows that ties
// round away from zero, where half-to-even would give 0.01562. 2^60 is 1152921504606846976, and
// its text ends in 980 because digits past the eighteenth become zero.
INSTANTIATE_TEST_SUITE_P(
    Values, RealFormat,
    testing::Values(
        RealCase{B(1.0f), "1.00000"}, RealCase{B(0.1f), "0.10000"}, RealCase{B(-1.0f), "-1.00000"},
        RealCase{B(10.0f), "10.00000"}, RealCase{B(0.0f), "0.00000"},
        RealCase{B(-0.0f), "-0.00000"}, RealCase{B(-0.000001f), "-0.00000"},
        RealCase{B(0.0000051f), "0.00001"}, RealCase{B(0.015625f), "0.01563"},
        RealCase{B(-0.015625f), "-0.01563"}, RealCase{B(9.99999523162841796875f), "10.00000"},
        RealCase{B(123456.7890625f), "123456.78906"},
        RealCase{B(0x1p60f), "1152921504606846980.00000"},
        RealCase{B(3.3999999521443642e38f), " 3.39999995214436425E+0038"},
        RealCase{B(-3.3999999521443642e38f), "-3.39999995214436425E+0038"},
        RealCase{0x7FC00000u, "    NAN"}, RealCase{0xFFC00000u, "    NAN"},  // quiet, sign set
        RealCase{0x7F800001u, "    NAN"}, RealCase{0xFFA00000u, "    NAN"},  // signalling
        RealCase{0xFF800000u, "   -INF"}, RealCase{0x7F800000u, "    INF"},
        // Carries through every digit, and a sixth decimal of 4 that does not round.
        RealCase{0x3F7FFFFFu, "1.00000"}, RealCase{0xBF7FFFFFu, "-1.00000"},
        RealCase{B(0.000004f), "0.00000"},
        // The 10^36 boundary: the largest single below it is fixed, the next one scientific.
        RealCase{0x7B4097CEu, "999999961690316245000000000000000000.00000"},
        RealCase{0x7B4097CFu, " 1.00000004091847876E+0036"},
        // Subnormals and the smallest normal print as zero, keeping their sign.
        RealCase{0x00000001u, "0.00000"}, RealCase{0x80000001u, "-0.00000"},
        RealCase{0x00800000u, "0.00000"},
        // The largest single.
        RealCase{0x7F7FFFFFu, " 3.40282346638528860E+0038"}));

TEST(HeaderReport, AllZeroHeader) {
  const std::string Zero = "0.00000\r\n";
  // The length is explicit because the text holds null bytes, at which a plain C string would end:
  // 10 for the ID line, 12 for Version, 2 for the blank line.
  std::string Expected("ID: \0\0\0\0\r\nVersion: 0\r\n\r\n", 24);
  for (const char* Label : {"X Scale: ", "Y Scale: ", "Z Scale: ", "X Origin: ", "Y Origin: ",
                            "Z Origin: ", "Radius: ", "X Offset: ", "Y Offset: ", "Z Offset: "}) {
    Expected += Label + Zero;
  }
  Expected +=
      "\r\nNumber of textures: 0\r\nTexture width: 0\r\nTexture height: 0\r\n"
      "Number of vertices: 0\r\nNumber of triangles: 0\r\nNumber of frames: 0\r\n0\r\n"
      "Press ENTER to continue\r\n";
  EXPECT_EQ(HeaderReportText(ModelHeader{}), Expected);
}

TEST(HeaderReport, RawIdentAndSignedCounts) {
  ModelHeader H;
  H.Ident = {'\r', '\n', 0, 7};
  H.Version = -6;
  // 2147483648 does not fit a 32-bit int, so the minimum is reached by subtraction.
  H.NumFrames = -2147483647 - 1;
  H.TailValue = 42;
  const std::string Text = HeaderReportText(H);
  // Ident's four bytes come out raw, even a line break or a null.
  EXPECT_EQ(Text.substr(0, 10), std::string("ID: \r\n\0\a\r\n", 10));
  EXPECT_NE(Text.find("\r\nVersion: -6\r\n"), std::string::npos);
  // TailValue has no label; it stands alone between the frame count and the prompt.
  EXPECT_NE(Text.find("\r\nNumber of frames: -2147483648\r\n42\r\nPress ENTER to continue\r\n"),
            std::string::npos);
}

}  // namespace
