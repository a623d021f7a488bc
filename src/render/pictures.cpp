#include "render/pictures.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

using Rgb8 = std::array<uint8_t, 3>;

Rgb8 Shown8(const Rgb& C) { return {EightBit(C.R), EightBit(C.G), EightBit(C.B)}; }

struct PngWriting {
  PictureBytes Bytes;
  char Problem[256] = {};
};

void AppendPngBytes(png_structp Png, png_bytep Data, size_t Length) {
  auto* W = static_cast<PngWriting*>(png_get_io_ptr(Png));
  W->Bytes.insert(W->Bytes.end(), Data, Data + Length);
}

// libpng's failures end the writing here with their text, instead of on standard error.
[[noreturn]] void StopPng(png_structp Png, png_const_charp Message) {
  auto* W = static_cast<PngWriting*>(png_get_error_ptr(Png));
  std::snprintf(W->Problem, sizeof W->Problem, "%s", Message);
  png_longjmp(Png, 1);
}
void IgnorePngWarning(png_structp, png_const_charp) {}

// The PNG of the rows, each as the file stores it, with a palette where one is given. Run-length
// matching without filters: the pictures are mostly runs of black, and this is several times
// faster than the default for the same size, or smaller. Nothing here may need a destructor
// between setjmp and the end, since libpng leaves by longjmp.
bool WriteRows(png_structp Png, png_infop Info, uint32_t Width, int BitDepth, int ColourType,
               const std::vector<png_color>& Colours, const std::vector<png_bytep>& Rows) {
  if (setjmp(png_jmpbuf(Png)) != 0) return false;
  png_set_IHDR(Png, Info, Width, static_cast<uint32_t>(Rows.size()), BitDepth, ColourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!Colours.empty()) png_set_PLTE(Png, Info, Colours.data(), static_cast<int>(Colours.size()));
  png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(Png, Z_RLE);
  png_set_compression_level(Png, 1);
  png_write_info(Png, Info);
  png_write_rows(Png, const_cast<png_bytepp>(Rows.data()), static_cast<uint32_t>(Rows.size()));
  png_write_end(Png, nullptr);
  return true;
}

Encoded WritePng(uint32_t Width, int BitDepth, int ColourType,
                 const std::vector<png_color>& Colours, const std::vector<png_bytep>& Rows) {
  PngWriting W;
  Encoded Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &W, StopPng, IgnorePngWarning);
  png_infop Info = Png != nullptr ? png_create_info_struct(Png) : nullptr;
  if (Info == nullptr) {
    Out.Problem = "cannot encode the PNG: out of memory";
  } else {
    png_set_write_fn(Png, &W, AppendPngBytes, nullptr);
    if (WriteRows(Png, Info, Width, BitDepth, ColourType, Colours, Rows)) {
      Out.Bytes = std::move(W.Bytes);
    } else {
      Out.Problem = std::string("cannot encode the PNG: ") + W.Problem;
    }
  }
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

// Hands the bytes gathered to the sink; false, with the sink's reason as the problem, when it
// cannot take them.
bool HandOn(Animation& A) {
  if (A.Bytes.empty()) return true;
  std::optional<std::string> Refused;
  try {
    Refused = A.Sink(A.Bytes);
  } catch (const std::bad_alloc&) {
    Refused = "the GIF needs more memory than this process may have";
  }
  A.Bytes.clear();
  if (Refused && A.Problem.empty()) A.Problem = std::move(*Refused);
  return !Refused;
}

// No exception may cross giflib: bytes that cannot be held or handed on are a short write, which
// ends the GIF with this problem first.
int AppendGifBytes(GifFileType* Gif, const GifByteType* Data, int Length) {
  auto* A = static_cast<Animation*>(Gif->UserData);
  try {
    A->Bytes.insert(A->Bytes.end(), Data, Data + Length);
  } catch (const std::bad_alloc&) {
    if (A->Problem.empty()) A->Problem = "the GIF needs more memory than this process may have";
    return 0;
  }
  if (A->Sink && A->Bytes.size() >= SinkPart && !HandOn(*A)) return 0;
  return Length;
}

ColorMapObject* ColourMapOf(const Palette& Colours) {
  std::array<GifColorType, ColourCount> Entries = {};
  for (size_t I = 0; I < Entries.size(); ++I) {
    const Rgb8 C = Shown8(Colours[I]);
    Entries[I] = {C[0], C[1], C[2]};
  }
  return GifMakeMapObject(ColourCount, Entries.data());
}

bool SameShown(const Palette& A, const Palette& B) {
  for (size_t I = 0; I < A.size(); ++I)
    if (Packed(A[I]) != Packed(B[I])) return false;
  return true;
}

void Fail(Animation& A, const char* What, int Error) {
  if (A.Problem.empty()) A.Problem = std::string(What) + ": " + GifErrorString(Error);
}

}  // namespace

Encoded IndexedPng(PageView Page, const Palette& Colours, int Scale) {
  std::vector<png_color> Map;
  for (const Rgb& C : Colours) {
    const Rgb8 E = Shown8(C);
    Map.push_back({E[0], E[1], E[2]});
  }
  // Two page pixels a byte, the first in the high half; each row Scale times.
  const size_t Packed = static_cast<size_t>(ScreenWidth * Scale / 2);
  std::vector<uint8_t> Pixels(Packed * ScreenHeight);
  std::vector<png_bytep> Rows;
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    const uint8_t* From = &Page[static_cast<size_t>(Y) * ScreenWidth];
    uint8_t* To = &Pixels[static_cast<size_t>(Y) * Packed];
    if (Scale == 1) {
      for (size_t X = 0; X < Packed; ++X)
        To[X] = static_cast<uint8_t>(From[2 * X] << 4 | (From[2 * X + 1] & 0x0F));
    } else {
      for (size_t X = 0; X < Packed; ++X) To[X] = static_cast<uint8_t>(From[X] * 0x11);
    }
    Rows.insert(Rows.end(), static_cast<size_t>(Scale), To);
  }
  return WritePng(static_cast<uint32_t>(ScreenWidth * Scale), 4, PNG_COLOR_TYPE_PALETTE, Map, Rows);
}

Encoded ThumbnailPng(std::span<const uint8_t> Greys, int Size) {
  const auto [Width, Height] = ThumbnailDimensions(Size);
  std::vector<uint8_t> Pixels(Greys.size() * 3);
  for (size_t I = 0; I < Greys.size(); ++I) std::fill_n(&Pixels[I * 3], 3, Greys[I]);
  const size_t Columns = static_cast<size_t>(Width);
  std::vector<png_bytep> Rows;
  for (size_t Y = 0; Y < static_cast<size_t>(Height); ++Y) Rows.push_back(&Pixels[Y * Columns * 3]);
  return WritePng(static_cast<uint32_t>(Width), 8, PNG_COLOR_TYPE_RGB, {}, Rows);
}

void StartAnimation(Animation& A, int Scale, PictureSink Sink) {
  A = Animation{};
  A.Scale = Scale;
  A.Sink = std::move(Sink);
  if (A.Sink) A.Bytes.reserve(SinkPart + 256);  // giflib writes at most 256 bytes at once
  A.Shown.assign(PageSize, 0);
  A.Rows.assign(static_cast<size_t>(ScreenWidth * Scale), 0);
  int Error = 0;
  A.Gif = EGifOpen(&A, AppendGifBytes, &Error);
  if (A.Gif == nullptr) Fail(A, "cannot start the GIF", Error);
}

void AddPicture(Animation& A, PageView Page, const Palette& Colours) {
  if (A.Gif == nullptr || !A.Problem.empty()) return;
  GifFileType* Gif = A.Gif;
  const int Scale = A.Scale;
  if (A.Pictures == 0) {
    // The screen, its colours from the first picture, and the loop for ever.
    A.First = Colours;
    ColorMapObject* Map = ColourMapOf(Colours);
    EGifSetGifVersion(Gif, true);
    const bool Started =
        Map != nullptr &&
        EGifPutScreenDesc(Gif, ScreenWidth * Scale, ScreenHeight * Scale, 8, 0, Map) == GIF_OK;
    GifFreeMapObject(Map);
    static const GifByteType Netscape[] = "NETSCAPE2.0";
    static const GifByteType Loop[] = {1, 0, 0};  // sub-block 1: repeat count 0, for ever
    if (!Started || EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(Gif, 11, Netscape) != GIF_OK ||
        EGifPutExtensionBlock(Gif, sizeof Loop, Loop) != GIF_OK ||
        EGifPutExtensionTrailer(Gif) != GIF_OK) {
      return Fail(A, "cannot start the GIF", Gif->Error);
    }
  }
  // The rectangle of page pixels whose shown colour changed; all of the first picture. A
  // picture like the last one keeps a single pixel, since every picture needs one.
  int Top = ScreenHeight, Bottom = -1, Left = ScreenWidth, Right = -1;
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    for (int X = 0; X < ScreenWidth; ++X) {
      const size_t At = static_cast<size_t>(Y) * ScreenWidth + static_cast<size_t>(X);
      const uint32_t Colour = Packed(Colours[Page[At]]);
      if (A.Pictures > 0 && Colour == A.Shown[At]) continue;
      A.Shown[At] = Colour;
      Top = std::min(Top, Y);
      Bottom = Y;
      Left = std::min(Left, X);
      Right = std::max(Right, X);
    }
  }
  if (Bottom < 0) Top = Bottom = Left = Right = 0;
  GraphicsControlBlock Control = {};
  Control.DisposalMode = DISPOSE_DO_NOT;
  Control.DelayTime = AnimationDelay;
  Control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType Extension[4];
  const auto ExtensionSize = static_cast<int>(EGifGCBToExtension(&Control, Extension));
  // Colours other than the first picture's travel with the picture.
  ColorMapObject* Local = SameShown(Colours, A.First) ? nullptr : ColourMapOf(Colours);
  const int Width = (Right - Left + 1) * Scale;
  bool Written =
      EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, ExtensionSize, Extension) == GIF_OK &&
      EGifPutImageDesc(Gif, Left * Scale, Top * Scale, Width, (Bottom - Top + 1) * Scale, false,
                       Local) == GIF_OK;
  GifFreeMapObject(Local);
  for (int Y = Top; Written && Y <= Bottom; ++Y) {
    const uint8_t* From = &Page[static_cast<size_t>(Y) * ScreenWidth];
    for (int X = Left; X <= Right; ++X)
      std::fill_n(&A.Rows[static_cast<size_t>((X - Left) * Scale)], Scale, From[X]);
    for (int K = 0; Written && K < Scale; ++K)
      Written = EGifPutLine(Gif, A.Rows.data(), Width) == GIF_OK;
  }
  if (!Written) return Fail(A, "cannot write the GIF", Gif->Error);
  ++A.Pictures;
}

Encoded FinishAnimation(Animation& A) {
  Encoded Out;
  if (A.Gif != nullptr) {
    int Error = 0;
    if (EGifCloseFile(A.Gif, &Error) != GIF_OK) Fail(A, "cannot finish the GIF", Error);
    A.Gif = nullptr;
  }
  if (A.Sink && A.Problem.empty()) HandOn(A);
  Out.Problem = A.Problem;
  if (Out.Problem.empty() && !A.Sink) Out.Bytes = std::move(A.Bytes);
  return Out;
}
