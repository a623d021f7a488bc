#include "graphics/bgi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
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

constexpr int MaxStrokes = 4096;  // lines remembered per page; a frame draws at most 3072

// A line as it was drawn (by Line, or by LineBack when Back), and the number of pixels it set.
struct Stroke {
  int16_t X1, Y1, X2, Y2;
  uint8_t Colour;
  bool Back;
  int32_t Pixels;
  [[nodiscard]] bool SameLine(const Stroke& Other) const {
    return X1 == Other.X1 && Y1 == Other.Y1 && X2 == Other.X2 && Y2 == Other.Y2 &&
           Colour == Other.Colour && Back == Other.Back;
  }
};

// A page's pixels, and how they were made where that is known: the whole page filled with
// Ground, then the lines of Strokes in order. A page filled again with the same ground keeps its
// pixels for now: while the lines that follow repeat the remembered ones, nothing needs drawing
// (Repeated counts them). The first line that differs, and any use of the pixels, make the page
// what was asked first (Settle), so what is read or shown is always exactly what was drawn.
struct PageStore {
  PageBuffer Pixels;
  uint64_t Version = 0;  // changed whenever Pixels are
  bool Known = false;
  uint8_t Ground = 0;
  int Count = 0;
  bool Repeating = false;
  int Repeated = 0;
  std::array<Stroke, MaxStrokes> Strokes;
};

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
uint64_t LastVersion = 0;  // the last page version given out, for the whole run: none is reused

uint8_t ColourIndex(int Colour) { return static_cast<uint8_t>(Colour & (ColourCount - 1)); }
uint8_t Level(int Value) { return static_cast<uint8_t>(Value & 63); }
uint16_t Bit(uint8_t Colour) { return static_cast<uint16_t>(1u << Colour); }

int64_t FloorDiv(int64_t A, int64_t B) {  // B > 0
  return A >= 0 ? A / B : -((-A + B - 1) / B);
}
int64_t CeilDiv(int64_t A, int64_t B) { return -FloorDiv(-A, B); }

bool OnScreen(int X, int Y) { return X >= 0 && X < ScreenWidth && Y >= 0 && Y < ScreenHeight; }

constexpr int FractionBits = 32;

// 2^32 / Len rounded up, for each Len below the page's width.
constexpr std::array<uint64_t, ScreenWidth> Reciprocals = [] {
  std::array<uint64_t, ScreenWidth> Table = {};
  for (uint64_t Len = 1; Len < Table.size(); ++Len)
    Table[Len] = ((uint64_t{1} << FractionBits) + Len - 1) / Len;
  return Table;
}();

// Calls Set(k) for k = 0 .. Count - 1, four to a pass; the last four end at the last step, so
// some are called a second time, which for setting a pixel changes nothing.
template <typename SetStep>
[[gnu::always_inline]] inline void ForEachStep(int64_t Count, const SetStep& Set) {
  if (Count < 4) {
    for (int64_t K = 0; K < Count; ++K) Set(K);
    return;
  }
  for (int64_t K = 0; K + 4 < Count; K += 4) {
    Set(K);
    Set(K + 1);
    Set(K + 2);
    Set(K + 3);
  }
  Set(Count - 4);
  Set(Count - 3);
  Set(Count - 2);
  Set(Count - 1);
}

// Sets the pixels of steps k = 0 .. Count - 1 from Start: k along the major axis and the whole
// part of the 32.32 fixed-point sum Moved + k Step along the minor one, each found from k alone.
[[gnu::always_inline]] inline void SetSteps(uint8_t* Start, int64_t Count, uint64_t Moved,
                                            uint64_t Step, int64_t Major, int64_t Minor,
                                            uint8_t Colour) {
  if (Major == 1 || Major == -1) {  // along a row, a multiple of the row's length across
    ForEachStep(Count, [&](int64_t K) {
      const auto Whole =
          static_cast<int64_t>((Moved + static_cast<uint64_t>(K) * Step) >> FractionBits);
      Start[K * Major + Whole * Minor] = Colour;
    });
    return;
  }
  // Down or up a column, one pixel across (Minor is 1 or -1): k Major plus Minor times the whole
  // part is itself the whole part of one sum, as adding whole numbers commutes with taking it.
  // Going left, -floor(m) is floor(2^32 - 1 - m) for m in 32.32. Below 2^52 in magnitude.
  const int64_t First = Minor > 0 ? static_cast<int64_t>(Moved)
                                  : static_cast<int64_t>((uint64_t{1} << FractionBits) - 1 - Moved);
  const int64_t Each = Major * (int64_t{1} << FractionBits) + Minor * static_cast<int64_t>(Step);
  ForEachStep(Count, [&](int64_t K) { Start[(First + K * Each) >> FractionBits] = Colour; });
}

// A line from (X1, Y1) to (X2, Y2) along its major axis (x on ties) and its minor one.
struct LineAxes {
  bool XMajor;
  int64_t M0, N0;  // the start on each axis
  int64_t SM, SN;  // the direction on each, 1 or -1
  int64_t Len, A;  // the major and minor extents, A <= Len
};

[[gnu::always_inline]] inline LineAxes AxesOf(int X1, int Y1, int X2, int Y2) {
  const bool XMajor = std::abs(X2 - X1) >= std::abs(Y2 - Y1);
  const int64_t DM = XMajor ? X2 - X1 : Y2 - Y1;
  const int64_t DN = XMajor ? Y2 - Y1 : X2 - X1;
  return {.XMajor = XMajor,
          .M0 = XMajor ? X1 : Y1,
          .N0 = XMajor ? Y1 : X1,
          .SM = DM < 0 ? -1 : 1,
          .SN = DN < 0 ? -1 : 1,
          .Len = std::abs(DM),
          .A = std::abs(DN)};
}

// The steps of a line that are to be set: the major coordinate moves by one each step, the minor
// one as the error term (below 2 Len at step Lo, growing by 2 A a step) passes each multiple of
// 2 Len.
struct LineSteps {
  int64_t Offset;     // the pixel of step Lo
  int64_t Lo, Hi;     // the first and last step set
  int64_t Remainder;  // the error term at step Lo
  int64_t A, Len;     // the minor and major extents, A <= Len
  int64_t MajorStep;  // from one pixel to the next along the major axis
  int64_t MinorStep;  // and along the minor one
};

// Sets the pixels of steps Lo .. Hi. A line that keeps its minor coordinate for four steps or
// more goes a run at a time: the steps up to the next minor move are counted by one division, and
// a run along a row is one fill.
[[gnu::always_inline]] inline void StepLine(uint8_t* Pixels, const LineSteps& L, uint8_t Colour) {
  const int64_t TwoA = 2 * L.A;
  const int64_t TwoLen = 2 * L.Len;
  int64_t Offset = L.Offset;
  int64_t Remainder = L.Remainder;
  if (L.Len >= 64 && L.A > 0 && 4 * L.A <= L.Len) {
    for (int64_t Left = L.Hi - L.Lo + 1; Left > 0;) {
      const auto ToMove = static_cast<uint32_t>(TwoLen - Remainder + TwoA - 1);  // below 2^18
      const int64_t Run = std::min<int64_t>(Left, ToMove / static_cast<uint32_t>(TwoA));
      if (L.MajorStep == 1 || L.MajorStep == -1) {
        std::memset(Pixels + (L.MajorStep > 0 ? Offset : Offset - Run + 1), Colour,
                    static_cast<size_t>(Run));
      } else {
        for (int64_t K = 0; K < Run; ++K) Pixels[Offset + K * L.MajorStep] = Colour;
      }
      Offset += Run * L.MajorStep;
      Left -= Run;
      Remainder += Run * TwoA;
      if (Remainder >= TwoLen) {
        Remainder -= TwoLen;
        Offset += L.MinorStep;
      }
    }
    return;
  }
  // Step k's minor moves, floor((Remainder + 2 k A) / 2 Len), as the whole part of a 32.32
  // fixed-point sum that starts at Remainder / 2 Len and grows by A / Len, both rounded up. The
  // sum is never below the exact value, and stays less than 1 / 2 Len above it, the least
  // distance from any of those values up to the next whole number. Each rounding up is below
  // 2^-32, and there are at most 640 steps with Len < 2^17. A line stepped from its start (then
  // Remainder is Len and the start exact) shorter than the page is wide takes A / Len from the
  // table, off by less than A / 2^32 a step: below 1 / 2 Len too, as 2 Len^3 < 2^32.
  uint64_t Step = 0;
  uint64_t Moved = 0;
  if (L.Lo == 0 && L.Len < ScreenWidth) {
    Step = static_cast<uint64_t>(L.A) * Reciprocals[static_cast<size_t>(L.Len)];
    Moved = uint64_t{1} << (FractionBits - 1);
  } else {
    const auto Over = [](uint64_t Numerator, uint64_t Denominator) {
      return ((Numerator << FractionBits) + Denominator - 1) / Denominator;
    };
    Step = Over(static_cast<uint64_t>(L.A), static_cast<uint64_t>(L.Len));
    Moved = Over(static_cast<uint64_t>(Remainder), static_cast<uint64_t>(TwoLen));
  }
  SetSteps(Pixels + Offset, L.Hi - L.Lo + 1, Moved, Step, L.MajorStep, L.MinorStep, Colour);
}

// The pixels of a line: along its major axis (x on ties) step i = 0 .. Len moves the major
// coordinate by one and the minor one to floor((2 i A + Len) / (2 Len)), A being the minor
// extent. A line with both ends on the screen is stepped whole. Otherwise the steps whose pixel
// lies on the screen form one interval, found by division, so only visible pixels are visited.
// Returns the number of pixels set.
[[gnu::always_inline]] inline int64_t DrawLine(PageBuffer& Page, int X1, int Y1, int X2, int Y2,
                                               uint8_t Colour) {
  const auto [XMajor, M0, N0, SM, SN, Len, A] = AxesOf(X1, Y1, X2, Y2);
  int64_t Lo = 0;
  int64_t Hi = Len;
  if (!OnScreen(X1, Y1) || !OnScreen(X2, Y2)) {
    const int64_t MSize = XMajor ? ScreenWidth : ScreenHeight;
    const int64_t NSize = XMajor ? ScreenHeight : ScreenWidth;
    // Steps whose major coordinate is on the screen.
    Lo = std::max<int64_t>(0, SM > 0 ? -M0 : M0 - (MSize - 1));
    Hi = std::min<int64_t>(Len, SM > 0 ? MSize - 1 - M0 : M0);
    // Minor offsets t that are on the screen.
    const int64_t TLo = SN > 0 ? -N0 : N0 - (NSize - 1);
    const int64_t THi = SN > 0 ? NSize - 1 - N0 : N0;
    if (Lo > Hi || THi < 0 || TLo > A) return 0;
    if (A > 0) {
      if (TLo > 0) Lo = std::max(Lo, CeilDiv(2 * Len * TLo - Len, 2 * A));
      if (THi < A) Hi = std::min(Hi, CeilDiv(2 * Len * (THi + 1) - Len, 2 * A) - 1);
      if (Lo > Hi) return 0;
    }
  }
  if (Len == 0) {  // a point, on the screen
    Page[static_cast<size_t>(Y1 * ScreenWidth + X1)] = Colour;
    return 1;
  }

  // Step Lo: its minor offset and the error term left over; at the start none and Len.
  int64_t T = 0;
  int64_t Remainder = Len;
  if (Lo > 0) {
    const int64_t Numerator = 2 * Lo * A + Len;
    T = Numerator / (2 * Len);
    Remainder = Numerator % (2 * Len);
  }
  const int64_t M = M0 + SM * Lo;
  const int64_t N = N0 + SN * T;
  StepLine(Page.data(),
           {.Offset = XMajor ? N * ScreenWidth + M : M * ScreenWidth + N,
            .Lo = Lo,
            .Hi = Hi,
            .Remainder = Remainder,
            .A = A,
            .Len = Len,
            .MajorStep = XMajor ? SM : SM * ScreenWidth,
            .MinorStep = XMajor ? SN * ScreenWidth : SN},
           Colour);
  return Hi - Lo + 1;
}

// The pixels of a line from (X1, Y1) that the same line from (X2, Y2) does not set: its steps i
// where (2 i A + Len) / (2 Len) is a whole number, which the other way rounds down. With
// G = gcd(A, Len) and P = Len / G, they exist when P is even, and are then the steps P / 2 + k P,
// one for each k below G. A / G is then odd, so step P / 2 + k P moves the minor coordinate by
// exactly (A / G + 1) / 2 + k A / G. Returns the number of pixels set, those on the screen.
int64_t DrawLineBack(PageBuffer& Page, int X1, int Y1, int X2, int Y2, uint8_t Colour) {
  const auto [XMajor, M0, N0, SM, SN, Len, A] = AxesOf(X1, Y1, X2, Y2);
  if (A == 0) return 0;
  // Both extents are below 2^17 (ends of 16 bits), so the divisor is found in 32 bits.
  const int64_t Common = std::gcd(static_cast<uint32_t>(A), static_cast<uint32_t>(Len));
  const int64_t Period = Len / Common;
  if (Period % 2 != 0) return 0;
  const int64_t Rise = A / Common;
  int64_t M = M0 + SM * (Period / 2);
  int64_t N = N0 + SN * ((Rise + 1) / 2);
  int64_t Set = 0;
  for (int64_t K = 0; K < Common; ++K, M += SM * Period, N += SN * Rise) {
    const int64_t X = XMajor ? M : N;
    const int64_t Y = XMajor ? N : M;
    if (X < 0 || X >= ScreenWidth || Y < 0 || Y >= ScreenHeight) continue;
    Page[static_cast<size_t>(Y * ScreenWidth + X)] = Colour;
    ++Set;
  }
  return Set;
}

// Draws a remembered stroke again, as Line or LineBack drew it.
int64_t DrawStroke(PageBuffer& Page, const Stroke& S) {
  return S.Back ? DrawLineBack(Page, S.X1, S.Y1, S.X2, S.Y2, S.Colour)
                : DrawLine(Page, S.X1, S.Y1, S.X2, S.Y2, S.Colour);
}

// The page's pixels are about to change.
void Touch(PageStore& Page) { Page.Version = ++LastVersion; }

// A page filled whole with one colour, as remembered from now on.
void FillPage(PageStore& Page, uint8_t Colour) {
  Touch(Page);
  Page.Pixels.fill(Colour);
  Page.Known = true;
  Page.Ground = Colour;
  Page.Count = 0;
  Page.Repeating = false;
}

// Makes a page hold exactly what was drawn on it.
PageStore& Settle(PageStore& Page) {
  if (!Page.Repeating) return Page;
  Page.Repeating = false;
  if (Page.Repeated == Page.Count) return Page;  // all repeated: the pixels are the same
  const int Kept = Page.Repeated;
  FillPage(Page, Page.Ground);
  for (const Stroke& S : std::span(Page.Strokes.data(), static_cast<size_t>(Kept)))
    DrawStroke(Page.Pixels, S);
  Page.Count = Kept;
  return Page;
}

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

// Draws a stroke on the active page with Draw, or finds it repeating what the page remembers.
template <int64_t (*Draw)(PageBuffer&, int, int, int, int, uint8_t)>
[[gnu::always_inline]] inline void PutStroke(Stroke New) {
  PageStore& Page = Graphics.Pages[Graphics.Active];
  Graphics.Holds[Graphics.Active] |= Bit(New.Colour);
  if (Page.Repeating) {
    if (Page.Repeated < Page.Count &&
        Page.Strokes[static_cast<size_t>(Page.Repeated)].SameLine(New)) {
      Graphics.Plotted += Page.Strokes[static_cast<size_t>(Page.Repeated++)].Pixels;
      return;
    }
    Settle(Page);
  }
  Touch(Page);
  New.Pixels = static_cast<int32_t>(Draw(Page.Pixels, New.X1, New.Y1, New.X2, New.Y2, New.Colour));
  Graphics.Plotted += New.Pixels;
  if (!Page.Known) return;
  if (Page.Count == MaxStrokes) {
    Page.Known = false;
  } else {
    Page.Strokes[static_cast<size_t>(Page.Count++)] = New;
  }
}

}  // namespace

void Line(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  PutStroke<DrawLine>({X1, Y1, X2, Y2, Graphics.DrawColour, false, 0});
}

void LineBack(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  if (LineSameBothWays(X1, Y1, X2, Y2)) return;  // no pixel to add
  PutStroke<DrawLineBack>({X1, Y1, X2, Y2, Graphics.DrawColour, true, 0});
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
