// The keyboard buffer a PC keeps, which every source of keys fills: up to KeyBufferSize keys,
// each a character code or 0 and then an extended code, and the window's close, which reads as
// ESC ahead of the keys.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc_key_codes.h"

constexpr int KeyBufferSize = 15;  // keys typed while it is full are dropped

// Puts the key at the end; false when the buffer is full and the key is dropped.
bool BufferKey(PcKey Key);

// The window was closed: the next code read is ESC.
void BufferClose();

// Whether a code is ready to read.
[[nodiscard]] bool CodeWaiting();

// Takes the next code, if one is ready: an extended key gives 0, then its code.
[[nodiscard]] std::optional<uint8_t> TakeCode();

// Forgets every waiting key and a pending close.
void ClearBuffer();
