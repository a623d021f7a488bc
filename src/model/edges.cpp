#include "model/edges.h"

#include <algorithm>

namespace {

// An edge by its two vertices, lower first, and its place in the table.
struct EdgeKey {
  int32_t Low, High;
  int32_t Place;  // 3 T + K
  bool Reversed;  // runs from High to Low
  auto operator<=>(const EdgeKey& Other) const = default;
};

}  // namespace

EdgeRepeats FindEdgeRepeats(std::span<const Triangle, MaxEntries> Triangles, int32_t Count) {
  const int32_t N = std::clamp(Count, 0, MaxEntries);
  std::array<EdgeKey, 3 * MaxEntries> Keys;
  for (int32_t T = 0; T < N; ++T) {
    const auto& Vertex = Triangles[static_cast<size_t>(T)].Vertex;
    for (int32_t K = 0; K < 3; ++K) {
      const int32_t A = Vertex[static_cast<size_t>(K)];
      const int32_t B = Vertex[static_cast<size_t>((K + 1) % 3)];
      Keys[static_cast<size_t>(3 * T + K)] = {std::min(A, B), std::max(A, B), 3 * T + K, A > B};
    }
  }
  const auto Used = std::span(Keys).first(static_cast<size_t>(3 * N));
  std::sort(Used.begin(), Used.end());  // each pair of vertices together, the first edge first
  EdgeRepeats Repeats = {};
  for (size_t I = 1, First = 0; I < Used.size(); ++I) {
    if (Used[I].Low != Used[First].Low || Used[I].High != Used[First].High) {
      First = I;
      continue;
    }
    const auto K = static_cast<size_t>(Used[I].Place % 3);
    Repeats[static_cast<size_t>(Used[I].Place / 3)] |=
        Used[I].Reversed == Used[First].Reversed ? SameWayBit(K) : OtherWayBit(K);
  }
  return Repeats;
}
