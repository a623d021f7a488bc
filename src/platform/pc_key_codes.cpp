#include "platform/pc_key_codes.h"

namespace {

// Keys that give an extended code whatever the modifiers: the separate cursor and page keys.
std::optional<uint8_t> CursorCode(KeyPlace Place, bool Ctrl) {
  switch (Place) {
    case KeyPlace::Home: return Ctrl ? 119 : 71;
    case KeyPlace::Up: return 72;
    case KeyPlace::PageUp: return Ctrl ? 132 : 73;
    case KeyPlace::Left: return Ctrl ? 115 : 75;
    case KeyPlace::Right: return Ctrl ? 116 : 77;
    case KeyPlace::End: return Ctrl ? 117 : 79;
    case KeyPlace::Down: return 80;
    case KeyPlace::PageDown: return Ctrl ? 118 : 81;
    case KeyPlace::Insert: return 82;
    case KeyPlace::Delete: return 83;
    default: return std::nullopt;
  }
}

// The keypad while NumLock is off: the cursor and page keys it stands for.
std::optional<uint8_t> KeypadCursorCode(KeyPlace Place, bool Ctrl) {
  switch (Place) {
    case KeyPlace::Keypad7: return CursorCode(KeyPlace::Home, Ctrl);
    case KeyPlace::Keypad8: return CursorCode(KeyPlace::Up, Ctrl);
    case KeyPlace::Keypad9: return CursorCode(KeyPlace::PageUp, Ctrl);
    case KeyPlace::Keypad4: return CursorCode(KeyPlace::Left, Ctrl);
    case KeyPlace::Keypad5: return 76;
    case KeyPlace::Keypad6: return CursorCode(KeyPlace::Right, Ctrl);
    case KeyPlace::Keypad1: return CursorCode(KeyPlace::End, Ctrl);
    case KeyPlace::Keypad2: return CursorCode(KeyPlace::Down, Ctrl);
    case KeyPlace::Keypad3: return CursorCode(KeyPlace::PageDown, Ctrl);
    case KeyPlace::Keypad0: return CursorCode(KeyPlace::Insert, Ctrl);
    case KeyPlace::KeypadPeriod: return CursorCode(KeyPlace::Delete, Ctrl);
    default: return std::nullopt;
  }
}

// F1 to F10 from 59 (Shift 84, Ctrl 94, Alt 104); F11 and F12 from 133 (Shift 135, Ctrl 137,
// Alt 139).
std::optional<uint8_t> FunctionKeyCode(KeyPlace Place, bool Shift, bool Ctrl, bool Alt) {
  const int Index = static_cast<int>(Place) - static_cast<int>(KeyPlace::F1);
  if (Index >= 0 && Index < 10) {
    const int Base = Alt ? 104 : Ctrl ? 94 : Shift ? 84 : 59;
    return static_cast<uint8_t>(Base + Index);
  }
  if (Index == 10 || Index == 11) {
    const int Base = Alt ? 139 : Ctrl ? 137 : Shift ? 135 : 133;
    return static_cast<uint8_t>(Base + Index - 10);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint8_t> ExtendedCode(KeyPlace Place, const Modifiers& M) {
  if (const std::optional<uint8_t> Code = CursorCode(Place, M.Ctrl)) return Code;
  if (M.NumLock == M.Shift) {
    if (const std::optional<uint8_t> Code = KeypadCursorCode(Place, M.Ctrl)) return Code;
  }
  return FunctionKeyCode(Place, M.Shift, M.Ctrl, M.Alt);
}

std::optional<PcKey> FixedKey(KeyPlace Place, const Modifiers& M) {
  const auto Character = [](int Code) { return PcKey{static_cast<uint8_t>(Code), false}; };
  const auto ExtendedKey = [](int Code) { return PcKey{static_cast<uint8_t>(Code), true}; };
  switch (Place) {
    case KeyPlace::Return: return M.Alt ? ExtendedKey(28) : Character(M.Ctrl ? 10 : 13);
    case KeyPlace::KeypadEnter: return M.Alt ? ExtendedKey(166) : Character(M.Ctrl ? 10 : 13);
    case KeyPlace::EscapeKey: return M.Alt ? ExtendedKey(1) : Character(Escape);
    case KeyPlace::Backspace: return M.Alt ? ExtendedKey(14) : Character(M.Ctrl ? 127 : 8);
    case KeyPlace::Tab:
      return M.Alt     ? ExtendedKey(165)
             : M.Ctrl  ? ExtendedKey(148)
             : M.Shift ? ExtendedKey(15)
                       : Character(9);
    case KeyPlace::Space: return Character(' ');  // with Ctrl and Alt too
    default: return std::nullopt;
  }
}

std::optional<uint8_t> AltCode(char Key) {
  static constexpr uint8_t Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (Key >= 'a' && Key <= 'z') return Letters[Key - 'a'];
  if (Key >= '1' && Key <= '9') return static_cast<uint8_t>(120 + (Key - '1'));
  if (Key == '0') return 129;
  return std::nullopt;
}

std::optional<uint8_t> ControlCode(char Key) {
  if (Key >= 'a' && Key <= 'z') return static_cast<uint8_t>(Key - 'a' + 1);
  if (Key == '[') return Escape;
  return std::nullopt;
}
