#include "platform/events.h"

#include <SDL.h>

#include <array>
#include <optional>
#include <utility>

#include "platform/console.h"
#include "platform/pc_key_codes.h"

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
  std::array<PcKey, KeyBufferSize> Buffer = {};
  int Head = 0;
  int Count = 0;
  std::optional<uint8_t> PendingExtended;
  bool CloseRequested = false;
  bool ExpectText = false;  // the last key press leaves its character to the text event
  std::optional<RightAltPress> RightAlt;  // waiting for its text event
  void (*Redraw)() = nullptr;
};

PumpState Pump;

bool Push(PcKey K) {
  if (Pump.Count == KeyBufferSize) return false;
  Pump.Buffer[static_cast<size_t>((Pump.Head + Pump.Count) % KeyBufferSize)] = K;
  ++Pump.Count;
  return true;
}

// A right-Alt press whose text event did not come: an Alt key.
void SettleRightAlt() {
  if (!Pump.RightAlt) return;
  if (const std::optional<uint8_t> Code = Pump.RightAlt->AltCode) Push({*Code, true});
  Pump.RightAlt.reset();
  Pump.ExpectText = false;
}

// Alt or Ctrl with any other key: its Alt or control code, if it has one. The right Alt alone
// waits for the text event, which tells AltGr from Alt.
void TakeCombination(const SDL_Keysym& K, const Modifiers& M) {
  if (M.RightAltAlone) {
    Pump.RightAlt = RightAltPress{AltCode(K.scancode), K.sym, M.Shift};
    Pump.ExpectText = true;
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
  Pump.ExpectText = false;
  const Modifiers M = ModifiersOf(K.mod);
  if (K.sym == SDLK_PAUSE && M.Ctrl) BreakOff();

  if (const std::optional<uint8_t> Code = ExtendedCode(K.sym, M)) {
    Push({*Code, true});
  } else if (const std::optional<PcKey> Fixed = FixedKey(K.sym, M)) {
    Push(*Fixed);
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
  return Pump.PendingExtended.has_value() || Pump.Count > 0 || Pump.CloseRequested;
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
    case SDL_QUIT: Pump.CloseRequested = true; break;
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
    if (Pump.PendingExtended) return *std::exchange(Pump.PendingExtended, std::nullopt);
    if (Pump.CloseRequested) {
      Pump.CloseRequested = false;
      return Escape;
    }
    if (Pump.Count > 0) {
      const PcKey K = Pump.Buffer[static_cast<size_t>(Pump.Head)];
      Pump.Head = (Pump.Head + 1) % KeyBufferSize;
      --Pump.Count;
      if (!K.Extended) return K.Code;
      Pump.PendingExtended = K.Code;
      return 0;
    }
    SDL_Event Event;
    if (SDL_WaitEventTimeout(&Event, WaitSliceMs) == 1) TakeEvent(Event);
  }
}

void WaitForInput() {
  TakeWaitingEvents();
  if (!CodeWaiting()) SDL_WaitEvent(nullptr);  // leaves the event for the next pump
}

bool PushKeyCode(uint8_t Code, bool Extended) { return Push({Code, Extended}); }

void SetRedrawHandler(void (*Handler)()) { Pump.Redraw = Handler; }

void ClearWaitingInput() {
  const auto Redraw = Pump.Redraw;
  Pump = PumpState{};
  Pump.Redraw = Redraw;
}
