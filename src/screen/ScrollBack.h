// The scroll-back key loop that both viewers run once the file is read:
// Down and Up move the window one row, PgDn and PgUp up to a page of rows,
// End and Home to either end of the picture; Esc or Enter leaves. Each
// viewer says how its screen follows the window.
#pragma once

#include <cstdint>

#include "screen/Keys.h"
#include "screen/RowList.h"

struct ScrollSteps {
  int WindowRows;  // the window's span, for End and Home
  int PageRows;    // rows of one PgDn or PgUp
  // The window one row down or up, the screen following; called only when
  // there is a row to move to.
  void (*RowDown)();
  void (*RowUp)();
  // One row of a PgDn or PgUp, under the same condition.
  void (*PageRowDown)();
  void (*PageRowUp)();
  // The whole window drawn again: after End and Home, and after a page
  // when RedrawPage is set (its rows then moved the window alone).
  void (*Redraw)();
  bool RedrawPage;
  // Left, Right, Ctrl+Left and Ctrl+Right, for a picture wider than the
  // screen; null where they do nothing.
  void (*Pan)(uint8_t key) = nullptr;
};

// Returns the key that ended it (Esc or Enter). A key is one byte, so a
// plain character with the code of a scroll key acts like it.
template <class Row>
uint8_t RunScrollBack(RowList<Row>& rows, const ScrollSteps& steps) {
  for (;;) {
    const uint8_t key = ReadKeyCode();
    switch (key) {
      case KeyCodes::Down:
        if (rows.WindowBottom->Next != nullptr) steps.RowDown();
        break;
      case KeyCodes::Up:
        if (rows.WindowTop->Prev != nullptr) steps.RowUp();
        break;
      case KeyCodes::PgDn:
        for (int i = 0; i < steps.PageRows && rows.WindowBottom->Next != nullptr; ++i) steps.PageRowDown();
        if (steps.RedrawPage) steps.Redraw();
        break;
      case KeyCodes::PgUp:
        for (int i = 0; i < steps.PageRows && rows.WindowTop->Prev != nullptr; ++i) steps.PageRowUp();
        if (steps.RedrawPage) steps.Redraw();
        break;
      case KeyCodes::End:
        rows.WindowToEnd(steps.WindowRows);
        steps.Redraw();
        break;
      case KeyCodes::Home:
        rows.WindowToStart(steps.WindowRows);
        steps.Redraw();
        break;
      case KeyCodes::Esc:
      case KeyCodes::Enter:
        return key;
      case KeyCodes::Left:
      case KeyCodes::Right:
      case KeyCodes::CtrlLeft:
      case KeyCodes::CtrlRight:
        if (steps.Pan != nullptr) steps.Pan(key);
        break;
      default:
        break;
    }
  }
}
