// The codes a PC keyboard gives: the tables every source of keys (the window's events, a web
// page's) looks its key presses up in, once it has named the key's place and its modifiers.
#pragma once

#include <cstdint>
#include <optional>

constexpr uint8_t Escape = 27;

// A key as a PC gives it: its character code, or with Extended 0 and then the code.
struct PcKey {
  uint8_t Code = 0;
  bool Extended = false;
};

struct Modifiers {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
  bool RightAltAlone = false;  // the right Alt, with neither the left Alt nor Ctrl
  bool NumLock = false;
};

// The keys whose codes do not depend on the layout, by their place on the keyboard.
enum class KeyPlace {
  Other,  // any key whose code is the character the layout makes of it
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadPeriod,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Return,
  KeypadEnter,
  EscapeKey,
  Backspace,
  Tab,
  Space,
};

// The cursor and page keys, the keypad while NumLock is off (Shift inverts NumLock, as on a PC),
// function keys: their extended code.
[[nodiscard]] std::optional<uint8_t> ExtendedCode(KeyPlace Place, const Modifiers& M);

// Keys whose code does not depend on the layout's text, with each modifier as a PC gives it:
// an extended code where the combination makes no character.
[[nodiscard]] std::optional<PcKey> FixedKey(KeyPlace Place, const Modifiers& M);

// Alt with a letter key gives its scan code; with a main-row digit 120 to 129. Key names the key
// by its place on a US keyboard: 'a' to 'z', '0' to '9'.
[[nodiscard]] std::optional<uint8_t> AltCode(char Key);

// Ctrl with a letter gives 1 to 26, Ctrl+[ gives 27. Key is the character the layout gives the
// key without modifiers ('a' to 'z', '[').
[[nodiscard]] std::optional<uint8_t> ControlCode(char Key);
