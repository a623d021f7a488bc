// Any bytes as a model file in the later layout, through the converter's path: the reader, the
// conversion, and the viewer's reader on the result. A file the reader accepts must convert into
// a file the viewer loads whole, with every frame where the reader found it; any difference
// aborts.
//
// Built with libFuzzer when WIREPOSE_LIBFUZZER is on; otherwise a plain program that replays
// its inputs.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "model/later_layout.h"
#include "model/model_file.h"
#include "replay.h"

namespace {

constexpr size_t FramesChecked = 16;  // the first frames and the last are read back

void Check(bool Holds) {
  if (!Holds) std::abort();
}

void CheckViewerReadsIt(const LaterModel& L, std::span<const uint8_t> File, const Bytes& Out) {
  const int Fd = memfd_create("converted", MFD_CLOEXEC);
  Check(Fd >= 0 && write(Fd, Out.data(), Out.size()) == static_cast<ssize_t>(Out.size()));
  auto M = std::make_unique<Model>();
  Check(LoadModel(*M, "/proc/self/fd/" + std::to_string(Fd)) == LoadOutcome::Loaded);
  Check(M->Header.NumFrames == static_cast<int32_t>(L.Frames.size()));
  Check(M->Header.Version == ViewerLayoutVersion);
  const size_t VertexBytes = FrameVertexSize * static_cast<size_t>(M->Header.NumVertices);
  for (size_t K = 0; K < L.Frames.size(); ++K) {
    if (K >= FramesChecked && K + 1 < L.Frames.size()) continue;
    LoadFrame(*M, static_cast<int32_t>(K));  // a frame the file lacks is a fatal stop: a failure
    const uint8_t* Expected =
        File.data() + L.Frames[K].Offset + 2 * FrameVertexSize + FrameNameSize;
    Check(std::memcmp(M->FrameVertices.data(), Expected, VertexBytes) == 0);
  }
  CloseModel(*M);
  close(Fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> File(Data, Size);
  const LaterReading R = ReadLaterLayout(File);
  if (R.Problem) {
    Check(!R.Problem->What.empty() && R.Problem->Offset <= Size);
    return 0;
  }
  const LaterModel& L = R.Model;
  Check(R.Structured && L.End <= Size &&
        L.Frames.size() >= static_cast<size_t>(L.Header.NumFrames));
  const Bytes Out = ViewerLayoutOf(L, File);
  Check(Out.size() == L.ViewerSize && L.ViewerSize <= MaxViewerSize);
  CheckViewerReadsIt(L, File, Out);
  return 0;
}

#ifndef WIREPOSE_LIBFUZZER
int main(int ArgCount, char** Args) { return ReplayInputs(ArgCount, Args, LLVMFuzzerTestOneInput); }
#endif
