// The console on a web page: its panel shows the bytes, its ENTER key or button ends the line.
#include "platform/console.h"
#include "platform/process_exit.h"
#include "platform/web/page.h"

void WriteText(std::string_view Text) { PageConsole(Text); }

void WriteLine(std::string_view Text) {
  WriteText(Text);
  WriteText("\r\n");
}

void ReadLineAndDiscard() {
  PageWaitForEnter();
  if (TakePageBreak()) BreakOff();
}

// A page's run has no descriptors to secure, no terminal to take and no signals.
void SecureStandardStreams() {}

void TakeConsole() {}

void RestoreTerminal() {}

void BreakOff() {
  WriteText("^C\r\n");
  EndProcess(ExitCode::Break);
}
