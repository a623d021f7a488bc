#include "platform/web/page.h"

#include <emscripten.h>

// The page's side is Module.wirepose, given by the page when it makes the program's instance.
EM_JS(void, PageConsoleBytes, (const char* Bytes, int Size), {
  let Text = "";
  for (let I = 0; I < Size; ++I) Text += String.fromCharCode(HEAPU8[Bytes + I]);
  Module.wirepose.console(Text);
});
EM_ASYNC_JS(void, PageEnter, (), { await Module.wirepose.waitForEnter(); });
EM_ASYNC_JS(void, PageInput, (), { await Module.wirepose.waitForInput(); });
EM_JS(void, PageEnd, (int Code), { Module.wirepose.ended(Code); });
EM_ASYNC_JS(void, PageNever, (), { await new Promise(() => {}); });
EM_JS(int, PagePicture, (), { return Module.wirepose.picture() ? 1 : 0; });
EM_ASYNC_JS(void, PagePictureWait, (), { await Module.wirepose.waitForFrame(); });
EM_JS(int, PageBreak, (), { return Module.wirepose.takeBreak() ? 1 : 0; });

void PageConsole(std::string_view Text) {
  PageConsoleBytes(Text.data(), static_cast<int>(Text.size()));
}

void PageWaitForEnter() { PageEnter(); }

void PageWaitForInput() { PageInput(); }

void PageEnded(int Code) {
  PageEnd(Code);
  for (;;) PageNever();
}

bool PageCountsPicture() { return PagePicture() != 0; }

void PageWaitForPicture() { PagePictureWait(); }

bool TakePageBreak() { return PageBreak() != 0; }
