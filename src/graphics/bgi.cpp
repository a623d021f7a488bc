#include "graphics/bgi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "graphics/display.h"
#include "graphics/page_strokes.h"
#include "graphics/window.h"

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

struct GraphicsState {
  std::unique_ptr<PageStore[]> Pages;
  std::array<uint16_t, PageCount> Holds = {};  // per page, a bit for each colour it may hold
  Palette Colours = DefaultPalette;
  uint8_t DrawColour = 15;
  uint8_t FillColour = 15;
  int FillPattern = SolidFill;
  int Active = 0;
  int Visual = 0;
  int Result = GraphOk;
  long long Plotted = 0;  // pixels set by Line
};

GraphicsState Graphics;

uint8_t ColourIndex(int Colour) { return static_cast<uint8_t>(Colour & (ColourCount - 1)); }
uint8_t Level(int Value) { return static_cast<uint8_t>(Value & 63); }
uint16_t Bit(uint8_t Colour) { return static_cast<uint16_t>(1u << Colour); }

void ShowVisualPage(PresentTiming Timing) {
  const PageStore& Page = Settle(Graphics.Pages[Graphics.Visual]);
  PresentPage(Page.Pixels, Graphics.Colours, Timing, Page.Version);
}

// Changes a colour's shown value; on screen at once when the shown page may hold it.
void ChangeColour(uint8_t Colour, Rgb Value) {
  Rgb& Entry = Graphics.Colours[Colour];
  if (Entry.R == Value.R && Entry.G == Value.G && Entry.B == Value.B) return;
  Entry = Value;
  if ((Graphics.Holds[Graphics.Visual] & Bit(Colour)) != 0) ShowVisualPage(PresentTiming::Now);
}

}  // namespace

int RegisterBGIdriver() { return DisplayLibraryFits() ? 0 : GraphInvalidDriver; }

void InitGraph(int16_t& Driver, int16_t& Mode, const std::string& /*DriverPath*/) {
  Graphics = GraphicsState{};
  Graphics.Pages.reset(new (std::nothrow) PageStore[PageCount]);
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
  for (PageStore& Page : std::span(Graphics.Pages.get(), PageCount)) FillPage(Page, 0);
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
  PageStore& Page = Graphics.Pages[Graphics.Active];
  uint16_t& Holds = Graphics.Holds[Graphics.Active];
  if (Left == 0 && Top == 0 && Right == ScreenWidth - 1 && Bottom == ScreenHeight - 1) {
    if (Page.Known && Page.Ground == Colour) {  // the lines that follow may well be the same
      Page.Repeating = true;
      Page.Repeated = 0;
    } else {
      FillPage(Page, Colour);
    }
    Holds = Bit(Colour);
    return;
  }
  Settle(Page).Known = false;
  Touch(Page);
  if (Left == 0 && Right == ScreenWidth - 1) {  // whole rows lie end to end: one fill
    std::memset(&Page.Pixels[static_cast<size_t>(Top * ScreenWidth)], Colour,
                static_cast<size_t>((Bottom - Top + 1) * ScreenWidth));
  } else {
    for (int Y = Top; Y <= Bottom; ++Y) {
      std::memset(&Page.Pixels[static_cast<size_t>(Y * ScreenWidth + Left)], Colour,
                  static_cast<size_t>(Right - Left + 1));
    }
  }
  Holds |= Bit(Colour);
}

namespace {

// A stroke drawn with Draw on the active page.
template <int64_t (*Draw)(PageBuffer&, int, int, int, int, uint8_t)>
[[gnu::always_inline]] inline void DrawOnActivePage(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2,
                                                    bool Back) {
  Graphics.Holds[Graphics.Active] |= Bit(Graphics.DrawColour);
  Graphics.Plotted += PutStroke<Draw>(Graphics.Pages[Graphics.Active],
                                      {X1, Y1, X2, Y2, Graphics.DrawColour, Back, 0});
}

}  // namespace

void Line(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  DrawOnActivePage<DrawLine>(X1, Y1, X2, Y2, false);
}

void LineBack(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  if (LineSameBothWays(X1, Y1, X2, Y2)) return;  // no pixel to add
  DrawOnActivePage<DrawLineBack>(X1, Y1, X2, Y2, true);
}

void SetActivePage(int Page) { Graphics.Active = Page & 1; }

void SetVisualPage(int Page) {
  Graphics.Visual = Page & 1;
  ShowVisualPage(PresentTiming::Paced);
}

PageView PagePixels(int Page) { return Settle(Graphics.Pages[Page & 1]).Pixels; }
uint64_t PageVersion(int Page) { return Settle(Graphics.Pages[Page & 1]).Version; }
const Palette& CurrentPalette() { return Graphics.Colours; }
int ActivePage() { return Graphics.Active; }
int VisualPage() { return Graphics.Visual; }
long long PixelsPlotted() { return Graphics.Plotted; }
