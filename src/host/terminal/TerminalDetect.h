// What the terminal can show besides text, asked at start-up: the kitty
// graphics query and the primary device attributes (DA1) sent together,
// with the cell size in pixels and sixel's registers and largest image.
// Every terminal answers DA1 and answers in order, so its reply ends the
// wait; a terminal that says nothing costs a short timeout. Keys typed
// meanwhile are kept for the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/FrontEnds.h"

namespace pc {

// How the front end draws.
enum class TerminalGraphics : uint8_t { Text, Kitty, Sixel };

struct TerminalAbilities {
  bool Answered = false;  // DA1's reply came
  bool Kitty = false;     // the kitty graphics query was answered OK
  bool Sixel = false;     // DA1 named sixel (parameter 4)
  int CellWidth = 0, CellHeight = 0;  // pixels, 0 when unknown
  int SixelRegisters = 0;             // 0 when not said
  int SixelMaxWidth = 0, SixelMaxHeight = 0;
};

// The queries, in the order the replies are awaited: kitty's (a one-pixel
// image that is only checked, never stored), the cell size (CSI 16 t),
// sixel's colour registers and largest image (XTSMGRAPHICS), DA1 last.
extern const char TerminalQuery[];

// How long the front end waits for DA1's reply.
constexpr int64_t TerminalQueryTimeoutNs = 100'000'000;

// The replies taken out of what the terminal sends, however it is cut into
// reads; everything else is what was typed.
class TerminalReplies {
 public:
  void Feed(std::string_view bytes);
  // Nothing more is awaited: what is held back as the start of a reply
  // was typed after all.
  void Finish();
  // DA1's reply came: every reply asked for is in.
  bool Complete() const { return abilities_.Answered; }
  const TerminalAbilities& Abilities() const { return abilities_; }
  // The bytes that were no reply, in order.
  const std::string& Typed() const { return typed_; }
  // The same, taken: the next call gives only what came after.
  std::string TakeTyped() { return std::move(typed_); }
  // Bytes held back as the start of a reply.
  bool Holding() const { return !pending_.empty(); }

 private:
  // Takes one reply or typed byte from the front of pending_; false when
  // it needs more bytes to tell.
  bool TakeOne();
  void Csi(std::string_view params, char final, std::string_view whole);

  std::string pending_;
  std::string typed_;
  TerminalAbilities abilities_;
};

// Sends the queries to a terminal in raw mode and reads the replies into
// `replies` until DA1's comes or the timeout passes; the keys typed
// meanwhile are in its Typed(). Replies that have not come yet may still
// come: while it is not Complete(), what the terminal sends belongs through
// it. The cell size falls back on TIOCGWINSZ's pixels when CSI 16 t gets no
// answer.
TerminalAbilities QueryTerminal(int fd, int64_t timeoutNs, TerminalReplies& replies);

// How long replies that missed the timeout are still taken out of the keys
// (a slow link), and how long bytes that may start one are held back.
constexpr int64_t LateRepliesNs = 3'000'000'000;
constexpr int64_t ReplyHoldNs = 50'000'000;

// Inside tmux or screen (TMUX, STY, TERM=screen* or tmux*): graphics reach
// the outer terminal only through the multiplexer.
bool InsideMultiplexer(const char* tmux, const char* sty, const char* term);
bool InsideMultiplexer();

// The way to draw: the one asked for, or with auto the best the terminal
// said it has (kitty, then sixel; inside a multiplexer only sixel that the
// multiplexer itself draws, as tmux 3.4 does and says in its own DA1), with
// text when it said nothing or its cell size is unknown.
TerminalGraphics ChooseGraphics(TerminalChoice choice, const TerminalAbilities& abilities, bool multiplexer);

}  // namespace pc
