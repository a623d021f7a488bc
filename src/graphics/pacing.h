// Pacing to the display's refresh: a paced picture first waits for the next refresh deadline, so
// that a loop showing a picture a pass shows one a refresh.
#pragma once

// The deadlines from now on, one refresh period of RefreshRate (Hz; 60 where it is 0) apart: the
// clock's pacing, which the SDL window starts when it opens (a browser paces by its own frames).
void StartPacing(int RefreshRate);

// Waits for the next deadline, through the wait a test put in place (UseRefreshWait) if any. A
// deadline already past is not made up for: the deadlines start again from now. False where the
// front end goes on without showing the picture at all (a web page replaying a link): the
// display then neither compares nor draws it.
[[nodiscard]] bool WaitForRefresh();

// For tests: Wait is called where a paced picture waits for the next refresh, in place of the
// clock's wait, so that a test can count the waits; null puts the clock's wait back.
void UseRefreshWait(void (*Wait)());
