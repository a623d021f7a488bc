// What a front end gives the fatal stop: the location its line names, and the line's way out.
// fatal_stop.cpp is the same for all; each front end defines these.
#pragma once

// Each also defines FatalStop (fatal_stop.h): the caller's location found, then StopAt.

// Writes the stop line and its line end where the run's console is, best effort: there is nobody
// left to report a failure of this write to.
void WriteStopLine(const char* Line);

// Calls the handler if one is set, else writes the stop line for Location and ends the process
// with ErrorNumber; defined in fatal_stop.cpp for every front end.
[[noreturn]] void StopAt(int ErrorNumber, unsigned long Location);
