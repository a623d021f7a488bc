#include "render/pictures.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Rgb8 = std::array<uint8_t, 3>;

Rgb8 Shown8(const Rgb& C) { return {EightBit(C.R), EightBit(C.G), EightBit(C.B)}; }

// Writes the image from Pixels (rows of Stride bytes) into memory in one pass: the buffer is the
// largest the image can take, cut to what was written.
Encoded WritePng(png_image& Image, const void* Pixels, png_int_32 Stride, const void* Colours) {
  Encoded Out;
  Image.version = PNG_IMAGE_VERSION;
  Image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t Size = PNG_IMAGE_PNG_SIZE_MAX(Image);
  Out.Bytes.resize(Size);
  if (png_image_write_to_memory(&Image, Out.Bytes.data(), &Size, 0, Pixels, Stride, Colours) == 0) {
    Out.Problem = std::string("cannot encode the PNG: ") + Image.message;
    Out.Bytes.clear();
  } else {
    Out.Bytes.resize(Size);
  }
  png_image_free(&Image);
  return Out;
}

// A grey level (0..255) for each colour as shown: its luma, rounded.
std::array<uint32_t, ColourCount> GreyLevels(const Palette& Colours) {
  std::array<uint32_t, ColourCount> Grey = {};
  for (size_t I = 0; I < Grey.size(); ++I) {
    const Rgb8 C = Shown8(Colours[I]);
    Grey[I] = (299 * uint32_t{C[0]} + 587 * uint32_t{C[1]} + 114 * uint32_t{C[2]} + 500) / 1000;
  }
  return Grey;
}

// How each target pixel along one axis covers the source pixels: the source pixel x spans
// [x T, (x + 1) T) and target pixel j spans [j S, (j + 1) S) in a unit of 1 / (S T) of the axis,
// for S source and T target pixels. Each target pixel's weights add up to S.
struct Cover {
  int Source;
  uint32_t Weight;
};
std::vector<std::vector<Cover>> Covers(int S, int T) {
  std::vector<std::vector<Cover>> All(static_cast<size_t>(T));
  for (int J = 0; J < T; ++J) {
    const int64_t Lo = int64_t{J} * S;
    const int64_t Hi = Lo + S;
    for (int64_t X = Lo / T; X < S && X * T < Hi; ++X) {
      const int64_t Overlap = std::min(Hi, (X + 1) * T) - std::max(Lo, X * T);
      if (Overlap > 0) All[static_cast<size_t>(J)].push_back({int(X), uint32_t(Overlap)});
    }
  }
  return All;
}

int AppendGifBytes(GifFileType* Gif, const GifByteType* Data, int Length) {
  auto* Out = static_cast<PictureBytes*>(Gif->UserData);
  Out->insert(Out->end(), Data, Data + Length);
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

uint32_t Packed(const Rgb& C) { return uint32_t{C.R} << 16 | uint32_t{C.G} << 8 | C.B; }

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
  std::array<png_byte, ColourCount* 3> Map = {};
  for (size_t I = 0; I < ColourCount; ++I) {
    const Rgb8 C = Shown8(Colours[I]);
    std::copy(C.begin(), C.end(), Map.begin() + static_cast<ptrdiff_t>(3 * I));
  }
  png_image Image = {};
  Image.width = static_cast<png_uint_32>(ScreenWidth * Scale);
  Image.height = static_cast<png_uint_32>(ScreenHeight * Scale);
  Image.format = PNG_FORMAT_RGB_COLORMAP;
  Image.colormap_entries = ColourCount;
  if (Scale == 1) return WritePng(Image, Page.data(), ScreenWidth, Map.data());
  const size_t Width = Image.width;
  std::vector<uint8_t> Pixels(Width * Image.height);
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    uint8_t* Row = &Pixels[static_cast<size_t>(Y * Scale) * Width];
    const uint8_t* From = &Page[static_cast<size_t>(Y) * ScreenWidth];
    for (int X = 0; X < ScreenWidth; ++X) std::fill_n(Row + X * Scale, Scale, From[X]);
    for (int K = 1; K < Scale; ++K) std::memcpy(Row + K * Width, Row, Width);
  }
  return WritePng(Image, Pixels.data(), static_cast<png_int_32>(Width), Map.data());
}

std::pair<int, int> ThumbnailDimensions(int Size) {
  return {Size, std::max(1, (ScreenHeight * Size + ScreenWidth / 2) / ScreenWidth)};
}

Encoded ThumbnailPng(PageView Page, const Palette& Colours, int Size) {
  const auto [Width, Height] = ThumbnailDimensions(Size);
  const std::array<uint32_t, ColourCount> Grey = GreyLevels(Colours);
  const auto Across = Covers(ScreenWidth, Width);
  const auto Down = Covers(ScreenHeight, Height);
  // Each page row averaged across into the thumbnail's columns, in units of 1 / ScreenWidth.
  std::vector<uint32_t> RowSums(static_cast<size_t>(ScreenHeight) * static_cast<size_t>(Width));
  for (int Y = 0; Y < ScreenHeight; ++Y) {
    const uint8_t* Row = &Page[static_cast<size_t>(Y) * ScreenWidth];
    uint32_t* Sums = &RowSums[static_cast<size_t>(Y) * static_cast<size_t>(Width)];
    for (size_t J = 0; J < Across.size(); ++J) {
      uint32_t Sum = 0;
      for (const Cover& C : Across[J]) Sum += Grey[Row[C.Source]] * C.Weight;
      Sums[J] = Sum;
    }
  }
  const uint64_t Whole = uint64_t{ScreenWidth} * ScreenHeight;
  std::vector<uint8_t> Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3);
  for (size_t I = 0; I < Down.size(); ++I) {
    for (size_t J = 0; J < static_cast<size_t>(Width); ++J) {
      uint64_t Sum = 0;
      for (const Cover& C : Down[I])
        Sum += uint64_t{RowSums[static_cast<size_t>(C.Source) * static_cast<size_t>(Width) + J]} *
               C.Weight;
      const auto Level = static_cast<uint8_t>((Sum + Whole / 2) / Whole);
      std::fill_n(&Pixels[(I * static_cast<size_t>(Width) + J) * 3], 3, Level);
    }
  }
  png_image Image = {};
  Image.width = static_cast<png_uint_32>(Width);
  Image.height = static_cast<png_uint_32>(Height);
  Image.format = PNG_FORMAT_RGB;
  return WritePng(Image, Pixels.data(), Width * 3, nullptr);
}

void StartAnimation(Animation& A, int Scale) {
  A = Animation{};
  A.Scale = Scale;
  A.Shown.assign(PageSize, 0);
  A.Rows.assign(static_cast<size_t>(ScreenWidth * Scale), 0);
  int Error = 0;
  A.Gif = EGifOpen(&A.Bytes, AppendGifBytes, &Error);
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
  Out.Problem = A.Problem;
  if (Out.Problem.empty()) Out.Bytes = std::move(A.Bytes);
  return Out;
}
