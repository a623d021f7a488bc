#include "platform/pc_key_codes.h"

#include <SDL_keycode.h>

namespace {

// Keys that give an extended code whatever the modifiers: the separate cursor and page keys.
std::optional<uint8_t> CursorCode(SDL_Keycode Sym, bool Ctrl) {
  switch (Sym) {
    case SDLK_HOME: return Ctrl ? 119 : 71;
    case SDLK_UP: return 72;
    case SDLK_PAGEUP: return Ctrl ? 132 : 73;
    case SDLK_LEFT: return Ctrl ? 115 : 75;
    case SDLK_RIGHT: return Ctrl ? 116 : 77;
    case SDLK_END: return Ctrl ? 117 : 79;
    case SDLK_DOWN: return 80;
    case SDLK_PAGEDOWN: return Ctrl ? 118 : 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    default: return std::nullopt;
  }
}

// The keypad while NumLock is off: the cursor and page keys it stands for.
std::optional<uint8_t> KeypadCursorCode(SDL_Keycode Sym, bool Ctrl) {
  switch (Sym) {
    case SDLK_KP_7: return CursorCode(SDLK_HOME, Ctrl);
    case SDLK_KP_8: return CursorCode(SDLK_UP, Ctrl);
    case SDLK_KP_9: return CursorCode(SDLK_PAGEUP, Ctrl);
    case SDLK_KP_4: return CursorCode(SDLK_LEFT, Ctrl);
    case SDLK_KP_5: return 76;
    case SDLK_KP_6: return CursorCode(SDLK_RIGHT, Ctrl);
    case SDLK_KP_1: return CursorCode(SDLK_END, Ctrl);
    case SDLK_KP_2: return CursorCode(SDLK_DOWN, Ctrl);
    case SDLK_KP_3: return CursorCode(SDLK_PAGEDOWN, Ctrl);
    case SDLK_KP_0: return CursorCode(SDLK_INSERT, Ctrl);
    case SDLK_KP_PERIOD: return CursorCode(SDLK_DELETE, Ctrl);
    default: return std::nullopt;
  }
}

// F1 to F10 from 59 (Shift 84, Ctrl 94, Alt 104); F11 and F12 from 133 (Shift 135, Ctrl 137,
// Alt 139).
std::optional<uint8_t> FunctionKeyCode(SDL_Keycode Sym, bool Shift, bool Ctrl, bool Alt) {
  if (Sym >= SDLK_F1 && Sym <= SDLK_F10) {
    const int Base = Alt ? 104 : Ctrl ? 94 : Shift ? 84 : 59;
    return static_cast<uint8_t>(Base + (Sym - SDLK_F1));
  }
  if (Sym == SDLK_F11 || Sym == SDLK_F12) {
    const int Base = Alt ? 139 : Ctrl ? 137 : Shift ? 135 : 133;
    return static_cast<uint8_t>(Base + (Sym - SDLK_F11));
  }
  return std::nullopt;
}

}  // namespace

Modifiers ModifiersOf(uint16_t Mod) {
  Modifiers M;
  M.Shift = (Mod & KMOD_SHIFT) != 0;
  M.Ctrl = (Mod & KMOD_CTRL) != 0;
  M.Alt = (Mod & KMOD_ALT) != 0;
  M.RightAltAlone = M.Alt && (Mod & KMOD_LALT) == 0 && !M.Ctrl;
  M.NumLock = (Mod & KMOD_NUM) != 0;
  return M;
}

bool IsModifier(int32_t Sym) {
  switch (Sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_CAPSLOCK:
    case SDLK_SCROLLLOCK: return true;
    default: return false;
  }
}

std::optional<uint8_t> ExtendedCode(int32_t Sym, const Modifiers& M) {
  if (const std::optional<uint8_t> Code = CursorCode(Sym, M.Ctrl)) return Code;
  if (M.NumLock == M.Shift) {
    if (const std::optional<uint8_t> Code = KeypadCursorCode(Sym, M.Ctrl)) return Code;
  }
  return FunctionKeyCode(Sym, M.Shift, M.Ctrl, M.Alt);
}

std::optional<PcKey> FixedKey(int32_t Sym, const Modifiers& M) {
  const auto Character = [](int Code) { return PcKey{static_cast<uint8_t>(Code), false}; };
  const auto ExtendedKey = [](int Code) { return PcKey{static_cast<uint8_t>(Code), true}; };
  switch (Sym) {
    case SDLK_RETURN: return M.Alt ? ExtendedKey(28) : Character(M.Ctrl ? 10 : 13);
    case SDLK_KP_ENTER: return M.Alt ? ExtendedKey(166) : Character(M.Ctrl ? 10 : 13);
    case SDLK_ESCAPE: return M.Alt ? ExtendedKey(1) : Character(Escape);
    case SDLK_BACKSPACE: return M.Alt ? ExtendedKey(14) : Character(M.Ctrl ? 127 : 8);
    case SDLK_TAB:
      return M.Alt     ? ExtendedKey(165)
             : M.Ctrl  ? ExtendedKey(148)
             : M.Shift ? ExtendedKey(15)
                       : Character(9);
    case SDLK_SPACE: return Character(' ');  // with Ctrl and Alt too
    default: return std::nullopt;
  }
}

std::optional<uint8_t> AltCode(int Scan) {
  static constexpr uint8_t Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (Scan >= SDL_SCANCODE_A && Scan <= SDL_SCANCODE_Z) return Letters[Scan - SDL_SCANCODE_A];
  if (Scan >= SDL_SCANCODE_1 && Scan <= SDL_SCANCODE_0) {
    return static_cast<uint8_t>(120 + (Scan - SDL_SCANCODE_1));
  }
  return std::nullopt;
}

std::optional<uint8_t> ControlCode(int32_t Sym) {
  if (Sym >= SDLK_a && Sym <= SDLK_z) return static_cast<uint8_t>(Sym - SDLK_a + 1);
  if (Sym == SDLK_LEFTBRACKET) return Escape;
  return std::nullopt;
}
