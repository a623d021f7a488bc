#include "platform/keyboard.h"

#include <SDL.h>

#include <array>
#include <optional>
#include <utility>

#include "platform/console.h"

namespace {

constexpr int WaitSliceMs = 100;  // ReadKey sleeps in slices so a close or break is seen
constexpr uint8_t Escape = 27;

struct Key {
  uint8_t Code = 0;
  bool Extended = false;  // read as 0, then Code
};

// A key pressed with the right Alt alone: AltGr (the third-level shift) on many layouts, plain
// Alt on others. The text event that follows tells which: a character other than the key's own
// is the layout's third-level character; the same character, or none, makes it an Alt key.
struct RightAltPress {
  std::optional<uint8_t> AltCode;  // what the key gives as an Alt key, if anything
  SDL_Keycode Plain = 0;           // the key's own character
  bool Shifted = false;
};

struct KeyboardState {
  std::array<Key, KeyBufferSize> Buffer = {};
  int Head = 0;
  int Count = 0;
  std::optional<uint8_t> PendingExtended;
  bool CloseRequested = false;
  bool ExpectText = false;  // the last key press leaves its character to the text event
  std::optional<RightAltPress> RightAlt;  // waiting for its text event
  void (*Redraw)() = nullptr;
};

KeyboardState Keyboard;

bool Push(Key K) {
  if (Keyboard.Count == KeyBufferSize) return false;
  Keyboard.Buffer[static_cast<size_t>((Keyboard.Head + Keyboard.Count) % KeyBufferSize)] = K;
  ++Keyboard.Count;
  return true;
}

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

// Alt with a letter gives the letter key's scan code; with a main-row digit 120 to 129.
std::optional<uint8_t> AltCode(SDL_Scancode Scan) {
  static constexpr uint8_t Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (Scan >= SDL_SCANCODE_A && Scan <= SDL_SCANCODE_Z) return Letters[Scan - SDL_SCANCODE_A];
  if (Scan >= SDL_SCANCODE_1 && Scan <= SDL_SCANCODE_0) {
    return static_cast<uint8_t>(120 + (Scan - SDL_SCANCODE_1));
  }
  return std::nullopt;
}

// Keys whose code does not depend on the layout's text, with each modifier as a PC gives it:
// an extended code where the combination makes no character.
std::optional<Key> FixedKey(SDL_Keycode Sym, bool Shift, bool Ctrl, bool Alt) {
  const auto Character = [](int Code) { return Key{static_cast<uint8_t>(Code), false}; };
  const auto ExtendedKey = [](int Code) { return Key{static_cast<uint8_t>(Code), true}; };
  switch (Sym) {
    case SDLK_RETURN: return Alt ? ExtendedKey(28) : Character(Ctrl ? 10 : 13);
    case SDLK_KP_ENTER: return Alt ? ExtendedKey(166) : Character(Ctrl ? 10 : 13);
    case SDLK_ESCAPE: return Alt ? ExtendedKey(1) : Character(Escape);
    case SDLK_BACKSPACE: return Alt ? ExtendedKey(14) : Character(Ctrl ? 127 : 8);
    case SDLK_TAB:
      return Alt     ? ExtendedKey(165)
             : Ctrl  ? ExtendedKey(148)
             : Shift ? ExtendedKey(15)
                     : Character(9);
    case SDLK_SPACE: return Character(' ');  // with Ctrl and Alt too
    default: return std::nullopt;
  }
}

// Ctrl with a letter gives 1 to 26, Ctrl+[ gives 27.
std::optional<uint8_t> ControlCode(SDL_Keycode Sym) {
  if (Sym >= SDLK_a && Sym <= SDLK_z) return static_cast<uint8_t>(Sym - SDLK_a + 1);
  if (Sym == SDLK_LEFTBRACKET) return Escape;
  return std::nullopt;
}

bool IsModifier(SDL_Keycode Sym) {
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

// A right-Alt press whose text event did not come: an Alt key.
void SettleRightAlt() {
  if (!Keyboard.RightAlt) return;
  if (const std::optional<uint8_t> Code = Keyboard.RightAlt->AltCode) Push({*Code, true});
  Keyboard.RightAlt.reset();
  Keyboard.ExpectText = false;
}

struct Modifiers {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
  bool RightAltAlone = false;  // the right Alt, with neither the left Alt nor Ctrl
  bool NumLock = false;
};

Modifiers ModifiersOf(Uint16 Mod) {
  Modifiers M;
  M.Shift = (Mod & KMOD_SHIFT) != 0;
  M.Ctrl = (Mod & KMOD_CTRL) != 0;
  M.Alt = (Mod & KMOD_ALT) != 0;
  M.RightAltAlone = M.Alt && (Mod & KMOD_LALT) == 0 && !M.Ctrl;
  M.NumLock = (Mod & KMOD_NUM) != 0;
  return M;
}

// The keys whose extended code does not depend on the layout: cursor and page keys, the keypad
// while NumLock is off (Shift inverts NumLock, as on a PC), function keys.
std::optional<uint8_t> ExtendedCode(SDL_Keycode Sym, const Modifiers& M) {
  if (const std::optional<uint8_t> Code = CursorCode(Sym, M.Ctrl)) return Code;
  if (M.NumLock == M.Shift) {
    if (const std::optional<uint8_t> Code = KeypadCursorCode(Sym, M.Ctrl)) return Code;
  }
  return FunctionKeyCode(Sym, M.Shift, M.Ctrl, M.Alt);
}

// Alt or Ctrl with any other key: its Alt or control code, if it has one. The right Alt alone
// waits for the text event, which tells AltGr from Alt.
void TakeCombination(const SDL_Keysym& K, const Modifiers& M) {
  if (M.RightAltAlone) {
    Keyboard.RightAlt = RightAltPress{AltCode(K.scancode), K.sym, M.Shift};
    Keyboard.ExpectText = true;
  } else if (M.Alt) {
    if (const std::optional<uint8_t> Code = AltCode(K.scancode)) Push({*Code, true});
  } else if (const std::optional<uint8_t> Code = ControlCode(K.sym)) {
    Push({*Code, false});
  }
}

// A key press ends the run (Ctrl+Break), gives its code, or waits for the character the layout
// makes of it; a modifier alone does nothing.
void TakeKeyPress(const SDL_Keysym& K) {
  if (IsModifier(K.sym)) return;
  SettleRightAlt();
  Keyboard.ExpectText = false;
  const Modifiers M = ModifiersOf(K.mod);
  if (K.sym == SDLK_PAUSE && M.Ctrl) BreakOff();

  if (const std::optional<uint8_t> Code = ExtendedCode(K.sym, M)) {
    Push({*Code, true});
  } else if (const std::optional<Key> Fixed = FixedKey(K.sym, M.Shift, M.Ctrl, M.Alt)) {
    Push(*Fixed);
  } else if (M.Alt || M.Ctrl) {
    TakeCombination(K, M);
  } else {
    Keyboard.ExpectText = true;  // any other key gives the character the layout makes of it
  }
}

bool IsOwnCharacter(unsigned char C, const RightAltPress& P) {
  if (P.Plain < 0 || P.Plain > 0x7F) return false;
  const auto Own = static_cast<unsigned char>(P.Plain);
  return C == Own || (P.Shifted && Own >= 'a' && Own <= 'z' && C == Own - 'a' + 'A');
}

void TakeText(const char* Text) {
  if (!Keyboard.ExpectText) return;
  Keyboard.ExpectText = false;
  if (Keyboard.RightAlt) {
    const RightAltPress P = *std::exchange(Keyboard.RightAlt, std::nullopt);
    const auto First = static_cast<unsigned char>(Text[0]);
    if (First != 0 && IsOwnCharacter(First, P) && Text[1] == '\0') {
      if (P.AltCode) Push({*P.AltCode, true});
      return;
    }
  }
  for (const char* C = Text; *C != '\0'; ++C) {
    const auto Byte = static_cast<unsigned char>(*C);
    if (Byte < 0x80) Push({Byte, false});  // characters outside ASCII have no code here
  }
}

bool CodeWaiting() {
  return Keyboard.PendingExtended.has_value() || Keyboard.Count > 0 || Keyboard.CloseRequested;
}

void TakeWaitingEvents() {
  SDL_Event Event;
  while (SDL_PollEvent(&Event) == 1) TakeEvent(Event);
  SettleRightAlt();  // its text event comes with the key press, or not at all
}

}  // namespace

void TakeEvent(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_KEYDOWN: TakeKeyPress(Event.key.keysym); break;
    case SDL_TEXTINPUT: TakeText(Event.text.text); break;
    case SDL_QUIT: Keyboard.CloseRequested = true; break;
    case SDL_WINDOWEVENT:
      if (Event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        if (Keyboard.Redraw != nullptr) Keyboard.Redraw();
      }
      break;
    default: break;
  }
}

bool KeyPressed() {
  TakeWaitingEvents();
  return CodeWaiting();
}

uint8_t ReadKey() {
  for (;;) {
    TakeWaitingEvents();
    if (Keyboard.PendingExtended) return *std::exchange(Keyboard.PendingExtended, std::nullopt);
    if (Keyboard.CloseRequested) {
      Keyboard.CloseRequested = false;
      return Escape;
    }
    if (Keyboard.Count > 0) {
      const Key K = Keyboard.Buffer[static_cast<size_t>(Keyboard.Head)];
      Keyboard.Head = (Keyboard.Head + 1) % KeyBufferSize;
      --Keyboard.Count;
      if (!K.Extended) return K.Code;
      Keyboard.PendingExtended = K.Code;
      return 0;
    }
    SDL_Event Event;
    if (SDL_WaitEventTimeout(&Event, WaitSliceMs) == 1) TakeEvent(Event);
  }
}

bool PushKeyCode(uint8_t Code, bool Extended) { return Push({Code, Extended}); }

void SetRedrawHandler(void (*Handler)()) { Keyboard.Redraw = Handler; }

void ClearKeyboard() {
  const auto Redraw = Keyboard.Redraw;
  Keyboard = KeyboardState{};
  Keyboard.Redraw = Redraw;
}
