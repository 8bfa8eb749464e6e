// The controlling terminal in raw mode on its alternate screen, and the way
// back to what it was. Restoring is safe in a signal handler, so the saved
// state is plain data.
#pragma once

#include <cstddef>

namespace pc {

// Remembers the terminal's settings, then switches it to raw mode, the
// alternate screen, no autowrap and a hidden cursor.
void TakeTerminal(int fd);
// The same again after a stop, with the settings remembered first.
void RetakeTerminal();
// Gives the terminal back as it was taken, if it is still taken.
// Signal-safe.
void RestoreTerminal();
// What RestoreTerminal sends first, on every way out, while pixels are
// shown: a constant string, or null for none.
void SetTerminalCleanup(const char* sequence);

// Writes everything, waiting a little for a slow terminal; gives up on a
// terminal that is gone or stuck. Signal-safe.
void WriteFully(int fd, const char* data, std::size_t size);

struct TerminalSize {
  int Columns = 80, Rows = 24;
  double CellAspect = 0.5;  // a cell's width over its height
  int CellWidth = 0, CellHeight = 0;  // pixels, when the terminal says
};
// False when the terminal does not say.
bool QueryTerminalSize(int fd, TerminalSize& size);

}  // namespace pc
