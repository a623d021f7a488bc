#include "graphics/display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <tmmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "platform/process_exit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LargeScale = 2;           // screen pixels per page pixel on a large desktop
constexpr int DefaultRefreshRate = 60;  // Hz, where the display does not tell its own
constexpr uint32_t Opaque = 0xFF;

struct WindowDeleter {
  void operator()(SDL_Window* Window) const { SDL_DestroyWindow(Window); }
};

struct DisplayState {
  std::unique_ptr<SDL_Window, WindowDeleter> Window;
  bool VideoStarted = false;
  bool Headless = false;
  std::string Title = "Wirepose";
  // What the window shows: a copy of the page last presented, and its palette.
  std::array<uint8_t, PageSize> Shown = {};
  Palette ShownColours = {};
  bool Showing = false;
  Clock::time_point Deadline;
  Clock::duration Period = std::chrono::seconds(1) / DefaultRefreshRate;
  long Presentations = 0;
  // The layout of the picture in the window surface it was made for.
  SDL_Surface* LaidOutFor = nullptr;
  int SurfaceWidth = 0;
  int SurfaceHeight = 0;
  SDL_Rect Picture = {};
  std::vector<int> SourceColumn;  // page column of each picture column
};

// Never destroyed: no SDL or X call may run from a destructor at exit, when the display may be
// gone.
DisplayState& TheDisplay = *new DisplayState;

// The drivers that can show a window here, in SDL's order: X11 where DISPLAY names a display,
// Wayland where WAYLAND_DISPLAY does and there is a runtime folder. Probing any other only makes
// its library complain on standard error. SDL_VIDEODRIVER, when set, is the user's choice.
bool ChooseVideoDrivers() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return true;
  const auto Set = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
  };
  std::string Drivers;
  if (Set("DISPLAY")) Drivers = "x11";
  if (Set("WAYLAND_DISPLAY") && Set("XDG_RUNTIME_DIR"))
    Drivers += Drivers.empty() ? "wayland" : ",wayland";
  if (Drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, Drivers.c_str());
  return true;
}

// Standard error goes to /dev/null while it lives: what the window libraries write there while
// video starts (a refused X connection, say) is no message of the viewer's, and a failure still
// shows as the console line.
struct QuietErrors {
  int Saved = dup(STDERR_FILENO);
  QuietErrors() {
    const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (Null >= 0) {
      dup2(Null, STDERR_FILENO);
      close(Null);
    }
  }
  ~QuietErrors() {
    if (Saved < 0) return;
    dup2(Saved, STDERR_FILENO);
    close(Saved);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;
};

// A lost X connection, or an X error on the window (another client destroyed it), ends the run
// at once with its own code: Xlib's own handlers would print and call exit, whose destructors
// can hang on the dead connection.
extern "C" int OnDisplayLost(::Display*) { EndProcess(ExitCode::DisplayLost); }
extern "C" int OnXError(::Display*, XErrorEvent*) { EndProcess(ExitCode::DisplayLost); }

// The title as valid UTF-8: a byte that does not begin a well-formed sequence shows as U+FFFD.
std::string Utf8Title(const std::string& Text) {
  std::string Out;
  const auto Byte = [&Text](size_t I) { return static_cast<unsigned char>(Text[I]); };
  for (size_t I = 0; I < Text.size();) {
    const unsigned char Lead = Byte(I);
    size_t Length = Lead < 0x80                    ? 1
                    : Lead >= 0xC2 && Lead <= 0xDF ? 2
                    : Lead >= 0xE0 && Lead <= 0xEF ? 3
                    : Lead >= 0xF0 && Lead <= 0xF4 ? 4
                                                   : 0;
    bool Valid = Length > 0 && I + Length <= Text.size();
    for (size_t K = 1; Valid && K < Length; ++K) Valid = (Byte(I + K) & 0xC0) == 0x80;
    if (Valid && Length >= 3) {  // no overlong forms, surrogates or values past U+10FFFF
      const unsigned char Second = Byte(I + 1);
      Valid = !(Lead == 0xE0 && Second < 0xA0) && !(Lead == 0xED && Second >= 0xA0) &&
              !(Lead == 0xF0 && Second < 0x90) && !(Lead == 0xF4 && Second >= 0x90);
    }
    if (!Valid) {
      Out += "\xEF\xBF\xBD";
      ++I;
      continue;
    }
    Out.append(Text, I, Length);
    I += Length;
  }
  return Out;
}

// True when the driver SDL chose shows a window, or is the one SDL_VIDEODRIVER names.
bool ShowsAWindow(const char* Driver) {
  if (Driver == nullptr) return false;
  const std::string_view Chosen = Driver;
  if (Chosen == "x11" || Chosen == "wayland") return true;
  const char* Asked = std::getenv("SDL_VIDEODRIVER");
  if (Asked == nullptr) return false;
  std::string_view List = Asked;
  while (!List.empty()) {
    const size_t Comma = List.find(',');
    const std::string_view Name = List.substr(0, Comma);
    if (Name.size() == Chosen.size() && SDL_strncasecmp(Name.data(), Driver, Name.size()) == 0) {
      return true;
    }
    List = Comma == std::string_view::npos ? std::string_view() : List.substr(Comma + 1);
  }
  return false;
}

// The largest rectangle of the page's aspect that fits the surface, centred, and the page
// column that each of its columns shows. The rest of the surface is black.
void LayOut(SDL_Surface* Surface) {
  const int W = Surface->w;
  const int H = Surface->h;
  SDL_Rect& P = TheDisplay.Picture;
  if (static_cast<long>(W) * ScreenHeight <= static_cast<long>(H) * ScreenWidth) {
    P.w = W;
    P.h = static_cast<int>(static_cast<long>(W) * ScreenHeight / ScreenWidth);
  } else {
    P.h = H;
    P.w = static_cast<int>(static_cast<long>(H) * ScreenWidth / ScreenHeight);
  }
  P.x = (W - P.w) / 2;
  P.y = (H - P.h) / 2;
  TheDisplay.SourceColumn.resize(static_cast<size_t>(P.w));
  for (int X = 0; X < P.w; ++X) {
    TheDisplay.SourceColumn[static_cast<size_t>(X)] =
        static_cast<int>(static_cast<long>(X) * ScreenWidth / P.w);
  }
  SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 0, 0, 0));
  TheDisplay.LaidOutFor = Surface;
  TheDisplay.SurfaceWidth = W;
  TheDisplay.SurfaceHeight = H;
}

// The part of a page that changed: rows Top .. Bottom, columns Left .. Right - 1, the columns on
// 16-pixel boundaries. Empty when Top > Bottom.
struct PageBox {
  int Top = 0;
  int Bottom = ScreenHeight - 1;
  int Left = 0;
  int Right = ScreenWidth;
  [[nodiscard]] bool Empty() const { return Top > Bottom; }
};
constexpr PageBox WholePage = {};
constexpr int Block = 16;  // page pixels compared and expanded at once
static_assert(ScreenWidth % Block == 0 && ScreenWidth / Block <= 64);

// Columns Left .. Right - 1 of a page row through the colour table into a 32-bit surface row of
// the page's width.
void ExpandRow32(const uint8_t* Source, uint32_t* Target, const uint32_t* Colours, int Left,
                 int Right) {
  for (int X = Left; X < Right; ++X) Target[X] = Colours[Source[X]];
}

// A whole page row at any pixel size and any picture width, through the column map. A mapped
// value's pixel is its low bytes on this little-endian machine.
void ExpandRowMapped(const uint8_t* Source, uint8_t* Target, const uint32_t* Colours,
                     int BytesPerPixel) {
  for (const int Column : TheDisplay.SourceColumn) {
    std::memcpy(Target, &Colours[Source[Column]], static_cast<size_t>(BytesPerPixel));
    Target += BytesPerPixel;
  }
}

// Whether the processor has SSSE3's byte shuffle, asked once.
bool HasSsse3() {
  static const bool Has = __builtin_cpu_supports("ssse3");
  return Has;
}

// Columns Left .. Right - 1 (on block boundaries) of a page row into two rows of a 32-bit surface
// at twice its width, a block at a time: SSSE3's byte shuffle looks up each byte of their colours
// in a plane of the colour table, the four planes are woven into pixels, each pixel is doubled,
// and each output byte is written once.
[[gnu::target("ssse3")]] void ExpandRowTwiceSsse3(const uint8_t* Source, uint32_t* Upper,
                                                  uint32_t* Lower, const uint32_t* Colours,
                                                  int Left, int Right) {
  alignas(16) uint8_t Planes[4][ColourCount];
  for (int C = 0; C < ColourCount; ++C) {
    for (int Byte = 0; Byte < 4; ++Byte)
      Planes[Byte][C] = static_cast<uint8_t>(Colours[C] >> (8 * Byte));
  }
  const auto Plane = [&Planes](int Byte) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(Planes[Byte]));
  };
  const __m128i P0 = Plane(0), P1 = Plane(1), P2 = Plane(2), P3 = Plane(3);
  // Rows on 16-byte boundaries are written past the caches: the window system reads them next,
  // not this program.
  const bool Aligned =
      (reinterpret_cast<uintptr_t>(Upper) | reinterpret_cast<uintptr_t>(Lower)) % 16 == 0;
  const auto Store = [Aligned](uint32_t* To, __m128i Value) {
    if (Aligned) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(To), Value);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(To), Value);
    }
  };
  for (int X = Left; X < Right; X += Block) {
    const __m128i Index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + X));
    const __m128i B0 = _mm_shuffle_epi8(P0, Index), B1 = _mm_shuffle_epi8(P1, Index);
    const __m128i B2 = _mm_shuffle_epi8(P2, Index), B3 = _mm_shuffle_epi8(P3, Index);
    const __m128i Low01 = _mm_unpacklo_epi8(B0, B1), High01 = _mm_unpackhi_epi8(B0, B1);
    const __m128i Low23 = _mm_unpacklo_epi8(B2, B3), High23 = _mm_unpackhi_epi8(B2, B3);
    const __m128i Quads[4] = {_mm_unpacklo_epi16(Low01, Low23), _mm_unpackhi_epi16(Low01, Low23),
                              _mm_unpacklo_epi16(High01, High23),
                              _mm_unpackhi_epi16(High01, High23)};
    for (int Q = 0; Q < 4; ++Q) {  // pixels 4Q .. 4Q + 3, each twice
      const __m128i First = _mm_unpacklo_epi32(Quads[Q], Quads[Q]);
      const __m128i Second = _mm_unpackhi_epi32(Quads[Q], Quads[Q]);
      const int At = 2 * (X + 4 * Q);
      Store(Upper + At, First);
      Store(Upper + At + 4, Second);
      Store(Lower + At, First);
      Store(Lower + At + 4, Second);
    }
  }
  _mm_sfence();
}

void ExpandRowTwicePlain(const uint8_t* Source, uint32_t* Upper, uint32_t* Lower,
                         const uint32_t* Colours, int Left, int Right) {
  for (int X = Left; X < Right; ++X) {
    const uint32_t Value = Colours[Source[X]];
    Upper[2 * X] = Upper[2 * X + 1] = Lower[2 * X] = Lower[2 * X + 1] = Value;
  }
}

// Draws the page rows and columns of Box from the last page into the window surface and shows
// them; all of it when the surface is new or of another size. A surface that cannot be had right
// now (the window is being resized) skips this picture; the next one tries again.
void Draw(PageBox Box) {
  if (!TheDisplay.Window || !TheDisplay.Showing) return;
  SDL_Surface* Surface = SDL_GetWindowSurface(TheDisplay.Window.get());
  if (Surface == nullptr) return;
  const bool Fresh = Surface != TheDisplay.LaidOutFor || Surface->w != TheDisplay.SurfaceWidth ||
                     Surface->h != TheDisplay.SurfaceHeight;
  if (Fresh) {
    LayOut(Surface);
    Box = WholePage;
  }
  if (SDL_LockSurface(Surface) != 0) return;
  uint32_t Colours[ColourCount];
  for (int I = 0; I < ColourCount; ++I) {
    const Rgb& C = TheDisplay.ShownColours[static_cast<size_t>(I)];
    Colours[I] = SDL_MapRGBA(Surface->format, EightBit(C.R), EightBit(C.G), EightBit(C.B), Opaque);
  }
  const int BytesPerPixel = Surface->format->BytesPerPixel;
  const SDL_Rect& P = TheDisplay.Picture;
  auto* Pixels = static_cast<uint8_t*>(Surface->pixels);
  const auto RowAt = [&](int Y) {
    return Pixels + static_cast<ptrdiff_t>(P.y + Y) * Surface->pitch + P.x * BytesPerPixel;
  };
  const uint8_t* Shown = TheDisplay.Shown.data();
  const auto PageRow = [Shown](int Row) {
    return Shown + static_cast<ptrdiff_t>(Row) * ScreenWidth;
  };
  int Scale = 0;  // screen pixels per page pixel, where the picture is the page scaled evenly
  if (BytesPerPixel == 4 && P.w == ScreenWidth * LargeScale && P.h == ScreenHeight * LargeScale) {
    Scale = LargeScale;
    const auto Expand = HasSsse3() ? ExpandRowTwiceSsse3 : ExpandRowTwicePlain;
    for (int Row = Box.Top; Row <= Box.Bottom; ++Row) {
      Expand(PageRow(Row), reinterpret_cast<uint32_t*>(RowAt(2 * Row)),
             reinterpret_cast<uint32_t*>(RowAt(2 * Row + 1)), Colours, Box.Left, Box.Right);
    }
  } else if (BytesPerPixel == 4 && P.w == ScreenWidth) {  // and so P.h == ScreenHeight
    Scale = 1;
    for (int Row = Box.Top; Row <= Box.Bottom; ++Row) {
      ExpandRow32(PageRow(Row), reinterpret_cast<uint32_t*>(RowAt(Row)), Colours, Box.Left,
                  Box.Right);
    }
  } else {  // any other size, whole: rows that show the same page row are copied
    const uint8_t* Previous = nullptr;
    int PreviousRow = -1;
    for (int Y = 0; Y < P.h; ++Y) {
      uint8_t* Target = RowAt(Y);
      const int Row = static_cast<int>(static_cast<long>(Y) * ScreenHeight / P.h);
      if (Row == PreviousRow) {
        std::memcpy(Target, Previous, static_cast<size_t>(P.w * BytesPerPixel));
      } else {
        ExpandRowMapped(PageRow(Row), Target, Colours, BytesPerPixel);
      }
      Previous = Target;
      PreviousRow = Row;
    }
  }
  SDL_UnlockSurface(Surface);
  SDL_Rect Changed = {0, 0, Surface->w, Surface->h};
  if (Scale > 0 && !Fresh) {
    Changed = {P.x + Scale * Box.Left, P.y + Scale * Box.Top, Scale * (Box.Right - Box.Left),
               Scale * (Box.Bottom - Box.Top + 1)};
  }
  if (SDL_UpdateWindowSurfaceRects(TheDisplay.Window.get(), &Changed, 1) == 0) {
    ++TheDisplay.Presentations;
  }
}

// Each colour of two palettes as a number that two colours share exactly when they show the
// same value: two pages look the same where their pixels agree through these.
using Looks = std::array<uint8_t, ColourCount>;
std::pair<Looks, Looks> LooksOf(const Palette& A, const Palette& B) {
  std::array<Rgb, 2 * ColourCount> Both = {};
  std::copy(A.begin(), A.end(), Both.begin());
  std::copy(B.begin(), B.end(), Both.begin() + ColourCount);
  const auto Look = [&Both](size_t I) {
    size_t First = 0;
    while (Both[First].R != Both[I].R || Both[First].G != Both[I].G || Both[First].B != Both[I].B)
      ++First;
    return static_cast<uint8_t>(First);
  };
  std::pair<Looks, Looks> Result;
  for (size_t I = 0; I < ColourCount; ++I) {
    Result.first[I] = Look(I);
    Result.second[I] = Look(ColourCount + I);
  }
  return Result;
}

// A bit for each block of a page row whose pixels in A through LooksA do not all look as those
// of B through LooksB; SSSE3's byte shuffle is the look-up.
[[gnu::target("ssse3")]] uint64_t RowChangesSsse3(const uint8_t* A, const Looks& LooksA,
                                                  const uint8_t* B, const Looks& LooksB) {
  const __m128i TableA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(LooksA.data()));
  const __m128i TableB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(LooksB.data()));
  uint64_t Changes = 0;
  for (int K = 0; K < ScreenWidth / Block; ++K) {
    const __m128i X =
        _mm_shuffle_epi8(TableA, _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + K * Block)));
    const __m128i Y =
        _mm_shuffle_epi8(TableB, _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + K * Block)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(X, Y)) != 0xFFFF) Changes |= uint64_t{1} << K;
  }
  return Changes;
}

uint64_t RowChangesPlain(const uint8_t* A, const Looks& LooksA, const uint8_t* B,
                         const Looks& LooksB) {
  uint64_t Changes = 0;
  for (int X = 0; X < ScreenWidth; ++X) {
    if (LooksA[A[X]] != LooksB[B[X]]) Changes |= uint64_t{1} << (X / Block);
  }
  return Changes;
}

// What of the window changes when it shows the page through its palette: nothing, when it
// shows all of it already.
PageBox ChangesFromShown(PageView Page, const Palette& Colours) {
  if (!TheDisplay.Showing) return WholePage;
  const auto [New, Old] = LooksOf(Colours, TheDisplay.ShownColours);
  const auto RowChanges = HasSsse3() ? RowChangesSsse3 : RowChangesPlain;
  PageBox Box = {ScreenHeight, -1, ScreenWidth, 0};
  for (int Row = 0; Row < ScreenHeight; ++Row) {
    const ptrdiff_t At = static_cast<ptrdiff_t>(Row) * ScreenWidth;
    const uint64_t Changes = RowChanges(Page.data() + At, New, TheDisplay.Shown.data() + At, Old);
    if (Changes == 0) continue;
    Box.Top = std::min(Box.Top, Row);
    Box.Bottom = Row;
    Box.Left = std::min(Box.Left, Block * std::countr_zero(Changes));
    Box.Right = std::max(Box.Right, Block * (64 - std::countl_zero(Changes)));
  }
  return Box;
}

void WaitForRefresh() {
  const Clock::time_point Now = Clock::now();
  if (Now < TheDisplay.Deadline) {
    std::this_thread::sleep_until(TheDisplay.Deadline);
  } else {
    TheDisplay.Deadline = Now;
  }
  TheDisplay.Deadline += TheDisplay.Period;
}

}  // namespace

bool DisplayLibraryFits() {
  SDL_version Linked;
  SDL_GetVersion(&Linked);
  return Linked.major == SDL_MAJOR_VERSION;
}

void UseHeadlessDisplay(bool Headless) { TheDisplay.Headless = Headless; }

void SetDisplayTitle(const std::string& Title) { TheDisplay.Title = Title; }

bool OpenDisplay() {
  if (TheDisplay.Headless) return true;
  // SDL's accelerated window framebuffer runs through a renderer, which under a software GL costs
  // many times what the plain window surface does.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the viewer's own
  if (!ChooseVideoDrivers()) return false;
  const QuietErrors Quiet;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  TheDisplay.VideoStarted = true;
  if (!ShowsAWindow(SDL_GetCurrentVideoDriver())) {
    CloseDisplay();
    return false;
  }
  SDL_Rect Usable = {};
  const bool Large = SDL_GetDisplayUsableBounds(0, &Usable) == 0 &&
                     Usable.w >= ScreenWidth * LargeScale && Usable.h >= ScreenHeight * LargeScale;
  const int Scale = Large ? LargeScale : 1;
  TheDisplay.Window.reset(SDL_CreateWindow(
      Utf8Title(TheDisplay.Title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
      ScreenWidth * Scale, ScreenHeight * Scale, SDL_WINDOW_RESIZABLE));
  if (!TheDisplay.Window || SDL_GetWindowSurface(TheDisplay.Window.get()) == nullptr) {
    CloseDisplay();
    return false;
  }
  SDL_DisplayMode Mode = {};
  const int Rate =
      SDL_GetWindowDisplayMode(TheDisplay.Window.get(), &Mode) == 0 && Mode.refresh_rate > 0
          ? Mode.refresh_rate
          : DefaultRefreshRate;
  TheDisplay.Period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / Rate;
  TheDisplay.Deadline = Clock::now();
  SetRedrawHandler(RefreshDisplay);
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    XSetIOErrorHandler(OnDisplayLost);
    XSetErrorHandler(OnXError);
  }
  return true;
}

void CloseDisplay() {
  const bool Started = TheDisplay.VideoStarted;
  DisplayState Fresh;  // the settings stay
  Fresh.Headless = TheDisplay.Headless;
  Fresh.Title = TheDisplay.Title;
  TheDisplay = std::move(Fresh);
  SetRedrawHandler(nullptr);
  if (Started) SDL_Quit();  // also ends what video started on the side (its D-Bus link)
}

void PresentPage(PageView Page, const Palette& Colours, PresentTiming Timing) {
  if (!TheDisplay.Window) return;  // nothing to show, nothing to pace
  const PageBox Changed = ChangesFromShown(Page, Colours);
  if (Timing == PresentTiming::Paced) WaitForRefresh();
  if (Changed.Empty()) return;  // the screen shows this already
  std::copy(Page.begin(), Page.end(), TheDisplay.Shown.begin());
  TheDisplay.ShownColours = Colours;
  TheDisplay.Showing = true;
  Draw(Changed);
}

void RefreshDisplay() { Draw(WholePage); }

long PresentationCount() { return TheDisplay.Presentations; }
