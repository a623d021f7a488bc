// Any bytes as a model file: the load, the report and a few turned and zoomed frames must stay
// defined. Built with libFuzzer when WIREPOSE_LIBFUZZER is on; otherwise a plain program that
// takes each file named on its command line as one input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shell/header_report.h"
#include "shell/model_file.h"
#include "view3d/projection.h"
#include "view3d/rotation.h"
#include "view3d/view_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const int Fd = memfd_create("model", MFD_CLOEXEC);
  if (Fd < 0 || write(Fd, Data, Size) != static_cast<ssize_t>(Size)) return 0;
  auto M = std::make_unique<Model>();
  if (LoadModel(*M, "/proc/self/fd/" + std::to_string(Fd)) != LoadOutcome::OpenFailed) {
    const ModelHeader& H = M->Header;
    if (HeaderReportText(H).empty()) __builtin_trap();
    View V;
    CenterOnOrigin(V, H.Origin);
    SetupView(V, H.Scale, H.Offset);
    V.SpinX = H.Radius;  // any bits as spin rates
    V.SpinY = H.Scale.X;
    V.SpinZ = H.Offset.Y;
    ScreenPoints Points;
    for (int Frame = 0; Frame < 3; ++Frame) {
      for (Row3& Row : V.ViewBasis) SpinVector(V, Row);
      ProjectVertices(V, M->FrameVertices, Points, H.NumVertices);
      ZoomView(V, H.Scale.Z);
    }
    CloseModel(*M);
  }
  close(Fd);
  return 0;
}

#ifndef WIREPOSE_LIBFUZZER
int main(int ArgCount, char** Args) {
  for (int I = 1; I < ArgCount; ++I) {
    std::ifstream In(Args[I], std::ios::binary);
    const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                                     std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
  }
  std::printf("%d inputs\n", ArgCount - 1);
  return 0;
}
#endif
