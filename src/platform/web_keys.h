// A web page's key presses as a PC gives them: what a browser says of a key (KeyboardEvent's key
// and code, and the modifiers' states) looked up in the PC's tables, as the window's events are.
// The browser has already applied NumLock (and Shift's inversion of it) to a keypad key: a digit
// or a point in its key means NumLock's character, a name its cursor or page key.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc_key_codes.h"

struct WebKeyPress {
  std::string_view Key;   // KeyboardEvent.key: the character the layout makes, or the key's name
  std::string_view Code;  // KeyboardEvent.code: the key's place, named as on a US keyboard
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;       // Alt that is not the layout's third-level shift
  bool AltGraph = false;  // the layout's third-level shift (AltGr): the key gives its character
};

// Ctrl+Break (Ctrl+Pause): the run breaks off, as it does in the window.
[[nodiscard]] bool IsBreak(const WebKeyPress& Press);

// The key the press gives, or none: a modifier alone, a character outside ASCII, a combination
// without a code.
[[nodiscard]] std::optional<PcKey> PcKeyOf(const WebKeyPress& Press);
