// The codes a PC keyboard gives for SDL's keys: the tables the event pump looks key presses up
// in. Sym is an SDL key code (SDLK_...), Scan an SDL scan code (SDL_SCANCODE_...), Mod SDL's
// modifier state (KMOD_...).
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

[[nodiscard]] Modifiers ModifiersOf(uint16_t Mod);

// Shift, Ctrl, Alt, the logo keys and the locks: keys that give no code of their own.
[[nodiscard]] bool IsModifier(int32_t Sym);

// The keys whose extended code does not depend on the layout: cursor and page keys, the keypad
// while NumLock is off (Shift inverts NumLock, as on a PC), function keys.
[[nodiscard]] std::optional<uint8_t> ExtendedCode(int32_t Sym, const Modifiers& M);

// Keys whose code does not depend on the layout's text, with each modifier as a PC gives it:
// an extended code where the combination makes no character.
[[nodiscard]] std::optional<PcKey> FixedKey(int32_t Sym, const Modifiers& M);

// Alt with a letter gives the letter key's scan code; with a main-row digit 120 to 129.
[[nodiscard]] std::optional<uint8_t> AltCode(int Scan);

// Ctrl with a letter gives 1 to 26, Ctrl+[ gives 27.
[[nodiscard]] std::optional<uint8_t> ControlCode(int32_t Sym);
