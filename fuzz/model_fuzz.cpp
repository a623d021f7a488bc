// Any bytes as a model file, taken through the whole path from file to pixels: the load as the
// driver does it, the header report, and a run of key commands with a frame drawn after each.
// The commands come from the input's last bytes, so one input is one viewing session. A fatal
// stop (a frame the file does not hold in full) ends the session, not the process.
//
// Built with libFuzzer when WIREPOSE_LIBFUZZER is on; otherwise a plain program that replays
// its inputs.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "model/model_file.h"
#include "platform/fatal_stop.h"
#include "replay.h"
#include "shell/header_report.h"
#include "shell/keyboard_commands.h"
#include "view3d/frame_renderer.h"
#include "view3d/view_state.h"

namespace {

constexpr size_t KeyBytes = 8;  // the last bytes of an input, one command each

struct FatalStopped {
  int ErrorNumber;
};

[[noreturn]] void ThrowFatalStop(int ErrorNumber) { throw FatalStopped{ErrorNumber}; }

// Pages on the headless display, as the benchmarks draw: nothing is presented or paced.
void StartPages() {
  UseHeadlessDisplay(true);
  StartGraphics();
  SetFatalStopHandler(ThrowFatalStop);
}

// One byte: a command, done 1 to 8 times, then one frame drawn.
void PerformKeyByte(uint8_t Byte, View& V, Model& M) {
  const std::span<const uint8_t> Commands = CommandCodes();
  const uint8_t Code = Commands[Byte % Commands.size()];
  const int Times = 1 + (Byte / Commands.size()) % 8;
  bool QuitRequested = false;
  for (int I = 0; I < Times; ++I) PerformCommand(Code, V, M, QuitRequested);
  DrawModelFrame(V, M);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartPages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const int Fd = memfd_create("model", MFD_CLOEXEC);
  if (Fd < 0) std::abort();
  if (write(Fd, Data, Size) != static_cast<ssize_t>(Size)) std::abort();
  auto M = std::make_unique<Model>();  // all zero, as the driver's model starts
  View V;
  if (LoadModel(*M, "/proc/self/fd/" + std::to_string(Fd)) == LoadOutcome::Loaded) {
    const ModelHeader& H = M->Header;
    if (HeaderReportText(H).empty()) std::abort();
    StartView(V, H);
    try {
      DrawModelFrame(V, *M);
      for (size_t I = Size - std::min(Size, KeyBytes); I < Size; ++I)
        PerformKeyByte(Data[I], V, *M);
    } catch (const FatalStopped& Stop) {
      if (Stop.ErrorNumber == 0) std::abort();  // a stop always carries its reason
    }
    CloseModel(*M);
  } else {
    CloseFile(M->ModelFile);
  }
  close(Fd);
  return 0;
}

#ifndef WIREPOSE_LIBFUZZER
int main(int ArgCount, char** Args) {
  StartPages();
  const int Result = ReplayInputs(ArgCount, Args, LLVMFuzzerTestOneInput);
  StopGraphics();
  return Result;
}
#endif
