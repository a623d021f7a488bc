// The web page the browser build runs in: what the platform's seams ask of it. Each wait yields
// to the browser (the calls that lead to one are instrumented to unwind and resume), and the page
// answers with the run's keys, its ENTER and the display's refreshes.
#pragma once

#include <cstdint>
#include <string_view>

// Writes console bytes to the page's panel, each byte as the character of the same code.
void PageConsole(std::string_view Text);

// Waits until the page gives ENTER (a key, or its button) or a break.
void PageWaitForEnter();

// Waits until the page gives a key or a break.
void PageWaitForInput();

// Tells the page the run has ended with Code, then leaves the run in a wait that nothing ever
// settles: its stack unwound and no timer or callback left, the page dropping it drops its whole
// instance.
[[noreturn]] void PageEnded(int Code);

// Counts a paced picture with the page; true when the run is to wait for the display's next
// refresh, false when it goes on at once without showing it (the page replays a link without
// waiting for the display, yielding to it now and then).
[[nodiscard]] bool PageCountsPicture();

// Waits for the display's next refresh, or for the page's turn during a replay.
void PageWaitForPicture();

// Whether a break (Ctrl+Break) is waiting, taking it.
[[nodiscard]] bool TakePageBreak();
