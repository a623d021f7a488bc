// The keys that frame a model: the zoom and the shifts a user would press so that what is drawn
// fills the page, centred.
#pragma once

#include <string>
#include <string_view>

#include "model/model_file.h"

// The keys that turn the first view to the three-quarter view that 3-D file thumbnails commonly
// show, as a user would: about 30 degrees about the screen's vertical (6 pressed eight times,
// three passes, then 5: 60 of the turn's half-degree steps), then 20 about its horizontal (2
// five times, five passes, then 5: 40 steps), frozen there.
constexpr std::string_view TurnKeys = "66666666000522222000005";

// The keys, as characters of --keys ('+' or '-' first, then 'K' or 'M', then 'Q' or 'I'), that
// take the view that StartKeys lead to from the first view of the current frame (turning keys and
// a freeze, such as TurnKeys, or none) to one in which the box of the drawn points has margins of
// 5 to 10% of the page's side on the axis the model fills most and of at least 5% on the other,
// as evenly as the keys' steps allow. A shift moves the model by 10 packed units, so a model only
// a few steps across may not centre exactly: it is then zoomed no further than keeps it within
// the margins, where a view does. A single point is centred, not zoomed. Empty when nothing is
// drawn or a drawn point is not finite. M is left as it was: the keys only zoom and shift.
[[nodiscard]] std::string FitKeys(Model& M, std::string_view StartKeys = {});

// The keys of --turn and --fit: TurnKeys where Turn, then where Fit the FitKeys from there.
// The desktop's thumbnails, and the web page's, are drawn with both.
[[nodiscard]] std::string TurnAndFitKeys(Model& M, bool Turn, bool Fit);
