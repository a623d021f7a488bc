// Any bytes as wirepose-render's input, with any keys: the load from either layout (a later one
// converted in memory), the viewer's passes with the keys, and the picture encoded. The last byte
// chooses the picture (PNG, animation, thumbnail or a PNG after the keys that frame the model, its
// scale and the frames after the keys); the seven before it are keys, so one input is one run of
// the program. A frame the keys step to that the file lacks ends the run with its reason, as the
// program does.
//
// Built with libFuzzer when WIREPOSE_LIBFUZZER is on; otherwise a plain program that replays
// its inputs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "render/framing.h"
#include "render/rendering.h"
#include "replay.h"
#include "shell/keyboard_commands.h"

namespace {

constexpr size_t KeyBytes = 7;
constexpr std::string_view KeyCharacters = "0123456789+-HPKMQIhpkmqi \\";

void Check(bool Holds) {
  if (!Holds) std::abort();
}

// The settings the last byte stands for: bits 0-1 the kind (3: a PNG framed first), bit 2 the
// scale, bits 3-5 the frames after the keys, bits 6-7 the thumbnail's size.
RenderSettings SettingsOf(uint8_t Byte) {
  RenderSettings S;
  static constexpr PictureKind Kinds[] = {PictureKind::Png, PictureKind::Animation,
                                          PictureKind::Thumbnail, PictureKind::Png};
  S.Kind = Kinds[Byte & 3];
  S.Scale = 1 + (Byte >> 2 & 1);
  S.Frames = Byte >> 3 & 7;
  S.ThumbnailSize = MinThumbnailSize << (Byte >> 6);
  return S;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> File(Data, Size);
  RenderSettings S = SettingsOf(Size > 0 ? Data[Size - 1] : 0);
  for (size_t I = Size - std::min(Size, KeyBytes + 1); I + 1 < Size; ++I) {
    const std::optional<PcKey> Key = KeyOf(KeyCharacters[Data[I] % KeyCharacters.size()]);
    Check(Key.has_value());
    S.Keys.push_back(*Key);
  }
  auto M = std::make_unique<Model>();  // all zero, as the program's model starts
  if (const std::optional<std::string> Problem = LoadForRendering("-", File, *M)) {
    Check(!Problem->empty());
  } else {
    if (Size > 0 && (Data[Size - 1] & 3) == 3) {
      std::vector<PcKey> Framing;
      for (const char C : FitKeys(*M)) {
        const std::optional<PcKey> Key = KeyOf(C);
        Check(Key.has_value() && std::string_view("+-KMQI").find(C) != std::string_view::npos);
        Framing.push_back(*Key);
      }
      S.Keys.insert(S.Keys.begin(), Framing.begin(), Framing.end());
    }
    const Rendering R = RenderModel(*M, S);
    if (R.InputProblem.empty() && R.PictureProblem.empty()) {
      const std::string_view Signature = S.Kind == PictureKind::Animation ? "GIF89a" : "\x89PNG";
      Check(R.Bytes.size() > Signature.size() &&
            std::memcmp(R.Bytes.data(), Signature.data(), Signature.size()) == 0);
    } else {
      Check(R.Bytes.empty());
    }
  }
  if (M->ModelFile.Fd >= 0) CloseFile(M->ModelFile);
  return 0;
}

#ifndef WIREPOSE_LIBFUZZER
int main(int ArgCount, char** Args) { return ReplayInputs(ArgCount, Args, LLVMFuzzerTestOneInput); }
#endif
