// The event pump, which all the viewer's window input goes through: the keyboard as a PC gives
// it (key events become character codes, or 0 followed by an extended code, in key_buffer's
// buffer of 15 keys; the codes are pc_key_codes' tables), the window's close, which reads as ESC,
// and its exposure, which draws it again. Ctrl+Break ends the run ("^C", exit code 255). SDL's
// events are its source in the window, the page's key events in a browser.
#pragma once

#include <cstdint>

#include "platform/key_buffer.h"

// Never waits: takes the waiting window events and says whether a code is ready to read.
[[nodiscard]] bool KeyPressed();

// The next code, waiting (asleep) until there is one.
[[nodiscard]] uint8_t ReadKey();

// Sleeps until a code or any window event is waiting; returns at once when one is.
void WaitForInput();

// Forgets every waiting key and a pending close.
void ClearWaitingInput();
