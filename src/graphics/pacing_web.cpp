// Pacing on a web page: a paced picture waits for the browser's next animation frame, but while
// the page replays a link, when it goes on at once.
#include "graphics/display.h"
#include "graphics/pacing.h"
#include "platform/web_page.h"

namespace {

void (*Replacement)() = nullptr;  // a test's wait in place of the page's

}  // namespace

void StartPacing(int) {}

void WaitForRefresh() {
  if (Replacement != nullptr) {
    Replacement();
    return;
  }
  if (PageCountsPicture()) PageWaitForPicture();
}

void UseRefreshWait(void (*Wait)()) { Replacement = Wait; }
