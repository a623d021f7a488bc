#include "shell/header_report.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

namespace {

constexpr int FieldWidth = 7;
constexpr int Decimals = 5;
constexpr int SignificantDigits = 18;
constexpr uint32_t SignBit = 0x80000000u;
constexpr uint32_t InfinityBits = 0x7F800000u;
constexpr int ScientificFrom = 36;  // decimal exponent from which the scientific form is used

std::string PadLeft(std::string Text) {
  if (Text.size() < FieldWidth) Text.insert(0, FieldWidth - Text.size(), ' ');
  return Text;
}

// The magnitude's 18 significant digits (correctly rounded) and its decimal exponent.
struct Digits {
  char D[SignificantDigits];
  int Exponent;
};

Digits SignificantDigitsOf(double Magnitude) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*e", SignificantDigits - 1, Magnitude);
  Digits Result = {};
  Result.D[0] = Text[0];
  for (int I = 1; I < SignificantDigits; ++I) Result.D[I] = Text[I + 1];  // past the point
  Result.Exponent = std::atoi(&Text[SignificantDigits + 2]);              // past the "e"
  return Result;
}

std::string Scientific(bool Negative, const Digits& Ds) {
  std::string Text(1, Negative ? '-' : ' ');
  Text += Ds.D[0];
  Text += '.';
  Text.append(Ds.D + 1, SignificantDigits - 1);
  char Exponent[16];
  std::snprintf(Exponent, sizeof Exponent, "E%c%04d", Ds.Exponent < 0 ? '-' : '+',
                std::abs(Ds.Exponent));
  return Text + Exponent;
}

// Fixed form: digits at powers max(Exponent, 0) down to -5, cut there, and rounded up when the
// digit at power -6 is 5 or more.
std::string Fixed(bool Negative, const Digits* Ds) {
  const int Top = Ds != nullptr && Ds->Exponent > 0 ? Ds->Exponent : 0;
  auto DigitAt = [&](int Power) {
    const int Index = Ds == nullptr ? -1 : Ds->Exponent - Power;
    return Index >= 0 && Index < SignificantDigits ? Ds->D[Index] - '0' : 0;
  };
  std::string Kept;  // the digits from power Top down to -Decimals
  for (int Power = Top; Power >= -Decimals; --Power)
    Kept += static_cast<char>('0' + DigitAt(Power));
  if (DigitAt(-Decimals - 1) >= 5) {
    int I = static_cast<int>(Kept.size()) - 1;
    while (I >= 0 && Kept[I] == '9') Kept[I--] = '0';
    if (I >= 0) {
      ++Kept[I];
    } else {
      Kept.insert(Kept.begin(), '1');
    }
  }
  std::string Text = Negative ? "-" : "";
  Text.append(Kept, 0, Kept.size() - Decimals);
  Text += '.';
  Text.append(Kept, Kept.size() - Decimals, Decimals);
  return Text;
}

std::string Labelled(const char* Label, const std::string& Value) {
  return std::string(Label) + Value + "\r\n";
}

}  // namespace

std::string FormatReal(float Value) {
  // Classified by its bits, so that no NaN (signalling ones included) meets an arithmetic unit.
  const uint32_t Bits = std::bit_cast<uint32_t>(Value);
  const bool Negative = (Bits & SignBit) != 0;
  const uint32_t Magnitude = Bits & ~SignBit;
  if (Magnitude > InfinityBits) return PadLeft("NAN");
  if (Magnitude == InfinityBits) return PadLeft(Negative ? "-INF" : "INF");
  if (Magnitude == 0) return Fixed(Negative, nullptr);
  // A single is exact as a double, whose digits the C library rounds correctly.
  const Digits Ds = SignificantDigitsOf(std::fabs(static_cast<double>(Value)));
  if (Ds.Exponent >= ScientificFrom) return Scientific(Negative, Ds);
  return PadLeft(Fixed(Negative, &Ds));
}

std::string HeaderReportText(const ModelHeader& H) {
  auto Int = [](int32_t V) { return std::to_string(V); };
  std::string Text = "ID: ";
  Text.append(reinterpret_cast<const char*>(H.Ident.data()), H.Ident.size());
  Text += "\r\n";
  Text += Labelled("Version: ", Int(H.Version));
  Text += "\r\n";
  Text += Labelled("X Scale: ", FormatReal(H.Scale.X));
  Text += Labelled("Y Scale: ", FormatReal(H.Scale.Y));
  Text += Labelled("Z Scale: ", FormatReal(H.Scale.Z));
  Text += Labelled("X Origin: ", FormatReal(H.Origin.X));
  Text += Labelled("Y Origin: ", FormatReal(H.Origin.Y));
  Text += Labelled("Z Origin: ", FormatReal(H.Origin.Z));
  Text += Labelled("Radius: ", FormatReal(H.Radius));
  Text += Labelled("X Offset: ", FormatReal(H.Offset.X));
  Text += Labelled("Y Offset: ", FormatReal(H.Offset.Y));
  Text += Labelled("Z Offset: ", FormatReal(H.Offset.Z));
  Text += "\r\n";
  Text += Labelled("Number of textures: ", Int(H.NumTextures));
  Text += Labelled("Texture width: ", Int(H.TextureWidth));
  Text += Labelled("Texture height: ", Int(H.TextureHeight));
  Text += Labelled("Number of vertices: ", Int(H.NumVertices));
  Text += Labelled("Number of triangles: ", Int(H.NumTriangles));
  Text += Labelled("Number of frames: ", Int(H.NumFrames));
  Text += Labelled("", Int(H.TailValue));
  Text += "Press ENTER to continue\r\n";
  return Text;
}

void ShowHeader(const ModelHeader& Header) { WriteText(HeaderReportText(Header)); }
