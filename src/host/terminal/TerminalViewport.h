// Which part of a text screen a terminal with fewer rows or columns than the
// mode shows. It follows what changes: after each key the program gets, the
// rows (and columns) that changed since are brought into view; when more
// changed than fit, the ones that changed last. Panning by hand holds it
// still until the next key. None of this touches the machine: it only
// chooses which cells of the screen the terminal is sent.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class TerminalViewport {
 public:
  enum class Pan : uint8_t { Up, Down, PageUp, PageDown, Top, Bottom, Left, Right };

  // A frame of (character, attribute) cells, columns x rows, for a terminal
  // area of width x height cells: notes what changed and moves to show it.
  void Follow(const uint8_t* cells, int columns, int rows, int width, int height);
  // The program took a key (its BIOS scan code): what changes next is
  // followed, and a screen that changes whole is shown from its top after
  // the keys that move up (Home, PgUp, Up), else from its bottom.
  void KeyTaken(uint8_t scanCode);
  // Moves by hand and holds there until the next key.
  void Move(Pan pan);
  // Forget the screen: the next frame counts as all new.
  void Reset();

  int Top() const { return top_; }
  int Left() const { return left_; }
  int Rows() const { return shownRows_; }
  int Columns() const { return shownColumns_; }
  bool HiddenAbove() const { return top_ > 0; }
  bool HiddenBelow() const { return top_ + shownRows_ < rows_; }
  bool HiddenLeft() const { return left_ > 0; }
  bool HiddenRight() const { return left_ + shownColumns_ < columns_; }

 private:
  struct Span {
    int First = 0, Last = -1;  // empty when Last < First
    bool Empty() const { return Last < First; }
    int Size() const { return Last - First + 1; }
    void Add(const Span& s) {
      if (s.Empty()) return;
      if (Empty()) {
        *this = s;
        return;
      }
      First = First < s.First ? First : s.First;
      Last = Last > s.Last ? Last : s.Last;
    }
  };

  // Where a window of `size` over `total` goes to show the spans.
  static int Place(int position, int size, int total, const Span& sinceKey, const Span& latest, bool fromEnd);
  void Clamp();

  int columns_ = 0, rows_ = 0;          // the screen
  int width_ = -1, height_ = -1;        // the terminal area
  int shownColumns_ = 0, shownRows_ = 0;
  int top_ = 0, left_ = 0;
  bool known_ = false;  // last_ holds the previous frame
  bool held_ = false;   // panned by hand since the last key
  bool fromTop_ = false;
  Span rowsSinceKey_, columnsSinceKey_;
  std::vector<uint8_t> last_;
  std::vector<uint64_t> lastRowHash_, rowHash_;
};

}  // namespace pc
