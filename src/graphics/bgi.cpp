#include "graphics/bgi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "graphics/display.h"

namespace {

constexpr int PageCount = 2;

// The default palette of the 16-colour mode, on the 0..63 scale.
constexpr Palette DefaultPalette = {{{0, 0, 0},
                                     {0, 0, 42},
                                     {0, 42, 0},
                                     {0, 42, 42},
                                     {42, 0, 0},
                                     {42, 0, 42},
                                     {42, 21, 0},
                                     {42, 42, 42},
                                     {21, 21, 21},
                                     {21, 21, 63},
                                     {21, 63, 21},
                                     {21, 63, 63},
                                     {63, 21, 21},
                                     {63, 21, 63},
                                     {63, 63, 21},
                                     {63, 63, 63}}};

using PageBuffer = std::array<uint8_t, PageSize>;

struct GraphicsState {
  std::unique_ptr<PageBuffer[]> Pages;
  std::array<uint16_t, PageCount> Holds = {};  // per page, a bit for each colour it may hold
  Palette Colours = DefaultPalette;
  uint8_t DrawColour = 15;
  uint8_t FillColour = 15;
  int FillPattern = SolidFill;
  int Active = 0;
  int Visual = 0;
  int Result = GraphOk;
};

GraphicsState Graphics;

uint8_t ColourIndex(int Colour) { return static_cast<uint8_t>(Colour & (ColourCount - 1)); }
uint8_t Level(int Value) { return static_cast<uint8_t>(Value & 63); }
uint16_t Bit(uint8_t Colour) { return static_cast<uint16_t>(1u << Colour); }

void ShowVisualPage(PresentTiming Timing) {
  PresentPage(Graphics.Pages[Graphics.Visual], Graphics.Colours, Timing);
}

// Changes a colour's shown value; on screen at once when the shown page may hold it.
void ChangeColour(uint8_t Colour, Rgb Value) {
  Rgb& Entry = Graphics.Colours[Colour];
  if (Entry.R == Value.R && Entry.G == Value.G && Entry.B == Value.B) return;
  Entry = Value;
  if ((Graphics.Holds[Graphics.Visual] & Bit(Colour)) != 0) ShowVisualPage(PresentTiming::Now);
}

int64_t FloorDiv(int64_t A, int64_t B) {  // B > 0
  return A >= 0 ? A / B : -((-A + B - 1) / B);
}
int64_t CeilDiv(int64_t A, int64_t B) { return -FloorDiv(-A, B); }

// The pixels of a line: along its major axis (x on ties) step i = 0 .. Len moves the major
// coordinate by one and the minor one to floor((2 i A + Len) / (2 Len)), A being the minor
// extent. The steps whose pixel lies on the screen form one interval, found by division, so only
// visible pixels are visited.
void DrawLine(PageBuffer& Page, int X1, int Y1, int X2, int Y2, uint8_t Colour) {
  const bool XMajor = std::abs(X2 - X1) >= std::abs(Y2 - Y1);
  const int64_t M0 = XMajor ? X1 : Y1;
  const int64_t N0 = XMajor ? Y1 : X1;
  const int64_t DM = XMajor ? X2 - X1 : Y2 - Y1;
  const int64_t DN = XMajor ? Y2 - Y1 : X2 - X1;
  const int64_t SM = DM < 0 ? -1 : 1;
  const int64_t SN = DN < 0 ? -1 : 1;
  const int64_t Len = std::abs(DM);
  const int64_t A = std::abs(DN);
  const int64_t MSize = XMajor ? ScreenWidth : ScreenHeight;
  const int64_t NSize = XMajor ? ScreenHeight : ScreenWidth;

  // Steps whose major coordinate is on the screen.
  int64_t Lo = std::max<int64_t>(0, SM > 0 ? -M0 : M0 - (MSize - 1));
  int64_t Hi = std::min<int64_t>(Len, SM > 0 ? MSize - 1 - M0 : M0);
  // Minor offsets t that are on the screen.
  const int64_t TLo = SN > 0 ? -N0 : N0 - (NSize - 1);
  const int64_t THi = SN > 0 ? NSize - 1 - N0 : N0;
  if (Lo > Hi || THi < 0 || TLo > A) return;
  if (Len == 0) {
    Page[static_cast<size_t>(Y1 * ScreenWidth + X1)] = Colour;
    return;
  }
  if (A > 0) {
    if (TLo > 0) Lo = std::max(Lo, CeilDiv(2 * Len * TLo - Len, 2 * A));
    if (THi < A) Hi = std::min(Hi, CeilDiv(2 * Len * (THi + 1) - Len, 2 * A) - 1);
    if (Lo > Hi) return;
  }

  const int64_t Numerator = 2 * Lo * A + Len;
  int64_t T = Numerator / (2 * Len);
  int64_t Remainder = Numerator % (2 * Len);
  const int64_t M = M0 + SM * Lo;
  const int64_t N = N0 + SN * T;
  int64_t Offset = XMajor ? N * ScreenWidth + M : M * ScreenWidth + N;
  const int64_t MajorStep = XMajor ? SM : SM * ScreenWidth;
  const int64_t MinorStep = XMajor ? SN * ScreenWidth : SN;
  uint8_t* Pixels = Page.data();
  for (int64_t I = Lo; I <= Hi; ++I) {
    Pixels[Offset] = Colour;
    Offset += MajorStep;
    Remainder += 2 * A;
    if (Remainder >= 2 * Len) {
      Remainder -= 2 * Len;
      Offset += MinorStep;
    }
  }
}

}  // namespace

int RegisterBGIdriver() { return DisplayLibraryFits() ? 0 : GraphInvalidDriver; }

void InitGraph(int16_t& Driver, int16_t& Mode, const std::string& /*DriverPath*/) {
  Graphics = GraphicsState{};
  Graphics.Pages.reset(new (std::nothrow) PageBuffer[PageCount]);
  if (!Graphics.Pages) {
    Driver = GraphNoLoadMem;
    Graphics.Result = GraphNoLoadMem;
    return;
  }
  if (Driver != VGA || Mode != VGAMed || !OpenDisplay()) {
    Graphics.Pages.reset();
    Graphics.Result = GraphNotDetected;
    return;
  }
  for (PageBuffer& Page : std::span(Graphics.Pages.get(), PageCount)) Page.fill(0);
  Graphics.Holds = {Bit(0), Bit(0)};
  ShowVisualPage(PresentTiming::Now);
}

int GraphResult() { return std::exchange(Graphics.Result, GraphOk); }

std::string GraphErrorMsg(int ErrorCode) {
  if (ErrorCode == GraphOk) return "No error";
  if (ErrorCode == GraphNoLoadMem) return "Not enough memory to load driver";
  return "Graphics error (" + std::to_string(ErrorCode) + ")";
}

void CloseGraph() {
  CloseDisplay();
  Graphics = GraphicsState{};
}

void SetRGBPalette(int Colour, int Red, int Green, int Blue) {
  ChangeColour(ColourIndex(Colour), {Level(Red), Level(Green), Level(Blue)});
}

void SetBkColor(int Colour) { ChangeColour(0, DefaultPalette[ColourIndex(Colour)]); }

void SetFillStyle(int Pattern, int Colour) {
  Graphics.FillPattern = Pattern;
  Graphics.FillColour = ColourIndex(Colour);
}

void SetColor(int Colour) { Graphics.DrawColour = ColourIndex(Colour); }

void Bar(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  const int Left = std::max(0, std::min<int>(X1, X2));
  const int Right = std::min(ScreenWidth - 1, std::max<int>(X1, X2));
  const int Top = std::max(0, std::min<int>(Y1, Y2));
  const int Bottom = std::min(ScreenHeight - 1, std::max<int>(Y1, Y2));
  if (Left > Right || Top > Bottom) return;
  const uint8_t Colour = Graphics.FillPattern == SolidFill ? Graphics.FillColour : 0;
  PageBuffer& Page = Graphics.Pages[Graphics.Active];
  for (int Y = Top; Y <= Bottom; ++Y) {
    std::memset(&Page[static_cast<size_t>(Y * ScreenWidth + Left)], Colour,
                static_cast<size_t>(Right - Left + 1));
  }
  const bool Whole =
      Left == 0 && Top == 0 && Right == ScreenWidth - 1 && Bottom == ScreenHeight - 1;
  uint16_t& Holds = Graphics.Holds[Graphics.Active];
  Holds = Whole ? Bit(Colour) : static_cast<uint16_t>(Holds | Bit(Colour));
}

void Line(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  DrawLine(Graphics.Pages[Graphics.Active], X1, Y1, X2, Y2, Graphics.DrawColour);
  Graphics.Holds[Graphics.Active] |= Bit(Graphics.DrawColour);
}

void SetActivePage(int Page) { Graphics.Active = Page & 1; }

void SetVisualPage(int Page) {
  Graphics.Visual = Page & 1;
  ShowVisualPage(PresentTiming::Paced);
}

PageView PagePixels(int Page) { return Graphics.Pages[Page & 1]; }
const Palette& CurrentPalette() { return Graphics.Colours; }
int ActivePage() { return Graphics.Active; }
int VisualPage() { return Graphics.Visual; }
