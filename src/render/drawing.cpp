#include "render/drawing.h"

#include <cerrno>
#include <cstring>

#include "graphics/bgi.h"
#include "graphics/display.h"
#include "graphics/graphics_mode.h"
#include "model/later_layout.h"
#include "platform/events.h"
#include "platform/fatal_stop.h"
#include "platform/memory_file.h"
#include "shell/keyboard_commands.h"
#include "shell/main_loop.h"
#include "view3d/view_state.h"

namespace {

struct FatalStopped {
  int ErrorNumber;
};

[[noreturn]] void ThrowFatalStop(int ErrorNumber) { throw FatalStopped{ErrorNumber}; }

// LoadModel on the bytes through a file in memory, which the reader opens by its name; the file
// goes once the reader has its own descriptor.
std::optional<LoadOutcome> LoadFromMemory(Model& M, std::span<const uint8_t> Bytes) {
  std::optional<MemoryFile> File = OpenMemoryFile(Bytes);
  if (!File) return std::nullopt;
  const LoadOutcome Outcome = LoadModel(M, File->Name);
  ReleaseMemoryFile(*File);
  return Outcome;
}

// The line for a fatal stop with ErrorNumber while Frame loads.
std::string FrameProblem(int32_t Frame, int ErrorNumber) {
  const std::string Named = "frame " + std::to_string(Frame);
  if (ErrorNumber == 100)
    return Named + " is not in the file whole (the viewer stops there with Runtime error 100)";
  return Named + " cannot be read: " + std::strerror(ErrorNumber);
}

// The viewer's passes, from S.Start when given, each page from the last key on handed to Take
// until it returns false (the picture cannot be made), DrawnFrom the state each pass starts from;
// the frame that S.Start names or the keys step to that the file does not hold, or nothing.
std::string RunPasses(const RenderSettings& S, View& V, Model& M, ViewPoint& DrawnFrom,
                      const PageTaker& Take) {
  if (S.Start) {
    try {
      StartFrom(V, M, *S.Start);
    } catch (const FatalStopped& Stop) {
      return FrameProblem(S.Start->Frame, Stop.ErrorNumber);
    }
  }
  bool QuitRequested = false;
  ClearWaitingInput();
  for (const PcKey& Key : S.Keys) {
    const std::optional<int32_t> Target = Key.Extended ? std::nullopt : FrameKeyTarget(Key.Code, M);
    BufferKey(Key);
    DrawnFrom = ViewPointOf(V, M.CurrentFrame);
    try {
      RunLoopPass(V, M, QuitRequested);
    } catch (const FatalStopped& Stop) {
      return FrameProblem(Target.value_or(M.CurrentFrame), Stop.ErrorNumber);
    }
  }
  for (int64_t K = 0; K <= S.Frames; ++K) {
    DrawnFrom = ViewPointOf(V, M.CurrentFrame);
    RunLoopPass(V, M, QuitRequested);
    if ((S.Kind == PictureKind::Animation || K == S.Frames) &&
        !Take(PagePixels(VisualPage()), CurrentPalette()))
      break;
  }
  return {};
}

}  // namespace

std::optional<std::string> LoadForRendering(const std::string& Name, std::span<const uint8_t> Bytes,
                                            Model& M) {
  const ChosenLayout Chosen = ChooseLayout(Bytes);
  std::optional<LoadOutcome> Outcome;
  switch (Chosen.Choice) {
    case LayoutChoice::Refused: return Chosen.Refusal;
    case LayoutChoice::Converted:
      if (!(Outcome = LoadFromMemory(M, ViewerLayoutOf(Chosen.Model, Bytes))))
        return "cannot hold the converted model in memory: " + std::string(std::strerror(errno));
      break;
    case LayoutChoice::AsItIs:
      if (Name == "-" && !(Outcome = LoadFromMemory(M, Bytes)))
        return "cannot hold the model in memory: " + std::string(std::strerror(errno));
      break;
  }
  if (!Outcome) Outcome = LoadModel(M, Name);
  switch (*Outcome) {
    case LoadOutcome::Loaded: return std::nullopt;
    case LoadOutcome::OpenFailed: return "cannot be opened as the viewer opens it";
    case LoadOutcome::Invalid: break;
  }
  return "the model is invalid: " + InvalidReasonOfLoad(M);
}

Drawn DrawPasses(Model& M, const RenderSettings& S, const PageTaker& Take) {
  Drawn Out;
  if (std::string Problem = StartHeadlessPages(); !Problem.empty()) {
    Out.InputProblem = std::move(Problem);
    return Out;
  }
  SetFatalStopHandler(ThrowFatalStop);
  View V;
  ResetView(V);
  StartView(V, M.Header);
  Out.InputProblem = RunPasses(S, V, M, Out.DrawnFrom, Take);
  SetFatalStopHandler(nullptr);
  StopGraphics();
  return Out;
}

Thumbnail DrawThumbnail(Model& M, const RenderSettings& S) {
  Thumbnail Out;
  bool Blank = false;
  Out.From = DrawPasses(M, S, [&](PageView Page, const Palette& Colours) {
    Blank = ShowsNothing(Page, Colours);
    if (!Blank) Out.Greys = ThumbnailGreys(Page, Colours, S.ThumbnailSize);
    return true;
  });
  if (Out.From.InputProblem.empty() && Blank) Out.From.InputProblem = NothingToDraw;
  if (!Out.From.InputProblem.empty()) Out.Greys.clear();
  return Out;
}
