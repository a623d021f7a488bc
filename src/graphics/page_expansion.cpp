#include "graphics/page_expansion.h"

#include <immintrin.h>

#include <cstring>

#include "graphics/processor.h"

namespace {

uint8_t* RowOf(const PictureMemory& Picture, int Y) { return Picture.TopLeft + Y * Picture.Pitch; }

// Columns Left .. Right - 1 of a page row through the colour table into a 32-bit surface row of
// the page's width.
void ExpandRow32(const uint8_t* Source, uint32_t* Target, const uint32_t* Colours, int Left,
                 int Right) {
  for (int X = Left; X < Right; ++X) Target[X] = Colours[Source[X]];
}

// A whole page row at any pixel size and any picture width, through the column map.
void ExpandRowMapped(const uint8_t* Source, uint8_t* Target, const uint32_t* Colours,
                     std::span<const int> SourceColumn, int BytesPerPixel) {
  for (const int Column : SourceColumn) {
    std::memcpy(Target, &Colours[Source[Column]], static_cast<size_t>(BytesPerPixel));
    Target += BytesPerPixel;
  }
}

// The colour table as four planes of 16 bytes, one for each byte of a pixel.
struct ColourPlanes {
  __m128i Byte[4];
};

[[gnu::target("ssse3")]] ColourPlanes PlanesOf(const uint32_t* Colours) {
  alignas(16) uint8_t Planes[4][ColourCount];
  for (int C = 0; C < ColourCount; ++C) {
    for (int Byte = 0; Byte < 4; ++Byte)
      Planes[Byte][C] = static_cast<uint8_t>(Colours[C] >> (8 * Byte));
  }
  ColourPlanes Result;
  for (int Byte = 0; Byte < 4; ++Byte)
    Result.Byte[Byte] = _mm_load_si128(reinterpret_cast<const __m128i*>(Planes[Byte]));
  return Result;
}

// The colours of a block of page pixels, four pixels to a vector, in order: SSSE3's byte shuffle
// looks up each byte of their colours in a plane, and the four planes are woven into pixels.
[[gnu::target("ssse3"), gnu::always_inline]] inline void LookUpBlock(const ColourPlanes& Planes,
                                                                     const uint8_t* Source,
                                                                     __m128i (&Quads)[4]) {
  const __m128i Index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source));
  const __m128i B0 = _mm_shuffle_epi8(Planes.Byte[0], Index);
  const __m128i B1 = _mm_shuffle_epi8(Planes.Byte[1], Index);
  const __m128i B2 = _mm_shuffle_epi8(Planes.Byte[2], Index);
  const __m128i B3 = _mm_shuffle_epi8(Planes.Byte[3], Index);
  const __m128i Low01 = _mm_unpacklo_epi8(B0, B1), High01 = _mm_unpackhi_epi8(B0, B1);
  const __m128i Low23 = _mm_unpacklo_epi8(B2, B3), High23 = _mm_unpackhi_epi8(B2, B3);
  Quads[0] = _mm_unpacklo_epi16(Low01, Low23);
  Quads[1] = _mm_unpackhi_epi16(Low01, Low23);
  Quads[2] = _mm_unpacklo_epi16(High01, High23);
  Quads[3] = _mm_unpackhi_epi16(High01, High23);
}

// Columns Left .. Right - 1 (on block boundaries) of a page row into two rows of a 32-bit surface
// at twice its width, a block at a time, each pixel doubled and each output byte written once.
// The rows are written through the caches: the window system reads them right after, and on
// processors with a large shared cache it finds them there.
[[gnu::target("ssse3")]] void ExpandRowTwiceSsse3(const uint8_t* Source, uint32_t* Upper,
                                                  uint32_t* Lower, const uint32_t* Colours,
                                                  int Left, int Right) {
  const ColourPlanes Planes = PlanesOf(Colours);
  for (int X = Left; X < Right; X += Block) {
    __m128i Quads[4];
    LookUpBlock(Planes, Source + X, Quads);
    for (int Q = 0; Q < 4; ++Q) {  // pixels 4Q .. 4Q + 3, each twice
      const __m128i First = _mm_unpacklo_epi32(Quads[Q], Quads[Q]);
      const __m128i Second = _mm_unpackhi_epi32(Quads[Q], Quads[Q]);
      const int At = 2 * (X + 4 * Q);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Upper + At), First);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Upper + At + 4), Second);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Lower + At), First);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Lower + At + 4), Second);
    }
  }
}

// The same with AVX2: four pixels doubled in one permutation and stored 32 bytes at a time,
// half the stores.
[[gnu::target("avx2")]] void ExpandRowTwiceAvx2(const uint8_t* Source, uint32_t* Upper,
                                                uint32_t* Lower, const uint32_t* Colours, int Left,
                                                int Right) {
  const ColourPlanes Planes = PlanesOf(Colours);
  const __m256i Twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  for (int X = Left; X < Right; X += Block) {
    __m128i Quads[4];
    LookUpBlock(Planes, Source + X, Quads);
    for (int Q = 0; Q < 4; ++Q) {  // pixels 4Q .. 4Q + 3, each twice
      const __m256i Pixels = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(Quads[Q]), Twice);
      const int At = 2 * (X + 4 * Q);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Upper + At), Pixels);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Lower + At), Pixels);
    }
  }
}

void ExpandRowTwicePlain(const uint8_t* Source, uint32_t* Upper, uint32_t* Lower,
                         const uint32_t* Colours, int Left, int Right) {
  for (int X = Left; X < Right; ++X) {
    const uint32_t Value = Colours[Source[X]];
    Upper[2 * X] = Upper[2 * X + 1] = Lower[2 * X] = Lower[2 * X + 1] = Value;
  }
}

}  // namespace

int EvenScale(const PictureMemory& Picture) {
  if (Picture.BytesPerPixel != 4) return 0;
  if (Picture.Width == 2 * ScreenWidth && Picture.Height == 2 * ScreenHeight) return 2;
  return Picture.Width == ScreenWidth ? 1 : 0;  // and so Height == ScreenHeight: the page's aspect
}

void ExpandBoxes(PageView Page, const MappedColours& Colours, std::span<const PageBox> Boxes,
                 const PictureMemory& Picture) {
  const auto PageRow = [&Page](int Row) {
    return Page.data() + static_cast<ptrdiff_t>(Row) * ScreenWidth;
  };
  const auto Target = [&Picture](int Y) { return reinterpret_cast<uint32_t*>(RowOf(Picture, Y)); };
  if (EvenScale(Picture) == 2) {
    const auto Expand = MayUseAvx2()    ? ExpandRowTwiceAvx2
                        : MayUseSsse3() ? ExpandRowTwiceSsse3
                                        : ExpandRowTwicePlain;
    for (const PageBox& Box : Boxes) {
      for (int Row = Box.Top; Row <= Box.Bottom; ++Row)
        Expand(PageRow(Row), Target(2 * Row), Target(2 * Row + 1), Colours.data(), Box.Left,
               Box.Right);
    }
    return;
  }
  for (const PageBox& Box : Boxes) {
    for (int Row = Box.Top; Row <= Box.Bottom; ++Row)
      ExpandRow32(PageRow(Row), Target(Row), Colours.data(), Box.Left, Box.Right);
  }
}

void ExpandScaled(PageView Page, const MappedColours& Colours, std::span<const int> SourceColumn,
                  const PictureMemory& Picture) {
  const uint8_t* Previous = nullptr;
  int PreviousRow = -1;
  for (int Y = 0; Y < Picture.Height; ++Y) {
    uint8_t* Target = RowOf(Picture, Y);
    const int Row = static_cast<int>(static_cast<long>(Y) * ScreenHeight / Picture.Height);
    if (Row == PreviousRow) {
      std::memcpy(Target, Previous, static_cast<size_t>(Picture.Width * Picture.BytesPerPixel));
    } else {
      ExpandRowMapped(Page.data() + static_cast<ptrdiff_t>(Row) * ScreenWidth, Target,
                      Colours.data(), SourceColumn, Picture.BytesPerPixel);
    }
    Previous = Target;
    PreviousRow = Row;
  }
}
