/*
 * Idles until a key waits, then folds two-byte keys into one.
 */
#include "screen/Keys.h"

#include "platform/Platform.h"

uint8_t ReadKeyCode() {
  while (!KeyWaiting()) Idle();
  uint8_t code = ReadKey();
  if (code == 0 || code == 0xE0) code = ReadKey();
  return code;
}
