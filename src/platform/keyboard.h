// The keyboard as a PC gives it: window key events become character codes, or 0 followed by an
// extended code, in a buffer of 15 keys. Ctrl+Break ends the run ("^C", exit code 255); closing
// the window reads as ESC.
#pragma once

#include <cstdint>

union SDL_Event;

constexpr int KeyBufferSize = 15;  // keys typed while it is full are dropped

// Never waits: takes the waiting window events and says whether a code is ready to read.
[[nodiscard]] bool KeyPressed();

// The next code, waiting (asleep) until there is one.
[[nodiscard]] uint8_t ReadKey();

// Called when the window must be drawn again (exposed, resized).
void SetRedrawHandler(void (*Handler)());

// Takes one window event as it would come from the event queue.
void TakeEvent(const SDL_Event& Event);

// Puts one key into the buffer as a PC gives it: its character code, or with Extended, 0 and
// then the code. False when the buffer is full and the key is dropped.
bool PushKeyCode(uint8_t Code, bool Extended);

// Forgets every waiting key and a pending close.
void ClearKeyboard();
