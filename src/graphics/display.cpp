#include "graphics/display.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/keyboard.h"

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
  const uint8_t* LastPage = nullptr;
  Palette LastColours = {};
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

DisplayState Display;

// A 0..63 level as an 8-bit one, so that 63 becomes 255.
Uint8 EightBit(uint8_t Level) { return static_cast<Uint8>(Level << 2 | Level >> 4); }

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
  SDL_Rect& P = Display.Picture;
  if (static_cast<long>(W) * ScreenHeight <= static_cast<long>(H) * ScreenWidth) {
    P.w = W;
    P.h = static_cast<int>(static_cast<long>(W) * ScreenHeight / ScreenWidth);
  } else {
    P.h = H;
    P.w = static_cast<int>(static_cast<long>(H) * ScreenWidth / ScreenHeight);
  }
  P.x = (W - P.w) / 2;
  P.y = (H - P.h) / 2;
  Display.SourceColumn.resize(static_cast<size_t>(P.w));
  for (int X = 0; X < P.w; ++X) {
    Display.SourceColumn[static_cast<size_t>(X)] =
        static_cast<int>(static_cast<long>(X) * ScreenWidth / P.w);
  }
  SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 0, 0, 0));
  Display.LaidOutFor = Surface;
  Display.SurfaceWidth = W;
  Display.SurfaceHeight = H;
}

// One page row through the colour table into a 32-bit surface row, K pixels per page pixel.
template <int K>
void ExpandRow32(const uint8_t* Source, uint32_t* Target, const uint32_t* Colours) {
  for (int X = 0; X < ScreenWidth; X += 8) {
    for (int J = 0; J < 8; ++J) {
      const uint32_t Value = Colours[Source[X + J]];
      for (int Copy = 0; Copy < K; ++Copy) Target[(X + J) * K + Copy] = Value;
    }
  }
}

// Any pixel size and any picture width, through the column map. A mapped value's pixel is its
// low bytes on this little-endian machine.
void ExpandRowMapped(const uint8_t* Source, uint8_t* Target, const uint32_t* Colours,
                     int BytesPerPixel) {
  for (const int Column : Display.SourceColumn) {
    std::memcpy(Target, &Colours[Source[Column]], static_cast<size_t>(BytesPerPixel));
    Target += BytesPerPixel;
  }
}

void ExpandRow(const uint8_t* Source, uint8_t* Target, const uint32_t* Colours, int BytesPerPixel) {
  if (BytesPerPixel == 4 && Display.Picture.w == ScreenWidth) {
    ExpandRow32<1>(Source, reinterpret_cast<uint32_t*>(Target), Colours);
  } else if (BytesPerPixel == 4 && Display.Picture.w == ScreenWidth * LargeScale) {
    ExpandRow32<LargeScale>(Source, reinterpret_cast<uint32_t*>(Target), Colours);
  } else {
    ExpandRowMapped(Source, Target, Colours, BytesPerPixel);
  }
}

// Draws the last page into the window surface and shows it. A surface that cannot be had right
// now (the window is being resized) skips this picture; the next one tries again.
void Draw() {
  if (!Display.Window || Display.LastPage == nullptr) return;
  SDL_Surface* Surface = SDL_GetWindowSurface(Display.Window.get());
  if (Surface == nullptr) return;
  if (Surface != Display.LaidOutFor || Surface->w != Display.SurfaceWidth ||
      Surface->h != Display.SurfaceHeight) {
    LayOut(Surface);
  }
  if (SDL_LockSurface(Surface) != 0) return;
  uint32_t Colours[ColourCount];
  for (int I = 0; I < ColourCount; ++I) {
    const Rgb& C = Display.LastColours[static_cast<size_t>(I)];
    Colours[I] = SDL_MapRGBA(Surface->format, EightBit(C.R), EightBit(C.G), EightBit(C.B), Opaque);
  }
  const int BytesPerPixel = Surface->format->BytesPerPixel;
  const SDL_Rect& P = Display.Picture;
  auto* Pixels = static_cast<uint8_t*>(Surface->pixels);
  const uint8_t* Previous = nullptr;
  int PreviousRow = -1;
  for (int Y = 0; Y < P.h; ++Y) {
    uint8_t* Target =
        Pixels + static_cast<ptrdiff_t>(P.y + Y) * Surface->pitch + P.x * BytesPerPixel;
    const int Row = static_cast<int>(static_cast<long>(Y) * ScreenHeight / P.h);
    if (Row == PreviousRow) {
      std::memcpy(Target, Previous, static_cast<size_t>(P.w * BytesPerPixel));
    } else {
      ExpandRow(Display.LastPage + static_cast<ptrdiff_t>(Row) * ScreenWidth, Target, Colours,
                BytesPerPixel);
    }
    Previous = Target;
    PreviousRow = Row;
  }
  SDL_UnlockSurface(Surface);
  if (SDL_UpdateWindowSurface(Display.Window.get()) == 0) ++Display.Presentations;
}

void WaitForRefresh() {
  const Clock::time_point Now = Clock::now();
  if (Now < Display.Deadline) {
    std::this_thread::sleep_until(Display.Deadline);
  } else {
    Display.Deadline = Now;
  }
  Display.Deadline += Display.Period;
}

}  // namespace

bool DisplayLibraryFits() {
  SDL_version Linked;
  SDL_GetVersion(&Linked);
  return Linked.major == SDL_MAJOR_VERSION;
}

void UseHeadlessDisplay(bool Headless) { Display.Headless = Headless; }

void SetDisplayTitle(const std::string& Title) { Display.Title = Title; }

bool OpenDisplay() {
  if (Display.Headless) return true;
  // SDL's accelerated window framebuffer runs through a renderer, which under a software GL costs
  // many times what the plain window surface does.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  Display.VideoStarted = true;
  if (!ShowsAWindow(SDL_GetCurrentVideoDriver())) {
    CloseDisplay();
    return false;
  }
  SDL_Rect Usable = {};
  const bool Large = SDL_GetDisplayUsableBounds(0, &Usable) == 0 &&
                     Usable.w >= ScreenWidth * LargeScale && Usable.h >= ScreenHeight * LargeScale;
  const int Scale = Large ? LargeScale : 1;
  Display.Window.reset(SDL_CreateWindow(Display.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, ScreenWidth * Scale,
                                        ScreenHeight * Scale, SDL_WINDOW_RESIZABLE));
  if (!Display.Window || SDL_GetWindowSurface(Display.Window.get()) == nullptr) {
    CloseDisplay();
    return false;
  }
  SDL_DisplayMode Mode = {};
  const int Rate =
      SDL_GetWindowDisplayMode(Display.Window.get(), &Mode) == 0 && Mode.refresh_rate > 0
          ? Mode.refresh_rate
          : DefaultRefreshRate;
  Display.Period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / Rate;
  Display.Deadline = Clock::now();
  SetRedrawHandler(RefreshDisplay);
  return true;
}

void CloseDisplay() {
  const bool Started = Display.VideoStarted;
  DisplayState Fresh;  // the settings stay
  Fresh.Headless = Display.Headless;
  Fresh.Title = Display.Title;
  Display = std::move(Fresh);
  SetRedrawHandler(nullptr);
  if (Started) SDL_Quit();  // also ends what video started on the side (its D-Bus link)
}

void PresentPage(PageView Page, const Palette& Colours, PresentTiming Timing) {
  Display.LastPage = Page.data();
  Display.LastColours = Colours;
  if (!Display.Window) return;  // nothing to show, nothing to pace
  if (Timing == PresentTiming::Paced) WaitForRefresh();
  Draw();
}

void RefreshDisplay() { Draw(); }

long PresentationCount() { return Display.Presentations; }
