// The signals of a program that holds the terminal: ended from outside, it
// restores the terminal and exits with 128 + the signal; a fault restores it
// and goes on to the fault's own end; Ctrl-Z gives the shell its terminal
// while stopped. Resizes and resumes are noted for the front end, and wake
// its wait through a pipe.
#pragma once

namespace pc {

void InstallTerminalSignals();
void UninstallTerminalSignals();

// True once for each resize, or each return from a stop.
bool TakeResize();
bool TakeResume();

// The end of the wake pipe to poll (-1 when there is none), and emptying it.
int WakeFd();
void DrainWake();

}  // namespace pc
