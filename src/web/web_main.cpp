// The viewer on a web page: the page puts the model in the run's own files, under its name, and
// starts the run on it, from the model's first view or from a linked view (a second argument, the
// text of a view point). A file with the later layout's structure is shown as its conversion, as
// wirepose-open shows it; one that the converter refuses for what it holds ends with the
// converter's line. The page's keys and the link it keeps go through the functions below, and
// the gallery's thumbnails, drawn by an instance that runs no viewer.
#include <emscripten.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/bgi.h"
#include "graphics/graphics_mode.h"
#include "model/later_layout.h"
#include "model/model_writer.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/process_exit.h"
#include "render/drawing.h"
#include "render/framing.h"
#include "shell/driver.h"
#include "shell/keyboard_commands.h"
#include "view3d/frame_renderer.h"
#include "view3d/view_state.h"
#include "view3d/view_text.h"

namespace {

constexpr ExitCode ConversionRefused = static_cast<ExitCode>(1);  // the converter's exit code

Bytes ReadWhole(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// Puts the converted copy in place of a later-layout file, or ends the run with the converter's
// line, as ChooseLayout says; any other file is left for the viewer to read as it reads every
// file.
void ConvertIfLater(const std::string& Name) {
  const Bytes File = ReadWhole(Name);
  const ChosenLayout Chosen = ChooseLayout(File);
  switch (Chosen.Choice) {
    case LayoutChoice::AsItIs: return;
    case LayoutChoice::Refused:
      WriteLine(ConverterRefusal(Name, Chosen.Refusal));
      EndProcess(ConversionRefused);
    case LayoutChoice::Converted:
      if (WriteFile(Name, ViewerLayoutOf(Chosen.Model, File))) return;
      WriteLine(ConverterRefusal(Name, "cannot hold the converted model in memory"));
      EndProcess(ConversionRefused);
  }
}

// The state the pass being drawn started from: the view of the picture it shows.
ViewPoint PassStart;

void KeepPassStart(const View& State, const Model& M) {
  PassStart = ViewPointOf(State, M.CurrentFrame);
}

}  // namespace

int main(int ArgCount, char** Args) {
  if (ArgCount >= 2) ConvertIfLater(Args[1]);
  RunHooks Hooks = {.BeforePass = KeepPassStart};
  if (ArgCount >= 3) Hooks.Start = ReadViewText(Args[2]);  // the page has read it once already
  RunProgram(ArgCount, Args, Hooks);
}

// Whether Text is a view point's text, which a run can start from.
extern "C" EMSCRIPTEN_KEEPALIVE int WebReadsView(const char* Text) {
  return ReadViewText(Text) ? 1 : 0;
}

// The text of the view point the pass being drawn started from.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebPassView() {
  static std::string Text;
  Text = ViewText(PassStart);
  return Text.c_str();
}

// Why the file Name is invalid, as wirepose-render words it, for a run that ended so.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebInvalidReason(const char* Name) {
  static Model M;  // too large for the stack
  static std::string Reason;
  M = Model{};
  LoadModel(M, Name);
  Reason = InvalidReasonOfLoad(M);
  if (M.ModelFile.Fd >= 0) CloseFile(M.ModelFile);
  return Reason.c_str();
}

// A character of a link's keys given to the run as its key: 1 buffered, 2 dropped, 0 not a key.
extern "C" EMSCRIPTEN_KEEPALIVE int WebTypedKey(int Character) {
  const std::optional<PcKey> Key = KeyOf(static_cast<char>(Character));
  if (!Key) return 0;
  return BufferKey(*Key) ? 1 : 2;
}

// The frame benchmark beside the native one, drawn as BM_DrawFrame draws its frames: Count frames
// of the model file Name on pages that no canvas shows, the view taking in turn the model's first
// four orientations, each a hundredth of a radian on from the last; the microseconds a frame
// took, or -1 when the model cannot be loaded. For an instance that runs no viewer.
extern "C" EMSCRIPTEN_KEEPALIVE double WebDrawFrames(const char* Name, int Count) {
  static Model M;  // too large for the stack
  if (LoadModel(M, Name) != LoadOutcome::Loaded || Count < 1) return -1;
  if (!StartHeadlessPages().empty()) return -1;
  View V;
  StartView(V, M.Header);
  std::array<std::array<Row3, 3>, 4> Bases;
  View Turning = V;
  Turning.SpinX = 0.01f;
  for (auto& Basis : Bases) {
    Basis = Turning.ViewBasis;
    TurnView(Turning);
  }
  SetFillStyle(SolidFill, 0);
  const double Start = emscripten_get_now();
  for (int K = 0; K < Count; ++K) {
    V.ViewBasis = Bases[static_cast<size_t>(K) % Bases.size()];
    DrawModelFrame(V, M);
  }
  return (emscripten_get_now() - Start) * 1000 / Count;
}

namespace {
std::string ThumbnailProblem;  // why the last thumbnail asked for was not made
}

// The thumbnail of the model file Name that fits Size x Size, drawn as the desktop's thumbnailer
// draws it (wirepose-render -f --turn --fit --thumbnail Size): the RGBA bytes of its pixels, as
// many as ThumbnailDimensions(Size) gives, or null when it is not made, WebThumbnailProblem then
// saying why in the renderer's words. For an instance that runs no viewer.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* WebThumbnail(const char* Name, int Size) {
  static Model M;  // too large for the stack
  static std::vector<uint8_t> Pixels;
  Pixels.clear();
  ThumbnailProblem.clear();
  if (Size < MinThumbnailSize || Size > MaxThumbnailSize) {
    ThumbnailProblem = "the size is from " + std::to_string(MinThumbnailSize) + " to " +
                       std::to_string(MaxThumbnailSize);
    return nullptr;
  }
  M = Model{};
  const Bytes File = ReadWhole(Name);
  if (std::optional<std::string> Problem = LoadForRendering(Name, File, M)) {
    ThumbnailProblem = std::move(*Problem);
  } else {
    RenderSettings S = {.Kind = PictureKind::Thumbnail, .ThumbnailSize = Size};
    for (const char C : TurnAndFitKeys(M, true, true)) S.Keys.push_back(KeyOf(C).value());
    Thumbnail Made = DrawThumbnail(M, S);
    ThumbnailProblem = std::move(Made.From.InputProblem);
    for (const uint8_t Grey : Made.Greys) Pixels.insert(Pixels.end(), {Grey, Grey, Grey, 255});
  }
  if (M.ModelFile.Fd >= 0) CloseFile(M.ModelFile);
  return ThumbnailProblem.empty() ? Pixels.data() : nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* WebThumbnailProblem() {
  return ThumbnailProblem.c_str();
}

// The height of the thumbnail WebThumbnail makes at Size.
extern "C" EMSCRIPTEN_KEEPALIVE int WebThumbnailHeight(int Size) {
  return ThumbnailDimensions(Size).second;
}
