// Which triangle edges join two vertices that an earlier edge of the table already joins, so a
// wireframe can draw each such pair of vertices once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/records.h"

// Per triangle, for its edge K (Vertex[K] to Vertex[(K + 1) % 3]): bit K when an earlier edge
// runs between the same vertices the same way, bit K + 3 when it runs the other way. Earlier
// means in table order, triangle by triangle and edge by edge.
using EdgeRepeats = std::array<uint8_t, MaxEntries>;

[[nodiscard]] constexpr uint8_t SameWayBit(size_t K) { return static_cast<uint8_t>(1u << K); }
[[nodiscard]] constexpr uint8_t OtherWayBit(size_t K) { return static_cast<uint8_t>(8u << K); }

// The repeats of the first Count triangles (Count within 0 .. MaxEntries); the rest are zero.
[[nodiscard]] EdgeRepeats FindEdgeRepeats(std::span<const Triangle, MaxEntries> Triangles,
                                          int32_t Count);
