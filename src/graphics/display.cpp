#include "graphics/display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/pacing.h"
#include "graphics/page_comparison.h"
#include "graphics/window.h"

namespace {

struct DisplayState {
  // Settings, kept when the display closes.
  bool Headless = false;
  bool Offscreen = false;
  std::string Title = "Wirepose";
  // What the window shows: a copy of the page last presented, and its palette.
  std::array<uint8_t, PageSize> Shown = {};
  Palette ShownColours = {};
  bool Showing = false;
  KnownLooks Known = {};
  std::vector<PageBox> Changes;  // those of the last presentation
};

DisplayState TheDisplay;

}  // namespace

void UseHeadlessDisplay(bool Headless) { TheDisplay.Headless = Headless; }

void UseOffscreenWindow(bool Offscreen) { TheDisplay.Offscreen = Offscreen; }

void SetDisplayTitle(const std::string& Title) { TheDisplay.Title = Title; }

bool OpenDisplay() {
  if (TheDisplay.Headless) return true;
  return OpenWindow(TheDisplay.Title, TheDisplay.Offscreen);
}

void CloseDisplay() {
  CloseWindow();
  DisplayState Fresh;
  Fresh.Headless = TheDisplay.Headless;
  Fresh.Offscreen = TheDisplay.Offscreen;
  Fresh.Title = TheDisplay.Title;
  TheDisplay = std::move(Fresh);
}

void PresentPage(PageView Page, const Palette& Colours, PresentTiming Timing, uint64_t Version) {
  if (!WindowOpen()) return;  // nothing to show, nothing to pace
  if (Timing == PresentTiming::Paced && !WaitForRefresh()) {
    // Not shown: the window keeps what it shows, and the next picture shown is drawn whole.
    TheDisplay.Showing = false;
    TheDisplay.Known = {};
    return;
  }
  const bool Shown = LooksShown(TheDisplay.Known, Version, Colours);
  if (!Shown && TheDisplay.Showing) {
    FindChanges(Page, Colours, TheDisplay.Shown, TheDisplay.ShownColours, TheDisplay.Changes);
  } else if (!Shown) {
    TheDisplay.Changes.assign(1, WholePage);
  }
  if (Shown) return;  // the window shows this already
  if (TheDisplay.Changes.empty()) {
    RememberLook(TheDisplay.Known, Version, Colours);
    return;
  }
  // The window's copy becomes the page. Under the same palette only the changed boxes need
  // copying: elsewhere the copy already looks as the page does, and it is only ever read through
  // its palette.
  if (TheDisplay.Showing && std::memcmp(&Colours, &TheDisplay.ShownColours, sizeof Colours) == 0) {
    for (const PageBox& Box : TheDisplay.Changes) {
      for (int Row = Box.Top; Row <= Box.Bottom; ++Row) {
        const auto From = Page.begin() + Row * ScreenWidth;
        std::copy(From + Box.Left, From + Box.Right,
                  TheDisplay.Shown.begin() + Row * ScreenWidth + Box.Left);
      }
    }
  } else {
    std::copy(Page.begin(), Page.end(), TheDisplay.Shown.begin());
  }
  TheDisplay.ShownColours = Colours;
  TheDisplay.Showing = true;
  TheDisplay.Known = {};
  RememberLook(TheDisplay.Known, Version, Colours);
  DrawIntoWindow(TheDisplay.Shown, TheDisplay.ShownColours, TheDisplay.Changes);
}

void RefreshDisplay() {
  if (TheDisplay.Showing)
    DrawIntoWindow(TheDisplay.Shown, TheDisplay.ShownColours, std::span(&WholePage, 1));
}
