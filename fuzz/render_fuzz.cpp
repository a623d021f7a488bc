// Any bytes as wirepose-render's input, with any keys, from the first view or any view point: the
// load from either layout (a later one converted in memory), the viewer's passes with the keys,
// and the picture encoded. The last byte chooses the picture (PNG, animation, thumbnail or a PNG
// after the keys that frame the model, its scale, the frames after the keys, and for a PNG or an
// animation whether the passes start from a view point); the seven bytes before it are keys, and
// the 70 before those the view point's bits, read through its text, when it is chosen and the
// input holds them (all of them still part of the file); so one input is one run of the program.
// A frame the keys step to, or the view point names, that the file lacks ends the run with its
// reason, as the program does, and so does a thumbnail (only a thumbnail) of a page that shows
// nothing. The view point the last pass started from must come back, bit for bit, from its text.
//
// Built with libFuzzer when WIREPOSE_LIBFUZZER is on; otherwise a plain program that replays
// its inputs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/framing.h"
#include "render/rendering.h"
#include "replay.h"
#include "shell/keyboard_commands.h"
#include "view3d/view_text.h"

namespace {

constexpr size_t KeyBytes = 7;
constexpr size_t ViewBytes = 3 * 2 + 16 * 4;  // ViewCenter's int16s, the 15 floats, the frame
constexpr std::string_view KeyCharacters = "0123456789+-HPKMQIhpkmqi \\";

void Check(bool Holds) {
  if (!Holds) std::abort();
}

// The settings the last byte stands for: bits 0-1 the kind (3: a PNG framed first), bit 2 the
// scale, bits 3-5 the frames after the keys, bits 6-7 the thumbnail's size. Bit 7 of a PNG or an
// animation not framed asks for a view point (see StartsFromView).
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

bool StartsFromView(uint8_t Byte) { return (Byte & 3) <= 1 && (Byte & 0x80) != 0; }

// The text of the view point whose groups hold Bytes, each group's bytes high first.
std::string ViewTextOf(std::span<const uint8_t> Bytes) {
  constexpr std::string_view Digits = "0123456789abcdef";
  std::string Text;
  for (size_t At = 0; At < ViewBytes; ++At) {
    if (At > 0 && (At < 6 ? At % 2 == 0 : (At - 6) % 4 == 0)) Text += '.';
    Text += Digits[Bytes[At] >> 4];
    Text += Digits[Bytes[At] & 15];
  }
  return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> File(Data, Size);
  const uint8_t Last = Size > 0 ? Data[Size - 1] : 0;
  RenderSettings S = SettingsOf(Last);
  if (StartsFromView(Last) && Size >= ViewBytes + KeyBytes + 1) {
    const std::string Text = ViewTextOf(File.subspan(Size - KeyBytes - 1 - ViewBytes, ViewBytes));
    S.Start = ReadViewText(Text);
    Check(S.Start.has_value() && ViewText(*S.Start) == Text);
  }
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
    const bool Made = R.InputProblem.empty() && R.PictureProblem.empty();
    const bool Blank = R.InputProblem == NothingToDraw;
    Check(!Blank || S.Kind == PictureKind::Thumbnail);
    if (Made) {
      const std::string_view Signature = S.Kind == PictureKind::Animation ? "GIF89a" : "\x89PNG";
      Check(R.Bytes.size() > Signature.size() &&
            std::memcmp(R.Bytes.data(), Signature.data(), Signature.size()) == 0);
    } else {
      Check(R.Bytes.empty());
    }
    if (Made || Blank) {
      const std::optional<ViewPoint> Told = ReadViewText(ViewText(R.DrawnFrom));
      Check(Told && SameView(Told->Numbers, R.DrawnFrom.Numbers) &&
            Told->Frame == R.DrawnFrom.Frame);
    }
  }
  if (M->ModelFile.Fd >= 0) CloseFile(M->ModelFile);
  return 0;
}

#ifndef WIREPOSE_LIBFUZZER
int main(int ArgCount, char** Args) { return ReplayInputs(ArgCount, Args, LLVMFuzzerTestOneInput); }
#endif
