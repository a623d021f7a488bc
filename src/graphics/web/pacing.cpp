// Pacing on a web page: a paced picture waits for the browser's next animation frame; while the
// page replays a link, it goes on at once, unshown, but where the page takes its turn.
#include "graphics/pacing.h"
#include "platform/web/page.h"

namespace {

void (*Replacement)() = nullptr;  // a test's wait in place of the page's

}  // namespace

bool WaitForRefresh() {
  if (Replacement != nullptr) {
    Replacement();
    return true;
  }
  if (!PageCountsPicture()) return false;
  PageWaitForPicture();
  return true;
}

void UseRefreshWait(void (*Wait)()) { Replacement = Wait; }
