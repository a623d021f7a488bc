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

// Tells the page the code the run has just read, so that its link can repeat what each pass did.
void PageTookCode(uint8_t Code);

// Tells the page the run has ended with Code; the page stays.
void PageEnded(int Code);

// Whether a break (Ctrl+Break) is waiting, taking it.
[[nodiscard]] bool TakePageBreak();
