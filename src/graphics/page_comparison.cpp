#include "graphics/page_comparison.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "graphics/processor.h"

namespace {

constexpr int BandRows = 8;  // page rows whose changed blocks are handed to the window together

// Each colour of two palettes as a number that two colours share exactly when they show the
// same value: two pages look the same where their pixels agree through these.
using Looks = std::array<uint8_t, ColourCount>;
std::pair<Looks, Looks> LooksOf(const Palette& A, const Palette& B) {
  std::array<Rgb, 2 * ColourCount> Both = {};
  std::copy(A.begin(), A.end(), Both.begin());
  std::copy(B.begin(), B.end(), Both.begin() + ColourCount);
  const auto Look = [&Both](size_t I) {
    size_t First = 0;
    while (Both[First].R != Both[I].R || Both[First].G != Both[I].G || Both[First].B != Both[I].B)
      ++First;
    return static_cast<uint8_t>(First);
  };
  std::pair<Looks, Looks> Result;
  for (size_t I = 0; I < ColourCount; ++I) {
    Result.first[I] = Look(I);
    Result.second[I] = Look(ColourCount + I);
  }
  return Result;
}

#ifdef __x86_64__
// A bit for each block of a page row whose pixels in A through LooksA do not all look as those
// of B through LooksB; SSSE3's byte shuffle is the look-up.
[[gnu::target("ssse3")]] uint64_t RowChangesSsse3(const uint8_t* A, const Looks& LooksA,
                                                  const uint8_t* B, const Looks& LooksB) {
  const __m128i TableA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(LooksA.data()));
  const __m128i TableB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(LooksB.data()));
  uint64_t Changes = 0;
  for (int K = 0; K < ScreenWidth / Block; ++K) {
    const __m128i X =
        _mm_shuffle_epi8(TableA, _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + K * Block)));
    const __m128i Y =
        _mm_shuffle_epi8(TableB, _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + K * Block)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(X, Y)) != 0xFFFF) Changes |= uint64_t{1} << K;
  }
  return Changes;
}
#endif

uint64_t RowChangesPlain(const uint8_t* A, const Looks& LooksA, const uint8_t* B,
                         const Looks& LooksB) {
  // Under palettes that show each colour alike, a block whose bytes are the same looks the same:
  // only the others need their pixels looked up.
  const bool SameLooks = LooksA == LooksB;
  uint64_t Changes = 0;
  for (int K = 0; K < ScreenWidth / Block; ++K) {
    const uint8_t* BlockA = A + K * Block;
    const uint8_t* BlockB = B + K * Block;
    if (SameLooks && std::memcmp(BlockA, BlockB, Block) == 0) continue;
    for (int X = 0; X < Block; ++X) {
      if (LooksA[BlockA[X]] != LooksB[BlockB[X]]) {
        Changes |= uint64_t{1} << K;
        break;
      }
    }
  }
  return Changes;
}

// A box for each run of set bits in Blocks, lowest first, over rows Top .. Bottom.
void AddRuns(uint64_t Blocks, int Top, int Bottom, std::vector<PageBox>& Changes) {
  while (Blocks != 0) {
    const int First = std::countr_zero(Blocks);
    const int Run = std::countr_one(Blocks >> First);
    Changes.push_back({Top, Bottom, Block * First, Block * (First + Run)});
    Blocks &= ~uint64_t{0} << (First + Run);
  }
}

}  // namespace

void FindChanges(PageView Page, const Palette& Colours, PageView Shown, const Palette& ShownColours,
                 std::vector<PageBox>& Changes) {
  Changes.clear();
  const auto [New, Old] = LooksOf(Colours, ShownColours);
#ifdef __x86_64__
  const auto RowChanges = MayUseSsse3() ? RowChangesSsse3 : RowChangesPlain;
#else
  const auto RowChanges = RowChangesPlain;  // the processor is asked for x86's ways only
#endif
  for (int Band = 0; Band < ScreenHeight; Band += BandRows) {
    uint64_t Blocks = 0;  // those changed in any row of the band
    int Top = -1;
    int Bottom = -1;
    for (int Row = Band; Row < std::min(Band + BandRows, ScreenHeight); ++Row) {
      const ptrdiff_t At = static_cast<ptrdiff_t>(Row) * ScreenWidth;
      const uint64_t Changed = RowChanges(Page.data() + At, New, Shown.data() + At, Old);
      if (Changed == 0) continue;
      if (Top < 0) Top = Row;
      Bottom = Row;
      Blocks |= Changed;
    }
    AddRuns(Blocks, Top, Bottom, Changes);
  }
}

bool LooksShown(const KnownLooks& Known, uint64_t Version, const Palette& Colours) {
  if (Version == 0) return false;
  return std::any_of(Known.begin(), Known.end(), [&](const ShownLook& L) {
    return L.Version == Version && std::memcmp(&L.Colours, &Colours, sizeof Colours) == 0;
  });
}

void RememberLook(KnownLooks& Known, uint64_t Version, const Palette& Colours) {
  if (Version == 0) return;
  Known[1] = Known[0];
  Known[0] = {Version, Colours};
}
