// Speed of the drawing path, held against reference loops of the same run: a memset of one
// page's bytes, and a memcpy of the bytes of a 1280 x 700 window surface. Run
// build/wirepose_bench and read each figure as a ratio to its reference.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "graphics/window.h"
#include "model/model_file.h"
#include "numbers/extended.h"
#include "render/pictures.h"
#include "view3d/arithmetic.h"
#include "view3d/frame_renderer.h"
#include "view3d/projection.h"
#include "view3d/view_state.h"

namespace {

constexpr int LargeWidth = 2 * ScreenWidth;  // the window on a desktop that holds 1280 x 700
constexpr int LargeHeight = 2 * ScreenHeight;
constexpr size_t SurfaceBytes = size_t{LargeWidth} * LargeHeight * 4;

struct Scene {
  Model M;
  View V;
};

// A model from the generator's fixtures, viewed as the viewer's first frame views it.
std::unique_ptr<Scene> LoadScene(const char* Name) {
  auto S = std::make_unique<Scene>();
  if (LoadModel(S->M, std::string(FIXTURE_DIR) + "/" + Name) != LoadOutcome::Loaded) std::abort();
  StartView(S->V, S->M.Header);
  return S;
}

void BM_MemsetPage(benchmark::State& State) {
  std::vector<uint8_t> Page(PageSize);
  uint8_t Value = 0;
  for (auto _ : State) {
    std::memset(Page.data(), ++Value, Page.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetPage);

void BM_CopySurface(benchmark::State& State) {
  std::vector<uint8_t> From(SurfaceBytes, 1);
  std::vector<uint8_t> To(SurfaceBytes);
  for (auto _ : State) {
    std::memcpy(To.data(), From.data(), To.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopySurface);

// What a thread's sleep through one refresh at 60 Hz and its wake-up cost the processor: the
// least that any paced frame costs on this machine (the CPU column; the time is the refresh).
void BM_SleepAndWake(benchmark::State& State) {
  for (auto _ : State) std::this_thread::sleep_for(std::chrono::microseconds(16'667));
}
BENCHMARK(BM_SleepAndWake)->Iterations(30);

// The whole page in one colour, then in the other: each clear changes every pixel.
void BM_ClearPage(benchmark::State& State) {
  int Colour = 0;
  for (auto _ : State) {
    SetFillStyle(SolidFill, Colour);
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    (void)PagePixels(ActivePage());
    benchmark::ClobberMemory();
    Colour = 1 - Colour;
  }
  SetFillStyle(SolidFill, 0);
}
BENCHMARK(BM_ClearPage);

// One frame as the main loop draws it: turn, project, clear, edges; "pixels" counts the pixels
// the lines set per frame, after clipping. The view takes Views orientations in turn, each a
// hundredth of a radian on from the last, so that with more than one each page is drawn anew
// from what it held, while every frame stays close to the first view.
void DrawFrames(benchmark::State& State, const char* File, int Views) {
  auto S = LoadScene(File);
  std::vector<std::array<Row3, 3>> Bases;
  View Turning = S->V;
  Turning.SpinX = 0.01f;
  for (int K = 0; K < Views; ++K) {
    Bases.push_back(Turning.ViewBasis);
    TurnView(Turning);
  }
  SetFillStyle(SolidFill, 0);
  const long long Before = PixelsPlotted();
  size_t Next = 0;
  for (auto _ : State) {
    S->V.ViewBasis = Bases[Next];
    Next = (Next + 1) % Bases.size();
    DrawModelFrame(S->V, S->M);
    benchmark::ClobberMemory();
  }
  State.counters["pixels"] = benchmark::Counter(static_cast<double>(PixelsPlotted() - Before) /
                                                static_cast<double>(State.iterations()));
}
void BM_DrawFrame(benchmark::State& State, const char* File) { DrawFrames(State, File, 4); }
BENCHMARK_CAPTURE(BM_DrawFrame, sample, "sample.mdl");
BENCHMARK_CAPTURE(BM_DrawFrame, sphere, "sphere.mdl");
BENCHMARK_CAPTURE(BM_DrawFrame, spiky, "spiky.mdl");
BENCHMARK_CAPTURE(BM_DrawFrame, far, "far.mdl");

// A picture standing still: each page repeats what it held.
void BM_DrawStillFrame(benchmark::State& State) { DrawFrames(State, "sample.mdl", 1); }
BENCHMARK(BM_DrawStillFrame);

// The projection's sums, as a build without the x87 forms them: the two sums of each of the
// sphere's vertices by the x87 (where long double is its format), by SumInOrder (doubles while
// exact, then pairs of doubles rounded at 64 bits) and by SoftExtended alone; and the points
// they round to as the projection finds them without the x87, from the sums in doubles where
// those settle them, else from SumInOrder. In the first view every sum is exact in doubles;
// turned a little, a snapped row's residue rounds about half of them at 64 bits.
enum class SumsBy { X87, SumInOrder, Software, Points };

void BM_ScreenSums(benchmark::State& State, SumsBy By, bool Turned) {
  auto S = LoadScene("sphere.mdl");
  View& V = S->V;
  V.SpinX = Turned ? 0.01f : 0.0f;
  if (Turned) TurnView(V);
  std::vector<std::array<double, 7>> Sums;
  for (int I = 0; I < S->M.Header.NumVertices; ++I) {
    const ScreenTermsOf Terms = ScreenTerms(V, S->M.FrameVertices[I]);
    Sums.insert(Sums.end(), Terms.begin(), Terms.end());
  }
  for (auto _ : State) {
    for (const std::array<double, 7>& Terms : Sums) {
      if (By == SumsBy::SumInOrder) {
        benchmark::DoNotOptimize(SumInOrder(Terms));
      } else if (By == SumsBy::Points) {
        const std::optional<int16_t> Point = RoundLow16InDoubles(Terms);
        benchmark::DoNotOptimize(Point);
        if (!Point) benchmark::DoNotOptimize(SumInOrder(Terms));
      } else if (By == SumsBy::Software) {
        SoftExtended Sum = Terms[0];
        for (size_t K = 1; K < Terms.size(); ++K) Sum += Terms[K];
        benchmark::DoNotOptimize(Sum);
      } else {
#if LDBL_MANT_DIG == 64
        long double Sum = Terms[0];
        for (size_t K = 1; K < Terms.size(); ++K) Sum += Terms[K];
        benchmark::DoNotOptimize(Sum);
#endif
      }
    }
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * Sums.size()));
}
#if LDBL_MANT_DIG == 64
BENCHMARK_CAPTURE(BM_ScreenSums, x87, SumsBy::X87, false);
BENCHMARK_CAPTURE(BM_ScreenSums, x87_turned, SumsBy::X87, true);
#endif
BENCHMARK_CAPTURE(BM_ScreenSums, doubles, SumsBy::SumInOrder, false);
BENCHMARK_CAPTURE(BM_ScreenSums, doubles_turned, SumsBy::SumInOrder, true);
BENCHMARK_CAPTURE(BM_ScreenSums, software, SumsBy::Software, false);
BENCHMARK_CAPTURE(BM_ScreenSums, software_turned, SumsBy::Software, true);
BENCHMARK_CAPTURE(BM_ScreenSums, points, SumsBy::Points, false);
BENCHMARK_CAPTURE(BM_ScreenSums, points_turned, SumsBy::Points, true);

// Pages presented to a 1280 x 700 window surface (SDL's offscreen driver), page 0 holding the
// sphere and on screen: with Turns, page 1 of another colour everywhere and page 0 take turns, and
// each call shows the whole page through the palette; without, page 0 is presented again each
// call, its version known to be what the window shows.
void PresentPages(benchmark::State& State, bool Turns) {
  UseHeadlessDisplay(false);
  if (!OpenDisplay()) {
    State.SkipWithError("no offscreen display");
    return;
  }
  SDL_Window* Window = nullptr;
  for (Uint32 Id = 1; Id < 4096 && Window == nullptr; ++Id) Window = SDL_GetWindowFromID(Id);
  if (Window == nullptr) {
    State.SkipWithError("no window");
    return;
  }
  SDL_SetWindowSize(Window, LargeWidth, LargeHeight);
  auto S = LoadScene("sphere.mdl");
  SetActivePage(1);
  SetFillStyle(SolidFill, 15);
  Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  SetFillStyle(SolidFill, 0);
  SetActivePage(0);
  DrawModelFrame(S->V, S->M);
  const long Before = PresentationCount();
  int Page = Turns ? 1 : 0;
  for (auto _ : State) {
    PresentPage(PagePixels(Page), CurrentPalette(), PresentTiming::Now, PageVersion(Page));
    if (Turns) Page = 1 - Page;
  }
  const long Expected = Turns ? static_cast<long>(State.iterations()) : 0;
  if (PresentationCount() - Before != Expected) State.SkipWithError("a call presented wrongly");
  const SDL_Surface* Surface = SDL_GetWindowSurface(Window);
  if (Surface == nullptr || Surface->w != LargeWidth || Surface->h != LargeHeight)
    State.SkipWithError("the window surface is not 1280 x 700");
  CloseDisplay();
  UseHeadlessDisplay(true);
}

void BM_PresentPage(benchmark::State& State) { PresentPages(State, true); }
BENCHMARK(BM_PresentPage);
void BM_PresentStillPage(benchmark::State& State) { PresentPages(State, false); }
BENCHMARK(BM_PresentStillPage);

}  // namespace

int main(int ArgCount, char** Args) {
  // The drawing benchmarks run headless, so that nothing is presented; the presentation
  // benchmark opens a window on SDL's offscreen driver.
  UseOffscreenWindow(true);
  UseHeadlessDisplay(true);
  StartGraphics();
  benchmark::Initialize(&ArgCount, Args);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopGraphics();
  return 0;
}

// wirepose-render's pictures of the sample, loaded: a frame drawn as the viewer's loop draws it,
// then encoded in memory, as a PNG at scale 2 and as a thumbnail of 256.
namespace {

void RenderPictures(benchmark::State& State, bool Thumbnail) {
  auto S = LoadScene("sample.mdl");
  SetFillStyle(SolidFill, 0);
  size_t Bytes = 0;
  for (auto _ : State) {
    DrawModelFrame(S->V, S->M);
    const PageView Page = PagePixels(VisualPage());
    const Encoded Picture = Thumbnail
                                ? ThumbnailPng(ThumbnailGreys(Page, CurrentPalette(), 256), 256)
                                : IndexedPng(Page, CurrentPalette(), 2);
    if (!Picture.Problem.empty()) State.SkipWithError(Picture.Problem.c_str());
    Bytes = Picture.Bytes.size();
    benchmark::DoNotOptimize(Picture.Bytes.data());
  }
  State.counters["bytes"] = static_cast<double>(Bytes);
}

void BM_RenderPng(benchmark::State& State) { RenderPictures(State, false); }
BENCHMARK(BM_RenderPng);
void BM_RenderThumbnail(benchmark::State& State) { RenderPictures(State, true); }
BENCHMARK(BM_RenderThumbnail);

}  // namespace
