// Keys as the program reads them: one byte per key.
#pragma once

#include <cstdint>

// Extended keys give their scan code, so a plain character with the same
// code acts like the key ("G" is Home, ";" is F1, "P" is Down).
namespace KeyCodes {
constexpr uint8_t Enter = 0x0D;
constexpr uint8_t Esc = 0x1B;
constexpr uint8_t Plus = 0x2B;
constexpr uint8_t Minus = 0x2D;
constexpr uint8_t F1 = 0x3B;
constexpr uint8_t F2 = 0x3C;
constexpr uint8_t F3 = 0x3D;
constexpr uint8_t F4 = 0x3E;
constexpr uint8_t F5 = 0x3F;
constexpr uint8_t F6 = 0x40;
constexpr uint8_t F7 = 0x41;
constexpr uint8_t F8 = 0x42;
constexpr uint8_t Home = 0x47;
constexpr uint8_t Up = 0x48;
constexpr uint8_t PgUp = 0x49;
constexpr uint8_t Left = 0x4B;
constexpr uint8_t Right = 0x4D;
constexpr uint8_t End = 0x4F;
constexpr uint8_t Down = 0x50;
constexpr uint8_t PgDn = 0x51;
constexpr uint8_t CtrlLeft = 0x73;
constexpr uint8_t CtrlRight = 0x74;
}  // namespace KeyCodes

// Waits for a key; an extended key's 0 or E0h prefix is dropped.
uint8_t ReadKeyCode();
