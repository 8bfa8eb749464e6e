/*
 * Draws the visible stretch of the directory list and moves the selection through it. The shared
 * state is ListWindow, three pointers into the linked list, with Selected lying from Top to
 * Bottom. The moves change only these pointers; the screen follows when DrawListWindow runs.
 * BuildDirectoryList has to come first, as Top is followed without a null check.
 */
#include "browser/ListWindow.h"

#include "browser/DirectoryList.h"
#include "screen/MainScreen.h"
#include "screen/Settings.h"

namespace {

constexpr int FirstRow = 30;
constexpr int LastRow = 48;
// 48 - 30 + 1 = 19 rows. BuildDirectoryList places Bottom by its own count of 19, so the two must
// change together.
constexpr int WindowRows = LastRow - FirstRow + 1;
constexpr uint8_t White = 15;
constexpr uint8_t Black = 0;
constexpr uint8_t Cyan = 3;

constexpr std::string_view Blanks =
    "                                                                                ";

bool IsHead(const FileEntry* entry) { return entry->Name == HeadName; }
bool IsTail(const FileEntry* entry) { return entry->Name == TailName; }

// A list built while every drive was gone holds no entry at all; the window
// then rests on the tail, and a move would follow its empty link.
bool Empty() { return IsTail(ListWindow.Top); }

// All three move together, so the window keeps its height and the selection its row.
void StepBack() {
  ListWindow.Top = ListWindow.Top->Prev;
  ListWindow.Bottom = ListWindow.Bottom->Prev;
  ListWindow.Selected = ListWindow.Selected->Prev;
}

void StepForward() {
  ListWindow.Top = ListWindow.Top->Next;
  ListWindow.Bottom = ListWindow.Bottom->Next;
  ListWindow.Selected = ListWindow.Selected->Next;
}

}  // namespace

void DrawListWindow() {
  int row = FirstRow - 1;
  FileEntry* entry = ListWindow.Top;
  while (row != LastRow && !IsTail(entry)) {
    ++row;
    ReadDescriptions(entry);
    const uint8_t bar = entry == ListWindow.Selected ? Cyan : Black;
    // Fourteen blanks from column 2 wipe the old name; a name of up to 12 characters from column 3
    // leaves a bar cell on either side.
    WriteText(2, row, Blanks.substr(0, 14), White, bar);
    WriteText(3, row, entry->Name.View(), White, bar);
    WriteText(19, row, Blanks.substr(0, 20), White, Black);
    if (entry->Description != nullptr) WriteText(19, row, entry->Description->View(), White, Black);
    WriteText(42, row, Blanks.substr(0, 38), White, Black);
    if (entry->ExtendedDescription != nullptr && Settings.ShowExtendedDescription) {
      WriteText(42, row, entry->ExtendedDescription->View(), White, Black);
    }
    entry = entry->Next;
  }
  // Past the end the description columns are wiped with the bar: a shorter
  // list must not show the descriptions of the one before it.
  while (row != LastRow) {
    ++row;
    WriteText(2, row, Blanks.substr(0, 14), White, Black);
    WriteText(19, row, Blanks.substr(0, 20), White, Black);
    WriteText(42, row, Blanks.substr(0, 38), White, Black);
  }
}

void MoveUp() {
  if (Empty()) return;
  ListWindow.Selected = ListWindow.Selected->Prev;
  if (ListWindow.Selected == ListWindow.Top->Prev) {
    ListWindow.Top = ListWindow.Top->Prev;
    ListWindow.Bottom = ListWindow.Bottom->Prev;
  }
  // From the first entry, Selected and Top have both landed on the head; one step forward restores
  // all three pointers.
  if (IsHead(ListWindow.Top)) StepForward();
}

void MoveDown() {
  if (Empty()) return;
  ListWindow.Selected = ListWindow.Selected->Next;
  if (ListWindow.Selected == ListWindow.Bottom->Next) {
    ListWindow.Top = ListWindow.Top->Next;
    ListWindow.Bottom = ListWindow.Bottom->Next;
  }
  if (IsTail(ListWindow.Bottom)) StepBack();
}

void PageUp() {
  if (Empty()) return;
  // With 5 entries above Top the loop ends after 5 steps, not 19, and the selection moves up by 5
  // too.
  for (int i = 0; i < WindowRows && !IsHead(ListWindow.Top->Prev); ++i) StepBack();
}

void PageDown() {
  if (Empty()) return;
  for (int i = 0; i < WindowRows && !IsTail(ListWindow.Bottom->Next); ++i) StepForward();
}

// Stepping back, rather than setting Top outright, brings Bottom along.
void MoveHome() {
  if (Empty()) return;
  while (!IsHead(ListWindow.Top->Prev)) StepBack();
  ListWindow.Selected = ListWindow.Top;
}

void MoveEnd() {
  if (Empty()) return;
  while (!IsTail(ListWindow.Bottom->Next)) StepForward();
  ListWindow.Selected = ListWindow.Bottom;
}
