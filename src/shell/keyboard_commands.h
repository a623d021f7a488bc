// The key commands of the viewer: spin, freeze, zoom, strafe, frame steps and quit.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "model/model_file.h"
#include "numbers/extended.h"
#include "platform/pc_key_codes.h"
#include "view3d/view_state.h"

// pi/360 in extended precision: 0x8EFA351294E9C8AE x 2^-70.
constexpr Extended SpinStep = FromFields<Extended>(0x3FF8, 0x8EFA351294E9C8AE);
constexpr int16_t StrafeStep = 10;                                  // packed-vertex units
constexpr float ZoomInFactor = std::bit_cast<float>(0x3F8E147Bu);   // the single nearest 1.11
constexpr float ZoomOutFactor = std::bit_cast<float>(0x3F666666u);  // the single nearest 0.9

// Performs the command of one code, a character or an extended code alike (Up's 72 is H's), as
// the key table in keyboard_commands.cpp lists them; other codes do nothing. The frame keys load
// through LoadFrame (a frame the file does not hold is its fatal stop), and do nothing while
// NumFrames is below 1.
void PerformCommand(uint8_t Code, View& State, Model& M, bool& QuitRequested);

// The frame that a frame key (blank: next; backslash or vertical bar: previous) loads from the
// current one, wrapping, its remainder by NumFrames truncated towards zero. None for another
// code, or when the header holds no frames.
[[nodiscard]] std::optional<int32_t> FrameKeyTarget(uint8_t Code, const Model& M);

// Every code that has a command, in the key table's order.
[[nodiscard]] std::span<const uint8_t> CommandCodes();

// The key that a character of typed keys (wirepose-render's --keys, a page's link) stands for:
// the digits, + and -, K M I Q H P, blank and backslash as themselves; k m i q h p as the cursor
// and page keys that shift the same way. None for any other character.
[[nodiscard]] std::optional<PcKey> KeyOf(char C);

// Reads one key (and its extended code) and performs its command. A key must be waiting.
void HandleKey(View& State, Model& M, bool& QuitRequested);
