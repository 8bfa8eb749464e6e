// A strict model of the terminal Kestrel writes to: it understands exactly
// the sequences the terminal front end may send and records anything else
// as a fault, so that a test sees both the picture and any foreign byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A sequence's parameters as numbers: one a ';', an empty one 0.
inline std::vector<int> ParameterNumbers(std::string_view s) {
  std::vector<int> n;
  int value = 0;
  bool any = false;
  for (char c : s) {
    if (c == ';') {
      n.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    }
  }
  n.push_back(any ? value : 0);
  return n;
}

constexpr uint32_t ModelDefault = 0xFF000000u;
// Palette colours as the model keeps them, apart from 0xRRGGBB: the xterm
// 256-colour index, or the ANSI colour 0-15 (red before blue, bright + 8).
constexpr uint32_t ModelPalette256(int index) { return 0x01000000u | uint32_t(index); }
constexpr uint32_t ModelAnsi(int index) { return 0x02000000u | uint32_t(index); }

struct ModelCell {
  char32_t Glyph = U' ';
  uint32_t Foreground = ModelDefault;
  uint32_t Background = ModelDefault;
  bool Blink = false;
};

class ScreenModel {
 public:
  ScreenModel(int columns, int rows) { Resize(columns, rows); }

  void Resize(int columns, int rows) {
    Columns = columns;
    Rows = rows;
    Alternate.assign(std::size_t(columns * rows), ModelCell{});
    column_ = std::min(column_, columns - 1);
    row_ = std::min(row_, rows - 1);
    // A terminal resets its scroll margins when it is resized.
    marginTop_ = 0;
    marginBottom_ = rows - 1;
  }

  void Feed(std::string_view bytes) {
    for (char c : bytes) Byte(uint8_t(c));
  }

  const ModelCell& At(int column, int row) const { return Alternate[std::size_t(row * Columns + column)]; }
  // A row of the alternate screen as UTF-8, trailing blanks cut.
  std::string Text(int row) const {
    std::u32string s;
    for (int c = 0; c < Columns; ++c) s += At(c, row).Glyph;
    while (!s.empty() && s.back() == U' ') s.pop_back();
    return Utf8(s);
  }
  std::string AllText() const {
    std::string all;
    for (int r = 0; r < Rows; ++r) all += Text(r) + "\n";
    return all;
  }
  // The screen has this text somewhere on one row; its row and column, or -1.
  bool Find(std::u32string_view text, int& column, int& row) const {
    for (row = 0; row < Rows; ++row) {
      std::u32string s;
      for (int c = 0; c < Columns; ++c) s += At(c, row).Glyph;
      const std::size_t at = s.find(text);
      if (at != std::u32string::npos) {
        column = int(at);
        return true;
      }
    }
    column = row = -1;
    return false;
  }
  bool Contains(std::u32string_view text) const {
    int c, r;
    return Find(text, c, r);
  }

  static std::string Utf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
      if (c < 0x80) {
        out += char(c);
      } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
      } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  int Columns = 0, Rows = 0;
  std::vector<ModelCell> Alternate;
  bool OnAlternate = false;
  bool CursorVisible = true;
  bool Autowrap = true;
  int SyncDepth = 0;
  int SyncBegins = 0, SyncEnds = 0;
  int Clears = 0;
  int Printed = 0;  // glyphs drawn on the alternate screen
  int Scrolls = 0;  // lines inserted or deleted
  // Colour forms seen in SGR: 24-bit, 256-colour, the 16 ANSI colours.
  int TrueColourCodes = 0, Palette256Codes = 0, Ansi16Codes = 0;
  bool MarginsSet() const { return marginTop_ != 0 || marginBottom_ != Rows - 1; }
  std::string NormalText;  // what reached the normal screen, as UTF-8
  // The start-up query of what the terminal can show: how many of its
  // parts came, and what this terminal answers to it (nothing, as a
  // terminal that ignores it; or the replies a test chose), to be sent back.
  int Queries = 0;
  std::string Answer;
  std::string Outgoing;
  std::vector<std::string> Faults;
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

 private:
  enum class State { Ground, Escape, Csi, Apc, ApcEscape };

  void Fault(std::string what) {
    if (Faults.size() < 20) Faults.push_back(std::move(what));
  }

  void Byte(uint8_t b) {
    switch (state_) {
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
        } else if (b == '_') {
          state_ = State::Apc;
          params_.clear();
        } else {
          Fault("ESC followed by byte " + std::to_string(b));
          state_ = State::Ground;
        }
        return;
      case State::Csi:
        if (b >= 0x30 && b <= 0x3F) {
          params_ += char(b);
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Ground;
          Sequence(char(b));
        } else {
          Fault("byte " + std::to_string(b) + " inside a control sequence");
          state_ = State::Ground;
        }
        return;
      case State::Apc:
        if (b == 0x1B)
          state_ = State::ApcEscape;
        else
          params_ += char(b);
        return;
      case State::ApcEscape:
        state_ = State::Ground;
        if (b != '\\') return Fault("ESC inside a string");
        // Only the kitty graphics query, a one-pixel image that is only checked.
        if (params_ != "Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA") return Fault("APC " + params_);
        ++Queries;
        return;
      case State::Ground:
        break;
    }
    if (utf8Left_ > 0) {
      if ((b & 0xC0) != 0x80) {
        Fault("broken UTF-8");
        utf8Left_ = 0;
      } else {
        code_ = (code_ << 6) | (b & 0x3F);
        if (--utf8Left_ == 0) Print(code_);
        return;
      }
    }
    if (b == 0x1B) {
      state_ = State::Escape;
    } else if (b < 0x20 || b == 0x7F) {
      // Only the final screen, on the normal screen, has line ends.
      if (!OnAlternate && (b == '\n' || b == '\r')) {
        if (b == '\n') NormalText += '\n';
      } else {
        Fault("control byte " + std::to_string(b));
      }
    } else if (b < 0x80) {
      Print(b);
    } else if ((b & 0xE0) == 0xC0) {
      code_ = b & 0x1F;
      utf8Left_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      code_ = b & 0x0F;
      utf8Left_ = 2;
    } else {
      Fault("byte " + std::to_string(b) + " is no UTF-8 the front end sends");
    }
  }

  void Print(char32_t c) {
    if ((c >= 0x80 && c < 0xA0) || c < 0x20) {
      Fault("C1 or C0 control as UTF-8");
      return;
    }
    if (!OnAlternate) {
      NormalText += Utf8(std::u32string(1, c));
      return;
    }
    ModelCell& cell = Alternate[std::size_t(row_ * Columns + column_)];
    cell.Glyph = c;
    cell.Foreground = foreground_;
    cell.Background = background_;
    cell.Blink = blink_;
    ++Printed;
    if (column_ < Columns - 1) ++column_;
  }

  std::vector<int> Numbers() const { return ParameterNumbers(params_); }

  void Sequence(char final) {
    const std::string seq = "CSI " + params_ + final;
    if ((params_ == "16" && final == 't') || (params_.empty() && final == 'c') ||
        ((params_ == "?1;1;0" || params_ == "?2;1;0") && final == 'S')) {
      ++Queries;
      // DA1 is asked last: the whole answer goes back then.
      if (final == 'c') Outgoing += Answer;
      return;
    }
    if (!params_.empty() && params_[0] == '?') {
      if (final != 'h' && final != 'l') return Fault(seq);
      const bool on = final == 'h';
      const std::string mode = params_.substr(1);
      if (mode == "1049") {
        OnAlternate = on;
        if (on) Alternate.assign(Alternate.size(), ModelCell{});
      } else if (mode == "25") {
        CursorVisible = on;
      } else if (mode == "7") {
        Autowrap = on;
      } else if (mode == "2026") {
        if (on) {
          ++SyncBegins;
          if (++SyncDepth > 1) Fault("nested synchronized update");
        } else {
          ++SyncEnds;
          SyncDepth = 0;
        }
      } else {
        Fault(seq);
      }
      return;
    }
    const std::vector<int> n = Numbers();
    switch (final) {
      case 'H':
        if (n.size() != 2 || n[0] < 1 || n[1] < 1 || n[0] > Rows || n[1] > Columns) return Fault(seq);
        row_ = n[0] - 1;
        column_ = n[1] - 1;
        return;
      case 'C': {
        if (n.size() != 1) return Fault(seq);
        column_ = std::min(Columns - 1, column_ + std::max(1, n[0]));
        return;
      }
      case 'r':
        if (params_.empty()) {
          marginTop_ = 0;
          marginBottom_ = Rows - 1;
        } else {
          if (n.size() != 2 || n[0] < 1 || n[0] >= n[1] || n[1] > Rows) return Fault(seq);
          marginTop_ = n[0] - 1;
          marginBottom_ = n[1] - 1;
        }
        row_ = column_ = 0;
        return;
      case 'L':
      case 'M': {
        if (n.size() != 1 || row_ < marginTop_ || row_ > marginBottom_) return Fault(seq);
        const int count = std::min(std::max(1, n[0]), marginBottom_ - row_ + 1);
        ScrollLines(row_, count, final == 'L');
        column_ = 0;
        Scrolls += count;
        return;
      }
      case 'J':
        if (params_ != "2") return Fault(seq);
        ++Clears;
        if (OnAlternate)
          for (ModelCell& c : Alternate) c = ModelCell{U' ', ModelDefault, background_};
        return;
      case 'm':
        for (std::size_t i = 0; i < n.size(); ++i) {
          const int p = n[i];
          if (p == 0) {
            foreground_ = background_ = ModelDefault;
            blink_ = false;
          } else if (p == 39) {
            foreground_ = ModelDefault;
          } else if (p == 49) {
            background_ = ModelDefault;
          } else if (p == 5) {
            blink_ = true;
          } else if (p == 25) {
            blink_ = false;
          } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2 && n[i + 2] <= 255 &&
                     n[i + 3] <= 255 && n[i + 4] <= 255) {
            const uint32_t rgb = uint32_t(n[i + 2]) << 16 | uint32_t(n[i + 3]) << 8 | uint32_t(n[i + 4]);
            (p == 38 ? foreground_ : background_) = rgb;
            ++TrueColourCodes;
            i += 4;
          } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5 && n[i + 2] <= 255) {
            (p == 38 ? foreground_ : background_) = ModelPalette256(n[i + 2]);
            ++Palette256Codes;
            i += 2;
          } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            foreground_ = ModelAnsi(p >= 90 ? p - 90 + 8 : p - 30);
            ++Ansi16Codes;
          } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            background_ = ModelAnsi(p >= 100 ? p - 100 + 8 : p - 40);
            ++Ansi16Codes;
          } else {
            return Fault(seq);
          }
        }
        return;
      default:
        return Fault(seq);
    }
  }

  // Lines inserted at `at` (pushing the rest of the region down) or deleted
  // there (pulling it up); the lines that come in are blank in the current
  // background.
  void ScrollLines(int at, int count, bool insert) {
    const auto row = [&](int r) { return Alternate.begin() + std::ptrdiff_t(r) * Columns; };
    const ModelCell blank{U' ', ModelDefault, background_};
    if (!OnAlternate) return;
    if (insert) {
      for (int r = marginBottom_; r >= at + count; --r) std::copy(row(r - count), row(r - count) + Columns, row(r));
      for (int r = at; r < at + count; ++r) std::fill(row(r), row(r) + Columns, blank);
    } else {
      for (int r = at; r + count <= marginBottom_; ++r) std::copy(row(r + count), row(r + count) + Columns, row(r));
      for (int r = marginBottom_ - count + 1; r <= marginBottom_; ++r) std::fill(row(r), row(r) + Columns, blank);
    }
  }

  State state_ = State::Ground;
  int marginTop_ = 0, marginBottom_ = 0;
  std::string params_;
  int utf8Left_ = 0;
  char32_t code_ = 0;
  int column_ = 0, row_ = 0;
  uint32_t foreground_ = ModelDefault, background_ = ModelDefault;
  bool blink_ = false;
};

}  // namespace testing_support
