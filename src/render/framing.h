// The keys that frame a model: the zoom and the shifts a user would press so that what is drawn
// fills the page, centred.
#pragma once

#include <string>

#include "model/model_file.h"

// The keys, as characters of --keys ('+' or '-' first, then 'K' or 'M', then 'Q' or 'I'), that
// take the first view of the current frame to one in which the box of the drawn points has
// margins of 5 to 10% of the page's side on the axis the model fills most and of at least 5% on
// the other, as evenly as the keys' steps allow. A shift moves the model by 10 packed units, so a
// model only a few steps across may not centre exactly, and may miss the margins: the nearest
// view is taken. A single point is centred, not zoomed. Empty when nothing is drawn or a drawn
// point is not finite. M is left as it was: the keys only zoom and shift.
[[nodiscard]] std::string FitKeys(Model& M);
