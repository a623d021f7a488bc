#include "platform/key_buffer.h"

#include <array>
#include <utility>

namespace {

struct BufferState {
  std::array<PcKey, KeyBufferSize> Keys = {};
  int Head = 0;
  int Count = 0;
  std::optional<uint8_t> PendingExtended;
  bool CloseRequested = false;
};

BufferState Buffer;

}  // namespace

bool BufferKey(PcKey Key) {
  if (Buffer.Count == KeyBufferSize) return false;
  Buffer.Keys[static_cast<size_t>((Buffer.Head + Buffer.Count) % KeyBufferSize)] = Key;
  ++Buffer.Count;
  return true;
}

void BufferClose() { Buffer.CloseRequested = true; }

bool CodeWaiting() {
  return Buffer.PendingExtended.has_value() || Buffer.Count > 0 || Buffer.CloseRequested;
}

std::optional<uint8_t> TakeCode() {
  if (Buffer.PendingExtended) return std::exchange(Buffer.PendingExtended, std::nullopt);
  if (Buffer.CloseRequested) {
    Buffer.CloseRequested = false;
    return Escape;
  }
  if (Buffer.Count == 0) return std::nullopt;
  const PcKey K = Buffer.Keys[static_cast<size_t>(Buffer.Head)];
  Buffer.Head = (Buffer.Head + 1) % KeyBufferSize;
  --Buffer.Count;
  if (!K.Extended) return K.Code;
  Buffer.PendingExtended = K.Code;
  return uint8_t{0};
}

void ClearBuffer() { Buffer = BufferState{}; }
