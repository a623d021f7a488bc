// Speed of the drawing path, held against the clearing of one page: run build/wirepose_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "model/model_file.h"
#include "view3d/frame_renderer.h"
#include "view3d/view_state.h"

namespace {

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

void BM_ClearPage(benchmark::State& State) {
  SetFillStyle(SolidFill, 0);
  for (auto _ : State) {
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearPage);

void BM_DrawFrame(benchmark::State& State, const char* File) {
  auto S = LoadScene(File);
  SetFillStyle(SolidFill, 0);
  for (auto _ : State) {
    DrawModelFrame(S->V, S->M);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_DrawFrame, sample, "sample.mdl");
BENCHMARK_CAPTURE(BM_DrawFrame, sphere, "sphere.mdl");
BENCHMARK_CAPTURE(BM_DrawFrame, spiky, "spiky.mdl");

void BM_PresentPage(benchmark::State& State) {
  UseHeadlessDisplay(false);
  if (!OpenDisplay()) {
    State.SkipWithError("no offscreen display");
    return;
  }
  auto S = LoadScene("sphere.mdl");
  DrawModelFrame(S->V, S->M);
  for (auto _ : State) PresentPage(PagePixels(0), CurrentPalette(), PresentTiming::Now);
  CloseDisplay();
  UseHeadlessDisplay(true);
}
BENCHMARK(BM_PresentPage);

}  // namespace

int main(int ArgCount, char** Args) {
  // The drawing benchmarks run headless, so that nothing is presented; the presentation
  // benchmark opens a window on SDL's offscreen driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  UseHeadlessDisplay(true);
  StartGraphics();
  benchmark::Initialize(&ArgCount, Args);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopGraphics();
  return 0;
}
