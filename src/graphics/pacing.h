// Pacing to the display's refresh: a paced picture first waits for the next refresh deadline, so
// that a loop showing a picture a pass shows one a refresh.
#pragma once

// The deadlines from now on, one refresh period of RefreshRate (Hz; 60 where it is 0) apart.
void StartPacing(int RefreshRate);

// Waits for the next deadline, through the wait a test put in place (UseRefreshWait, display.h)
// if any. A deadline already past is not made up for: the deadlines start again from now. False
// where the front end goes on without showing the picture at all (a web page replaying a link):
// the display then neither compares nor draws it.
[[nodiscard]] bool WaitForRefresh();
