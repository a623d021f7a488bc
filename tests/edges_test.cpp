// Which triangle edges repeat an earlier edge, the same way or the other.
#include "model/edges.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs small triangle lists through FindEdgeRepeats and checks the byte it gives each triangle,
// which holds a same-way bit and an other-way bit per edge. Edge K runs from corner K to the next
// one, wrapping round: in {0, 1, 2} edge 1 goes from 1 to 2, and edge 0 of {2, 1, 3} goes back
// over it.
struct RepeatCase {
  const char* What;
  std::vector<std::array<int32_t, 3>> Triangles;
  // Handed over unchanged, so it may be negative or smaller than the list; triangles past it must
  // stay unmarked.
  int32_t Count;
  std::vector<uint8_t> Expected;  // per triangle; the rest must be zero
};

TEST(EdgeRepeats, MarkEachEdgeAfterTheFirstBetweenTheSameVertices) {
  const std::vector<RepeatCase> Cases = {
      {"shared the other way", {{0, 1, 2}, {2, 1, 3}}, 2, {0, OtherWayBit(0)}},
      {"shared the same way", {{0, 1, 2}, {1, 2, 4}}, 2, {0, SameWayBit(0)}},
      {"three times, against the first",
       {{0, 1, 2}, {2, 1, 5}, {1, 2, 6}},
       3,
       {0, OtherWayBit(0), SameWayBit(0)}},
      {"within one triangle",
       {{3, 3, 3}},
       1,
       {static_cast<uint8_t>(SameWayBit(1) | SameWayBit(2))}},
      {"a closed pair",
       {{0, 1, 2}, {0, 2, 1}},
       2,
       {0, static_cast<uint8_t>(OtherWayBit(0) | OtherWayBit(1) | OtherWayBit(2))}},
      {"indices outside any frame", {{-1, 5000, 7}, {5000, -1, 8}}, 2, {0, OtherWayBit(0)}},
      {"past the count", {{0, 1, 2}, {2, 1, 3}}, 1, {0, 0}},
      {"a negative count", {{0, 1, 2}, {2, 1, 3}}, -5, {0, 0}},
  };
  for (const RepeatCase& C : Cases) {
    std::array<Triangle, MaxEntries> Triangles = {};
    for (size_t T = 0; T < C.Triangles.size(); ++T) Triangles[T].Vertex = C.Triangles[T];
    const EdgeRepeats Repeats = FindEdgeRepeats(Triangles, C.Count);
    for (size_t T = 0; T < C.Expected.size(); ++T)
      EXPECT_EQ(Repeats[T], C.Expected[T]) << C.What << ", triangle " << T;
    for (size_t T = C.Expected.size(); T < Repeats.size(); ++T)
      ASSERT_EQ(Repeats[T], 0) << C.What << ", triangle " << T;
  }
}

// A full table of triangles that all share one edge: every one after the first repeats it.
TEST(EdgeRepeats, AFullTable) {
  std::array<Triangle, MaxEntries> Triangles = {};
  // Only edge 0 is common: the third vertex T + 2 differs each time, so edges 1 and 2 never
  // repeat.
  for (int32_t T = 0; T < MaxEntries; ++T) Triangles[static_cast<size_t>(T)].Vertex = {0, 1, T + 2};
  // A count beyond the table must act like a full one.
  const EdgeRepeats Repeats = FindEdgeRepeats(Triangles, MaxEntries + 7);
  EXPECT_EQ(Repeats[0], 0);
  for (size_t T = 1; T < Repeats.size(); ++T) ASSERT_EQ(Repeats[T], SameWayBit(0)) << T;
}

}  // namespace
