// Pacing on a web page: a paced picture waits for the browser's next animation frame.
#include <emscripten.h>

#include "graphics/display.h"
#include "graphics/pacing.h"

EM_ASYNC_JS(void, WaitForAnimationFrame, (), { await Module.wirepose.waitForFrame(); });

namespace {

void (*Replacement)() = nullptr;  // a test's wait in place of the page's

}  // namespace

void StartPacing(int) {}

void WaitForRefresh() {
  if (Replacement != nullptr) {
    Replacement();
    return;
  }
  WaitForAnimationFrame();
}

void UseRefreshWait(void (*Wait)()) { Replacement = Wait; }
