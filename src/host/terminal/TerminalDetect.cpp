/*
 * Asks the terminal what it can draw and picks a drawing mode from the answers. QueryTerminal
 * writes the queries and passes each read to TerminalReplies, which splits the stream into
 * abilities and typed bytes. The loop ends with the DA1 reply, the deadline or a failed read, and
 * a missing cell size is then taken from the window size. ChooseGraphics weighs the result against
 * the requested mode and the multiplexer.
 */
#include "host/terminal/TerminalDetect.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/terminal/TerminalTty.h"
#include "platform/Clock.h"

namespace pc {

// The id i=31 must match the one TakeOne looks for, and DA1 must stay last, because its reply
// makes Complete() true and ends the wait.
const char TerminalQuery[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[?1;1;0S"
    "\x1b[?2;1;0S"
    "\x1b[c";

namespace {

constexpr char Esc = 0x1B;

// Splits at semicolons and gives at least one number. An empty field counts as 0, so "62;;4" gives
// 62, 0, 4; other characters are skipped.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> n;
  int value = 0;
  for (char c : params) {
    if (c == ';') {
      n.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      // Further digits are dropped once the value has six, so a long run cannot overflow the int.
      if (value < 100000) value = value * 10 + (c - '0');
    }
  }
  n.push_back(value);
  return n;
}

}  // namespace

void TerminalReplies::Feed(std::string_view bytes) {
  pending_.append(bytes);
  while (!pending_.empty() && TakeOne()) {
  }
}

void TerminalReplies::Finish() {
  typed_ += pending_;
  pending_.clear();
}

void TerminalReplies::Csi(std::string_view params, char final, std::string_view whole) {
  // The '?' marks the DA1 and sixel replies. Such a sequence with another final byte falls through
  // to the typed bytes.
  if (!params.empty() && params[0] == '?') {
    const std::vector<int> n = Numbers(params.substr(1));
    if (final == 'c') {
      abilities_.Answered = true;
      // The first number is the terminal's class, the rest what it has.
      for (std::size_t i = 1; i < n.size(); ++i) abilities_.Sixel = abilities_.Sixel || n[i] == 4;
      return;
    }
    if (final == 'S') {
      // Item; status (0 is success); values.
      if (n.size() >= 3 && n[0] == 1 && n[1] == 0) abilities_.SixelRegisters = n[2];
      // "?2;0;1000;800S" gives a largest image of 1000 by 800.
      if (n.size() >= 4 && n[0] == 2 && n[1] == 0) {
        abilities_.SixelMaxWidth = n[2];
        abilities_.SixelMaxHeight = n[3];
      }
      return;
    }
  } else if (final == 't') {
    const std::vector<int> n = Numbers(params);
    // A cell of more pixels than any font has is no answer to go by.
    constexpr int MaxCell = 1024;
    // Height comes before width: "6;20;10t" is a cell 10 wide and 20 high. A 't' sequence that
    // fails the test is dropped, not typed.
    if (n.size() == 3 && n[0] == 6 && n[1] > 0 && n[2] > 0 && n[1] <= MaxCell && n[2] <= MaxCell) {
      abilities_.CellHeight = n[1];
      abilities_.CellWidth = n[2];
    }
    return;
  }
  // A key's sequence.
  typed_ += whole;
}

bool TerminalReplies::TakeOne() {
  // A view into pending_, so nothing may be erased until the last use of p; Csi copies what it
  // keeps. Feed makes sure there is a first byte to read.
  const std::string_view p = pending_;
  if (p[0] != Esc) {
    typed_ += p[0];
    pending_.erase(0, 1);
    return true;
  }
  // A lone Esc may be the key or the start of a reply, so it waits for the next byte or for
  // Finish.
  if (p.size() < 2) return false;
  std::size_t used = 0;
  if (p[1] == '_') {
    // An application program command, to ESC \: kitty's reply.
    // Held until its end, however it is cut into reads; the wait for
    // replies is short, and what is still held then counts as typed.
    const std::size_t end = p.find("\x1b\\", 2);
    if (end == std::string_view::npos) {
      return false;
    } else {
      const std::string_view body = p.substr(2, end - 2);
      if (!body.empty() && body[0] == 'G') {
        const std::size_t semicolon = body.find(';');
        if (semicolon != std::string_view::npos && body.substr(1, semicolon - 1).find("i=31") != std::string_view::npos &&
            body.substr(semicolon + 1).substr(0, 2) == "OK")
          abilities_.Kitty = true;
      }
      // The whole command goes, terminator included, even when it is not the awaited OK.
      used = end + 2;
    }
  } else if (p[1] == '[') {
    std::size_t i = 2;
    while (i < p.size() && uint8_t(p[i]) >= 0x20 && uint8_t(p[i]) <= 0x3F) ++i;
    // Parameters run from 0x20 to 0x3F and the first byte outside that range is the final one.
    // Without it the sequence is still incomplete.
    if (i == p.size()) return false;
    used = i + 1;
    Csi(p.substr(2, i - 2), p[i], p.substr(0, used));
  } else {
    // Esc, then a key: typed.
    typed_ += p[0];
    // Only the Esc is used up; the byte after it is looked at afresh on the next call.
    used = 1;
  }
  pending_.erase(0, used);
  return true;
}

TerminalAbilities QueryTerminal(int fd, int64_t timeoutNs, TerminalReplies& replies) {
  WriteFully(fd, TerminalQuery, sizeof TerminalQuery - 1);
  // Fixed once, so a stream of keys cannot prolong the wait.
  const int64_t deadline = Clock::HostMonotonic() + timeoutNs;
  char buffer[1024];
  while (!replies.Complete()) {
    const int64_t now = Clock::HostMonotonic();
    if (now >= deadline) break;
    pollfd p{fd, POLLIN, 0};
    // Rounded up to whole milliseconds: 0.4 ms left waits 1 ms, where 0 would make the loop spin
    // until the deadline.
    const int wait = int((deadline - now + 999'999) / 1'000'000);
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!(p.revents & POLLIN)) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      replies.Feed(std::string_view(buffer, std::size_t(n)));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      break;
    }
  }
  // A copy: the window-size fallback below reaches the caller but not the abilities held in
  // replies.
  TerminalAbilities abilities = replies.Abilities();
  if (abilities.CellWidth <= 0 || abilities.CellHeight <= 0) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      abilities.CellWidth = ws.ws_xpixel / ws.ws_col;
      abilities.CellHeight = ws.ws_ypixel / ws.ws_row;
    }
  }
  // The division above gives 0 when there are fewer pixels than cells, so both sizes are cleared
  // together and count as unknown.
  if (abilities.CellWidth <= 0 || abilities.CellHeight <= 0) abilities.CellWidth = abilities.CellHeight = 0;
  return abilities;
}

bool InsideMultiplexer(const char* tmux, const char* sty, const char* term) {
  // A variable that is set but empty counts as unset.
  if ((tmux != nullptr && *tmux != 0) || (sty != nullptr && *sty != 0)) return true;
  return term != nullptr && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0);
}

bool InsideMultiplexer() { return InsideMultiplexer(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM")); }

TerminalGraphics ChooseGraphics(TerminalChoice choice, const TerminalAbilities& abilities, bool multiplexer) {
  // An explicit choice is taken as it is, without looking at the abilities or the multiplexer.
  switch (choice) {
    case TerminalChoice::Text: return TerminalGraphics::Text;
    case TerminalChoice::Kitty: return TerminalGraphics::Kitty;
    case TerminalChoice::Sixel: return TerminalGraphics::Sixel;
    case TerminalChoice::Auto: break;
  }
  // DA1 must have been answered even if kitty's OK came in.
  if (!abilities.Answered || abilities.CellWidth <= 0 || abilities.CellHeight <= 0) return TerminalGraphics::Text;
  // Kitty's images through a multiplexer would need its passthrough, and
  // its own screen would not know them.
  if (abilities.Kitty && !multiplexer) return TerminalGraphics::Kitty;
  if (abilities.Sixel) return TerminalGraphics::Sixel;
  return TerminalGraphics::Text;
}

}  // namespace pc
