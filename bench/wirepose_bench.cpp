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
  CenterOnOrigin(S->V, S->M.Header.Origin);
  SetupView(S->V, S->M.Header.Scale, S->M.Header.Offset);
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
    DrawFrame(S->V, S->M.FrameVertices, S->M.Triangles, S->M.Header.NumVertices,
              S->M.Header.NumTriangles);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_DrawFrame, sample, "sample.mdl");
BENCHMARK_CAPTURE(BM_DrawFrame, sphere, "sphere.mdl");
BENCHMARK_CAPTURE(BM_DrawFrame, spiky, "spiky.mdl");

void BM_PresentPage(benchmark::State& State) {
  if (!OpenDisplay()) {
    State.SkipWithError("no offscreen display");
    return;
  }
  auto S = LoadScene("sphere.mdl");
  DrawFrame(S->V, S->M.FrameVertices, S->M.Triangles, S->M.Header.NumVertices,
            S->M.Header.NumTriangles);
  for (auto _ : State) PresentPage(PagePixels(0), CurrentPalette(), PresentTiming::Now);
  CloseDisplay();
}
BENCHMARK(BM_PresentPage);

}  // namespace

int main(int ArgCount, char** Args) {
  // The drawing benchmarks run with pages but without a window, so that nothing is presented.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  StartGraphics();
  CloseDisplay();
  benchmark::Initialize(&ArgCount, Args);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopGraphics();
  return 0;
}
