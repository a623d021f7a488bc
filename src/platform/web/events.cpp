// The event pump on a web page: the page's key presses, looked up in the PC's tables, fill the
// keyboard buffer between the run's waits.
#include <emscripten.h>

#include <string_view>

#include "platform/console.h"
#include "platform/events.h"
#include "platform/web_keys.h"
#include "platform/web/page.h"

namespace {

void BreakIfAsked() {
  if (TakePageBreak()) BreakOff();
}

}  // namespace

bool KeyPressed() {
  BreakIfAsked();
  return CodeWaiting();
}

uint8_t ReadKey() {
  for (;;) {
    BreakIfAsked();
    if (const std::optional<uint8_t> Code = TakeCode()) return *Code;
    PageWaitForInput();
  }
}

void WaitForInput() {
  BreakIfAsked();
  if (!CodeWaiting()) PageWaitForInput();
}

void ClearWaitingInput() { ClearBuffer(); }

// A key press from the page: 1 when it gave a key that was buffered, 2 when the buffer was full
// and the key was dropped, 0 when it gives no key. A break is taken by the page itself.
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyDown(const char* Key, const char* Code, int Modifiers) {
  const WebKeyPress Press = {.Key = Key,
                             .Code = Code,
                             .Shift = (Modifiers & 1) != 0,
                             .Ctrl = (Modifiers & 2) != 0,
                             .Alt = (Modifiers & 4) != 0,
                             .AltGraph = (Modifiers & 8) != 0};
  const std::optional<PcKey> K = PcKeyOf(Press);
  if (!K) return 0;
  return BufferKey(*K) ? 1 : 2;
}

// Whether a key press is Ctrl+Break.
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyIsBreak(const char* Key, const char* Code,
                                                  int Modifiers) {
  return IsBreak({.Key = Key, .Code = Code, .Ctrl = (Modifiers & 2) != 0}) ? 1 : 0;
}
