// The loading loop that both viewers run after opening the file: it owns
// the reader, the pacing and the Esc key, and hands the bytes to the
// interpreter.
#pragma once

#include "stream/Interpreter.h"
#include "stream/StreamReader.h"

// Until the end of the file, a byte 26 taken by the loop, or the pass after
// Esc; the reader's counts are up to date when it returns.
void RunLoadingLoop(AnsiTarget& target, StreamReader& reader);
