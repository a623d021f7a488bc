#include "graphics/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/display.h"
#include "graphics/pacing.h"
#include "graphics/page_expansion.h"
#include "graphics/video_driver.h"
#include "graphics/x11_window.h"
#include "platform/sdl_events.h"

namespace {

constexpr int LargeScale = 2;  // screen pixels per page pixel on a large desktop
constexpr uint32_t Opaque = 0xFF;

struct WindowDeleter {
  void operator()(SDL_Window* Window) const { SDL_DestroyWindow(Window); }
};

struct WindowState {
  std::unique_ptr<SDL_Window, WindowDeleter> Window;
  long Presentations = 0;
  // The layout of the picture in the window surface it was made for.
  SDL_Surface* LaidOutFor = nullptr;
  int SurfaceWidth = 0;
  int SurfaceHeight = 0;
  SDL_Rect Picture = {};
  std::vector<int> SourceColumn;  // page column of each picture column
  // The window rectangles last handed to the window system.
  std::vector<WindowRect> Updated;
  std::vector<SDL_Rect> UpdatedForSdl;
};

// Never destroyed: no SDL or X call may run from a destructor at exit, when the display may be
// gone.
WindowState& TheWindow = *new WindowState;
bool VideoStarted = false;  // SDL's video, which the window's opening started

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

// The X connection and window under SDL's X11 driver, if that is the one.
std::optional<SDL_SysWMinfo> X11Info(SDL_Window* Window) {
  SDL_SysWMinfo Info = {};
  SDL_VERSION(&Info.version);
  if (SDL_GetWindowWMInfo(Window, &Info) != SDL_TRUE || Info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  return Info;
}

// The window and its surface, where SDL can make both.
bool CreateWindow(const std::string& Title, int Width, int Height) {
  const auto Make = [&Title, Width, Height] {
    TheWindow.Window.reset(SDL_CreateWindow(Utf8Title(Title).c_str(), SDL_WINDOWPOS_CENTERED,
                                            SDL_WINDOWPOS_CENTERED, Width, Height,
                                            SDL_WINDOW_RESIZABLE));
    return TheWindow.Window && SDL_GetWindowSurface(TheWindow.Window.get()) != nullptr;
  };
  if (Make()) return true;
  if (!TheWindow.Window) return false;
  // An X screen whose visual SDL cannot draw into (30 bits of colour): the window again, on a
  // visual of 8 bits a colour.
  const std::optional<SDL_SysWMinfo> X11 = X11Info(TheWindow.Window.get());
  const std::optional<unsigned long> Visual =
      X11 ? EightBitVisual(X11->info.x11.display) : std::nullopt;
  TheWindow.Window.reset();
  if (!Visual) return false;
  SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(*Visual).c_str());
  const bool Made = Make();
  SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
  return Made;
}

// Whether the picture is laid out for this surface as it is now.
bool LaidOutFor(const SDL_Surface* Surface) {
  return Surface == TheWindow.LaidOutFor && Surface->w == TheWindow.SurfaceWidth &&
         Surface->h == TheWindow.SurfaceHeight;
}

// The largest rectangle of the page's aspect that fits the surface, centred, and the page
// column that each of its columns shows. The rest of the surface is black.
void LayOut(SDL_Surface* Surface) {
  const int W = Surface->w;
  const int H = Surface->h;
  SDL_Rect& P = TheWindow.Picture;
  if (static_cast<long>(W) * ScreenHeight <= static_cast<long>(H) * ScreenWidth) {
    P.w = W;
    P.h = static_cast<int>(static_cast<long>(W) * ScreenHeight / ScreenWidth);
  } else {
    P.h = H;
    P.w = static_cast<int>(static_cast<long>(H) * ScreenWidth / ScreenHeight);
  }
  P.x = (W - P.w) / 2;
  P.y = (H - P.h) / 2;
  TheWindow.SourceColumn.resize(static_cast<size_t>(P.w));
  for (int X = 0; X < P.w; ++X) {
    TheWindow.SourceColumn[static_cast<size_t>(X)] =
        static_cast<int>(static_cast<long>(X) * ScreenWidth / P.w);
  }
  SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 0, 0, 0));
  TheWindow.LaidOutFor = Surface;
  TheWindow.SurfaceWidth = W;
  TheWindow.SurfaceHeight = H;
}

// The picture's place in the locked surface's memory.
PictureMemory PictureIn(const SDL_Surface& Surface) {
  const SDL_Rect& P = TheWindow.Picture;
  const int BytesPerPixel = Surface.format->BytesPerPixel;
  return {static_cast<uint8_t*>(Surface.pixels) + static_cast<ptrdiff_t>(P.y) * Surface.pitch +
              P.x * BytesPerPixel,
          Surface.pitch, BytesPerPixel, P.w, P.h};
}

MappedColours MapColours(const SDL_PixelFormat& Format, const Palette& Colours) {
  MappedColours Mapped;
  for (size_t I = 0; I < ColourCount; ++I) {
    const Rgb& C = Colours[I];
    Mapped[I] = SDL_MapRGBA(&Format, EightBit(C.R), EightBit(C.G), EightBit(C.B), Opaque);
  }
  return Mapped;
}

// The window rectangles that show the boxes drawn at the scale (0: not even), into
// TheWindow.Updated: each box's own, or the whole surface where the picture is not scaled evenly
// or is laid out afresh.
void FindUpdatedRects(std::span<const PageBox> Boxes, int Scale, bool Fresh,
                      const SDL_Surface& Surface) {
  std::vector<WindowRect>& Updated = TheWindow.Updated;
  Updated.clear();
  if (Scale == 0 || Fresh) {
    Updated.push_back({0, 0, Surface.w, Surface.h});
    return;
  }
  const SDL_Rect& P = TheWindow.Picture;
  for (const PageBox& Box : Boxes) {
    Updated.push_back({P.x + Scale * Box.Left, P.y + Scale * Box.Top,
                       Scale * (Box.Right - Box.Left), Scale * (Box.Bottom - Box.Top + 1)});
  }
}

// Hands the updated rectangles to the window system; a picture is counted once it took them.
void HandOn() {
  std::vector<SDL_Rect>& Rects = TheWindow.UpdatedForSdl;
  Rects.clear();
  for (const WindowRect& R : TheWindow.Updated) Rects.push_back({R.X, R.Y, R.W, R.H});
  if (SDL_UpdateWindowSurfaceRects(TheWindow.Window.get(), Rects.data(),
                                   static_cast<int>(Rects.size())) == 0) {
    ++TheWindow.Presentations;
  }
}

// The refresh rate of the window's display in Hz; 0 where it does not tell.
int WindowRefreshRate() {
  SDL_DisplayMode Mode = {};
  if (SDL_GetWindowDisplayMode(TheWindow.Window.get(), &Mode) != 0) return 0;
  return Mode.refresh_rate > 0 ? Mode.refresh_rate : 0;
}

}  // namespace

bool OpenWindow(const std::string& Title, bool Offscreen) {
  if (!ChooseVideoDrivers(Offscreen)) return false;
  const QuietErrors Quiet;
  if (!StartVideo()) return false;
  VideoStarted = true;
  if (!VideoShowsAWindow(Offscreen)) {
    CloseWindow();
    return false;
  }
  SDL_Rect Usable = {};
  const bool Large = SDL_GetDisplayUsableBounds(0, &Usable) == 0 &&
                     Usable.w >= ScreenWidth * LargeScale && Usable.h >= ScreenHeight * LargeScale;
  const int Scale = Large ? LargeScale : 1;
  if (!CreateWindow(Title, ScreenWidth * Scale, ScreenHeight * Scale)) {
    CloseWindow();
    return false;
  }
  if (const std::optional<SDL_SysWMinfo> X11 = X11Info(TheWindow.Window.get()))
    GuardXWindow(X11->info.x11.display, X11->info.x11.window);
  SetRedrawHandler(RefreshDisplay);
  StartPacing(WindowRefreshRate());
  return true;
}

bool WindowOpen() { return TheWindow.Window != nullptr; }

void DrawIntoWindow(PageView Page, const Palette& Colours, std::span<const PageBox> Boxes) {
  if (!TheWindow.Window) return;
  SDL_Surface* Surface = SDL_GetWindowSurface(TheWindow.Window.get());
  if (Surface == nullptr) return;
  const bool Fresh = !LaidOutFor(Surface);
  if (Fresh) {
    LayOut(Surface);
    Boxes = std::span(&WholePage, 1);
  }
  if (SDL_LockSurface(Surface) != 0) return;
  const PictureMemory Picture = PictureIn(*Surface);
  const MappedColours Mapped = MapColours(*Surface->format, Colours);
  const int Scale = EvenScale(Picture);
  if (Scale > 0) {
    ExpandBoxes(Page, Mapped, Boxes, Picture);
  } else {
    ExpandScaled(Page, Mapped, TheWindow.SourceColumn, Picture);
  }
  SDL_UnlockSurface(Surface);
  FindUpdatedRects(Boxes, Scale, Fresh, *Surface);
  HandOn();
}

void CloseWindow() {
  ReleaseXWindow();  // its destruction is the viewer's own doing
  TheWindow = WindowState{};
  SetRedrawHandler(nullptr);
  if (std::exchange(VideoStarted, false)) StopVideo();
}

std::span<const WindowRect> LastUpdatedRects() { return TheWindow.Updated; }

long PresentationCount() { return TheWindow.Presentations; }
