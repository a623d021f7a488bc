#include "platform/events.h"

#include <SDL.h>

#include <array>
#include <optional>
#include <utility>

#include "platform/console.h"
#include "platform/key_buffer.h"
#include "platform/pc_key_codes.h"
#include "platform/sdl_events.h"

namespace {

constexpr int WaitSliceMs = 100;  // ReadKey sleeps in slices so a close or break is seen

// A key pressed with the right Alt alone: AltGr (the third-level shift) on many layouts, plain
// Alt on others. The text event that follows tells which: a character other than the key's own
// is the layout's third-level character; the same character, or none, makes it an Alt key.
struct RightAltPress {
  std::optional<uint8_t> AltCode;  // what the key gives as an Alt key, if anything
  SDL_Keycode Plain = 0;           // the key's own character
  bool Shifted = false;
};

struct PumpState {
  bool ExpectText = false;  // the last key press leaves its character to the text event
  std::optional<RightAltPress> RightAlt;  // waiting for its text event
  void (*Redraw)() = nullptr;
};

PumpState Pump;

// SDL's names of the keys whose codes do not depend on the layout.
KeyPlace PlaceOf(SDL_Keycode Sym) {
  switch (Sym) {
    case SDLK_HOME: return KeyPlace::Home;
    case SDLK_UP: return KeyPlace::Up;
    case SDLK_PAGEUP: return KeyPlace::PageUp;
    case SDLK_LEFT: return KeyPlace::Left;
    case SDLK_RIGHT: return KeyPlace::Right;
    case SDLK_END: return KeyPlace::End;
    case SDLK_DOWN: return KeyPlace::Down;
    case SDLK_PAGEDOWN: return KeyPlace::PageDown;
    case SDLK_INSERT: return KeyPlace::Insert;
    case SDLK_DELETE: return KeyPlace::Delete;
    case SDLK_KP_0: return KeyPlace::Keypad0;
    case SDLK_KP_1: return KeyPlace::Keypad1;
    case SDLK_KP_2: return KeyPlace::Keypad2;
    case SDLK_KP_3: return KeyPlace::Keypad3;
    case SDLK_KP_4: return KeyPlace::Keypad4;
    case SDLK_KP_5: return KeyPlace::Keypad5;
    case SDLK_KP_6: return KeyPlace::Keypad6;
    case SDLK_KP_7: return KeyPlace::Keypad7;
    case SDLK_KP_8: return KeyPlace::Keypad8;
    case SDLK_KP_9: return KeyPlace::Keypad9;
    case SDLK_KP_PERIOD: return KeyPlace::KeypadPeriod;
    case SDLK_RETURN: return KeyPlace::Return;
    case SDLK_KP_ENTER: return KeyPlace::KeypadEnter;
    case SDLK_ESCAPE: return KeyPlace::EscapeKey;
    case SDLK_BACKSPACE: return KeyPlace::Backspace;
    case SDLK_TAB: return KeyPlace::Tab;
    case SDLK_SPACE: return KeyPlace::Space;
    default: break;
  }
  if (Sym >= SDLK_F1 && Sym <= SDLK_F12)
    return static_cast<KeyPlace>(static_cast<int>(KeyPlace::F1) + (Sym - SDLK_F1));
  return KeyPlace::Other;
}

Modifiers ModifiersOf(uint16_t Mod) {
  Modifiers M;
  M.Shift = (Mod & KMOD_SHIFT) != 0;
  M.Ctrl = (Mod & KMOD_CTRL) != 0;
  M.Alt = (Mod & KMOD_ALT) != 0;
  M.RightAltAlone = M.Alt && (Mod & KMOD_LALT) == 0 && !M.Ctrl;
  M.NumLock = (Mod & KMOD_NUM) != 0;
  return M;
}

// Shift, Ctrl, Alt, the logo keys and the locks: keys that give no code of their own.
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

// The key's place on a US keyboard as AltCode names it, from its scan code.
std::optional<uint8_t> AltCodeOf(SDL_Scancode Scan) {
  if (Scan >= SDL_SCANCODE_A && Scan <= SDL_SCANCODE_Z)
    return AltCode(static_cast<char>('a' + (Scan - SDL_SCANCODE_A)));
  if (Scan >= SDL_SCANCODE_1 && Scan <= SDL_SCANCODE_9)
    return AltCode(static_cast<char>('1' + (Scan - SDL_SCANCODE_1)));
  if (Scan == SDL_SCANCODE_0) return AltCode('0');
  return std::nullopt;
}

std::optional<uint8_t> ControlCodeOf(SDL_Keycode Sym) {
  if (Sym < 0 || Sym > 0x7F) return std::nullopt;
  return ControlCode(static_cast<char>(Sym));
}

// A right-Alt press whose text event did not come: an Alt key.
void SettleRightAlt() {
  if (!Pump.RightAlt) return;
  if (const std::optional<uint8_t> Code = Pump.RightAlt->AltCode) BufferKey({*Code, true});
  Pump.RightAlt.reset();
  Pump.ExpectText = false;
}

// Alt or Ctrl with any other key: its Alt or control code, if it has one. The right Alt alone
// waits for the text event, which tells AltGr from Alt.
void TakeCombination(const SDL_Keysym& K, const Modifiers& M) {
  if (M.RightAltAlone) {
    Pump.RightAlt = RightAltPress{AltCodeOf(K.scancode), K.sym, M.Shift};
    Pump.ExpectText = true;
  } else if (M.Alt) {
    if (const std::optional<uint8_t> Code = AltCodeOf(K.scancode)) BufferKey({*Code, true});
  } else if (const std::optional<uint8_t> Code = ControlCodeOf(K.sym)) {
    BufferKey({*Code, false});
  }
}

// A key press ends the run (Ctrl+Break), gives its code, or waits for the character the layout
// makes of it; a modifier alone does nothing.
void TakeKeyPress(const SDL_Keysym& K) {
  if (IsModifier(K.sym)) return;
  SettleRightAlt();
  Pump.ExpectText = false;
  const Modifiers M = ModifiersOf(K.mod);
  if (K.sym == SDLK_PAUSE && M.Ctrl) BreakOff();

  const KeyPlace Place = PlaceOf(K.sym);
  if (const std::optional<uint8_t> Code = ExtendedCode(Place, M)) {
    BufferKey({*Code, true});
  } else if (const std::optional<PcKey> Fixed = FixedKey(Place, M)) {
    BufferKey(*Fixed);
  } else if (M.Alt || M.Ctrl) {
    TakeCombination(K, M);
  } else {
    Pump.ExpectText = true;  // any other key gives the character the layout makes of it
  }
}

bool IsOwnCharacter(unsigned char C, const RightAltPress& P) {
  if (P.Plain < 0 || P.Plain > 0x7F) return false;
  const auto Own = static_cast<unsigned char>(P.Plain);
  return C == Own || (P.Shifted && Own >= 'a' && Own <= 'z' && C == Own - 'a' + 'A');
}

void TakeText(const char* Text) {
  if (!Pump.ExpectText) return;
  Pump.ExpectText = false;
  if (Pump.RightAlt) {
    const RightAltPress P = *std::exchange(Pump.RightAlt, std::nullopt);
    const auto First = static_cast<unsigned char>(Text[0]);
    if (First != 0 && IsOwnCharacter(First, P) && Text[1] == '\0') {
      if (P.AltCode) BufferKey({*P.AltCode, true});
      return;
    }
  }
  for (const char* C = Text; *C != '\0'; ++C) {
    const auto Byte = static_cast<unsigned char>(*C);
    if (Byte < 0x80) BufferKey({Byte, false});  // characters outside ASCII have no code here
  }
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
    case SDL_QUIT: BufferClose(); break;
    case SDL_WINDOWEVENT:
      if (Event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        if (Pump.Redraw != nullptr) Pump.Redraw();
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
    if (const std::optional<uint8_t> Code = TakeCode()) return *Code;
    SDL_Event Event;
    if (SDL_WaitEventTimeout(&Event, WaitSliceMs) == 1) TakeEvent(Event);
  }
}

void WaitForInput() {
  TakeWaitingEvents();
  if (!CodeWaiting()) SDL_WaitEvent(nullptr);  // leaves the event for the next pump
}

void SetRedrawHandler(void (*Handler)()) { Pump.Redraw = Handler; }

void ClearWaitingInput() {
  const auto Redraw = Pump.Redraw;
  Pump = PumpState{};
  Pump.Redraw = Redraw;
  ClearBuffer();
}
