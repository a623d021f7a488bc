#include "view3d/view_text.h"

#include <array>
#include <bit>

namespace {

// The groups of a view point, in the text's order, as unsigned bits of their width.
struct Groups {
  std::array<uint16_t, 3> Centre = {};
  std::array<uint32_t, 16> Words = {};  // 15 floats, then the frame
};

constexpr size_t TextLength = 3 * 4 + 16 * 8 + 18;  // the digits, then the dots between them

Groups GroupsOf(const ViewPoint& P) {
  const View& V = P.Numbers;
  Groups G;
  G.Centre = {std::bit_cast<uint16_t>(V.ViewCenter.X), std::bit_cast<uint16_t>(V.ViewCenter.Y),
              std::bit_cast<uint16_t>(V.ViewCenter.Z)};
  size_t K = 0;
  for (const float F : {V.SpinX, V.SpinY, V.SpinZ}) G.Words[K++] = std::bit_cast<uint32_t>(F);
  for (const Row3& Row : V.ViewBasis)
    for (const float F : Row) G.Words[K++] = std::bit_cast<uint32_t>(F);
  for (const float F : V.ViewShift) G.Words[K++] = std::bit_cast<uint32_t>(F);
  G.Words[K] = std::bit_cast<uint32_t>(P.Frame);
  return G;
}

ViewPoint PointOf(const Groups& G) {
  ViewPoint P;
  View& V = P.Numbers;
  V.ViewCenter = {std::bit_cast<int16_t>(G.Centre[0]), std::bit_cast<int16_t>(G.Centre[1]),
                  std::bit_cast<int16_t>(G.Centre[2])};
  size_t K = 0;
  for (float* F : {&V.SpinX, &V.SpinY, &V.SpinZ}) *F = std::bit_cast<float>(G.Words[K++]);
  for (Row3& Row : V.ViewBasis)
    for (float& F : Row) F = std::bit_cast<float>(G.Words[K++]);
  for (float& F : V.ViewShift) F = std::bit_cast<float>(G.Words[K++]);
  P.Frame = std::bit_cast<int32_t>(G.Words[K]);
  return P;
}

void AppendHex(std::string& Text, uint32_t Bits, int Digits) {
  constexpr std::string_view HexDigits = "0123456789abcdef";
  if (!Text.empty()) Text += '.';
  for (int Shift = 4 * (Digits - 1); Shift >= 0; Shift -= 4) Text += HexDigits[Bits >> Shift & 15];
}

// The value of a hex digit in either case, or -1.
int DigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The group of Digits hex digits at At, then the dot after it unless it is the last; At moves
// past both. Nothing when the text does not hold that there.
std::optional<uint32_t> ReadGroup(std::string_view Text, size_t& At, int Digits) {
  uint32_t Bits = 0;
  for (int K = 0; K < Digits; ++K, ++At) {
    const int Value = At < Text.size() ? DigitValue(Text[At]) : -1;
    if (Value < 0) return std::nullopt;
    Bits = Bits << 4 | static_cast<uint32_t>(Value);
  }
  if (At == Text.size()) return Bits;
  if (Text[At] != '.') return std::nullopt;
  ++At;
  return Bits;
}

}  // namespace

std::string ViewText(const ViewPoint& P) {
  const Groups G = GroupsOf(P);
  std::string Text;
  Text.reserve(TextLength);
  for (const uint16_t Bits : G.Centre) AppendHex(Text, Bits, 4);
  for (const uint32_t Bits : G.Words) AppendHex(Text, Bits, 8);
  return Text;
}

std::optional<ViewPoint> ReadViewText(std::string_view Text) {
  if (Text.size() != TextLength) return std::nullopt;
  Groups G;
  size_t At = 0;
  for (uint16_t& Bits : G.Centre) {
    const std::optional<uint32_t> Read = ReadGroup(Text, At, 4);
    if (!Read) return std::nullopt;
    Bits = static_cast<uint16_t>(*Read);
  }
  for (uint32_t& Bits : G.Words) {
    const std::optional<uint32_t> Read = ReadGroup(Text, At, 8);
    if (!Read) return std::nullopt;
    Bits = *Read;
  }
  return PointOf(G);
}

ViewPoint ViewPointOf(const View& V, int32_t Frame) {
  ViewPoint P = {.Numbers = V, .Frame = Frame};
  P.Numbers.DrawPage = 0;
  return P;
}
