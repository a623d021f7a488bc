// A view point as text: the numbers a picture is drawn from, bit for bit, in characters that a
// link carries unescaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "view3d/view_state.h"

// The state a picture is drawn from: the view's numbers (its DrawPage aside) and the model's
// current frame.
struct ViewPoint {
  View Numbers;
  int32_t Frame = 0;
};

// The text of a view point: 19 groups of lower-case hex digits joined by '.': ViewCenter X, Y, Z
// (4 digits each, the int16's bits), SpinX, SpinY, SpinZ, ViewBasis rows 0, 1, 2 with components
// 0, 1, 2 each, ViewShift 0, 1, 2 (8 digits each, the float's bits), then Frame (8 digits, the
// int32's bits): 158 characters. Only URL-unreserved characters, so a link carries it unescaped.
[[nodiscard]] std::string ViewText(const ViewPoint& P);

// Reads such a text, hex digits in either case; nothing for any other text (wrong length, group
// count or width, any other character). Any bits are taken as they are. DrawPage is 0.
[[nodiscard]] std::optional<ViewPoint> ReadViewText(std::string_view Text);

// The view point a pass starts from: V's numbers with DrawPage 0, and Frame.
[[nodiscard]] ViewPoint ViewPointOf(const View& V, int32_t Frame);
