#include "graphics/page_strokes.h"

#include <span>

namespace {

uint64_t LastVersion = 0;  // the last page version given out, for the whole run: none is reused

// Draws a remembered stroke again, as Line or LineBack drew it.
int64_t DrawStroke(PageBuffer& Page, const Stroke& S) {
  return S.Back ? DrawLineBack(Page, S.X1, S.Y1, S.X2, S.Y2, S.Colour)
                : DrawLine(Page, S.X1, S.Y1, S.X2, S.Y2, S.Colour);
}

}  // namespace

void Touch(PageStore& Page) { Page.Version = ++LastVersion; }

void FillPage(PageStore& Page, uint8_t Colour) {
  Touch(Page);
  Page.Pixels.fill(Colour);
  Page.Known = true;
  Page.Ground = Colour;
  Page.Count = 0;
  Page.Repeating = false;
}

PageStore& Settle(PageStore& Page) {
  if (!Page.Repeating) return Page;
  Page.Repeating = false;
  if (Page.Repeated == Page.Count) return Page;  // all repeated: the pixels are the same
  const int Kept = Page.Repeated;
  FillPage(Page, Page.Ground);
  for (const Stroke& S : std::span(Page.Strokes.data(), static_cast<size_t>(Kept)))
    DrawStroke(Page.Pixels, S);
  Page.Count = Kept;
  return Page;
}
