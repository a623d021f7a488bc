#include "platform/web_keys.h"

#include <array>
#include <utility>

namespace {

// The places whose codes do not depend on the layout, by KeyboardEvent.code.
constexpr std::array<std::pair<std::string_view, KeyPlace>, 39> Places = {{
    {"Home", KeyPlace::Home},
    {"ArrowUp", KeyPlace::Up},
    {"PageUp", KeyPlace::PageUp},
    {"ArrowLeft", KeyPlace::Left},
    {"ArrowRight", KeyPlace::Right},
    {"End", KeyPlace::End},
    {"ArrowDown", KeyPlace::Down},
    {"PageDown", KeyPlace::PageDown},
    {"Insert", KeyPlace::Insert},
    {"Delete", KeyPlace::Delete},
    {"Numpad0", KeyPlace::Keypad0},
    {"Numpad1", KeyPlace::Keypad1},
    {"Numpad2", KeyPlace::Keypad2},
    {"Numpad3", KeyPlace::Keypad3},
    {"Numpad4", KeyPlace::Keypad4},
    {"Numpad5", KeyPlace::Keypad5},
    {"Numpad6", KeyPlace::Keypad6},
    {"Numpad7", KeyPlace::Keypad7},
    {"Numpad8", KeyPlace::Keypad8},
    {"Numpad9", KeyPlace::Keypad9},
    {"NumpadDecimal", KeyPlace::KeypadPeriod},
    {"F1", KeyPlace::F1},
    {"F2", KeyPlace::F2},
    {"F3", KeyPlace::F3},
    {"F4", KeyPlace::F4},
    {"F5", KeyPlace::F5},
    {"F6", KeyPlace::F6},
    {"F7", KeyPlace::F7},
    {"F8", KeyPlace::F8},
    {"F9", KeyPlace::F9},
    {"F10", KeyPlace::F10},
    {"F11", KeyPlace::F11},
    {"F12", KeyPlace::F12},
    {"Enter", KeyPlace::Return},
    {"NumpadEnter", KeyPlace::KeypadEnter},
    {"Escape", KeyPlace::EscapeKey},
    {"Backspace", KeyPlace::Backspace},
    {"Tab", KeyPlace::Tab},
    {"Space", KeyPlace::Space},
}};

// Keys that give no code of their own, by KeyboardEvent.key.
constexpr std::array<std::string_view, 14> ModifierNames = {
    "Shift",    "Control",    "Alt", "AltGraph", "Meta",  "OS",    "NumLock",
    "CapsLock", "ScrollLock", "Fn",  "FnLock",   "Hyper", "Super", "Symbol"};

KeyPlace PlaceOf(std::string_view Code) {
  for (const auto& [Name, Place] : Places) {
    if (Name == Code) return Place;
  }
  return KeyPlace::Other;
}

bool IsModifier(std::string_view Key) {
  for (const std::string_view Name : ModifierNames) {
    if (Name == Key) return true;
  }
  return false;
}

// The key's place as AltCode names it: "KeyA" is 'a', "Digit1" is '1'.
std::optional<uint8_t> AltCodeOf(std::string_view Code) {
  if (Code.size() == 4 && Code.starts_with("Key") && Code[3] >= 'A' && Code[3] <= 'Z')
    return AltCode(static_cast<char>(Code[3] - 'A' + 'a'));
  if (Code.size() == 6 && Code.starts_with("Digit") && Code[5] >= '0' && Code[5] <= '9')
    return AltCode(Code[5]);
  return std::nullopt;
}

// The character the layout gives the key with Ctrl held, as ControlCode takes it.
std::optional<uint8_t> ControlCodeOf(std::string_view Key) {
  if (Key.size() != 1) return std::nullopt;
  const char C = Key[0];
  return ControlCode(C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C);
}

}  // namespace

bool IsBreak(const WebKeyPress& Press) {
  return Press.Ctrl && (Press.Code == "Pause" || Press.Key == "Pause" || Press.Key == "Cancel");
}

std::optional<PcKey> PcKeyOf(const WebKeyPress& Press) {
  if (IsModifier(Press.Key)) return std::nullopt;
  const KeyPlace Place = PlaceOf(Press.Code);
  // NumLock as the key shows it: on a keypad key it gave a character unless Shift inverted it.
  const bool Character = Press.Key.size() == 1;
  const Modifiers M = {.Shift = Press.Shift,
                       .Ctrl = Press.Ctrl,
                       .Alt = Press.Alt,
                       .RightAltAlone = false,
                       .NumLock = Character != Press.Shift};
  if (const std::optional<uint8_t> Code = ExtendedCode(Place, M)) return PcKey{*Code, true};
  if (const std::optional<PcKey> Fixed = FixedKey(Place, M)) return Fixed;
  if (!Press.AltGraph && Press.Alt) {
    if (const std::optional<uint8_t> Code = AltCodeOf(Press.Code)) return PcKey{*Code, true};
    return std::nullopt;
  }
  if (!Press.AltGraph && Press.Ctrl) {
    if (const std::optional<uint8_t> Code = ControlCodeOf(Press.Key)) return PcKey{*Code, false};
    return std::nullopt;
  }
  // Any other key gives the character the layout makes of it; one outside ASCII has no code.
  if (Press.Key.size() == 1 && static_cast<unsigned char>(Press.Key[0]) < 0x80)
    return PcKey{static_cast<uint8_t>(Press.Key[0]), false};
  return std::nullopt;
}
