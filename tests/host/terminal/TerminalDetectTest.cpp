// What the terminal can show, from its replies to the start-up query, and
// the way of drawing each gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/terminal/TerminalDetect.h"

namespace {

using pc::TerminalChoice;
using pc::TerminalGraphics;

// Feeds replies to TerminalReplies and checks the abilities it reads, the keys it sets apart and
// the way of drawing ChooseGraphics picks from them. The first tests need no terminal: the strings
// below stand in for the reads. The QueryPty tests run QueryTerminal on the slave side of a
// pseudo-terminal, while the test or a forked helper plays the terminal on the master side.
constexpr const char* KittyOk = "\x1b_Gi=31;OK\x1b\\";
// The 4 among the parameters is what announces sixel; the plain reply below lacks it.
constexpr const char* Da1Sixel = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* Da1Plain = "\x1b[?62;1;6;22c";
// Height comes before width: a cell 20 high and 10 wide.
constexpr const char* CellSize = "\x1b[6;20;10t";

struct ReplyCase {
  const char* Name;
  std::vector<std::string> Reads;  // as the reads cut them
  // Complete is the state before Finish is called. In the cases below it is true just where a DA1
  // reply was read, with or without the others.
  bool Complete, Kitty, Sixel;
  int CellWidth, CellHeight;
  std::string Typed;
  TerminalGraphics Auto;  // outside a multiplexer
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, GiveTheAbilitiesAndTheWayToDraw) {
  const ReplyCase& c = GetParam();
  pc::TerminalReplies replies;
  for (const std::string& read : c.Reads) replies.Feed(read);
  EXPECT_EQ(replies.Complete(), c.Complete);
  // Finish settles what is still held. A lone ESC might be the start of a reply until then;
  // afterwards it counts as typed, as AnEscTypedAloneStaysTyped expects.
  replies.Finish();
  const pc::TerminalAbilities& a = replies.Abilities();
  EXPECT_EQ(a.Kitty, c.Kitty);
  EXPECT_EQ(a.Sixel, c.Sixel);
  EXPECT_EQ(a.CellWidth, c.CellWidth);
  EXPECT_EQ(a.CellHeight, c.CellHeight);
  EXPECT_EQ(replies.Typed(), c.Typed);
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Auto, a, false), c.Auto);
  // Asked for by name, a way is taken whatever the terminal said; text the same.
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Kitty, a, false), TerminalGraphics::Kitty);
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Sixel, a, true), TerminalGraphics::Sixel);
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Text, a, false), TerminalGraphics::Text);
}

// Pixels need an ability and a cell size: with kitty and sixel both there but a size of 0 by 0,
// Auto still gives text, and 99999 by 99999 is treated as no size. An arrow key starts with ESC [
// just as the replies do, yet must stay among the typed bytes, in order: "a", the arrow, "\r" and
// "q" come out joined once the replies between them are taken away.
const ReplyCase ReplyCases[] = {
    {"KittyAndSixel", {std::string(KittyOk) + CellSize + Da1Sixel}, true, true, true, 10, 20, "", TerminalGraphics::Kitty},
    {"SixelOnly", {std::string(CellSize) + Da1Sixel}, true, false, true, 10, 20, "", TerminalGraphics::Sixel},
    {"Da1WithoutSixel", {std::string(CellSize) + Da1Plain}, true, false, false, 10, 20, "", TerminalGraphics::Text},
    {"KittyErrorIsNoKitty", {std::string("\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\") + CellSize + Da1Plain}, true, false,
     false, 10, 20, "", TerminalGraphics::Text},
    {"NoReply", {}, false, false, false, 0, 0, "", TerminalGraphics::Text},
    {"NoCellSizeIsText", {std::string(KittyOk) + Da1Sixel}, true, true, true, 0, 0, "", TerminalGraphics::Text},
    {"CutInsideKittysReply", {"\x1b_Gi=3", std::string("1;OK\x1b\\") + CellSize + Da1Plain}, true, true, false, 10, 20,
     "", TerminalGraphics::Kitty},
    {"CutInsideDa1", {std::string(CellSize) + "\x1b[?63;1;", "4c"}, true, false, true, 10, 20, "",
     TerminalGraphics::Sixel},
    {"CutAfterEsc", {std::string(CellSize) + "\x1b", "[?62;4c"}, true, false, true, 10, 20, "", TerminalGraphics::Sixel},
    {"KeysAroundTheReplies", {std::string("a\x1b[A") + KittyOk + "\r" + CellSize + Da1Sixel + "q"}, true, true, true,
     10, 20, "a\x1b[A\rq", TerminalGraphics::Kitty},
    {"AnEscTypedAloneStaysTyped", {"\x1b"}, false, false, false, 0, 0, "\x1b", TerminalGraphics::Text},
    {"AnAbsurdCellSizeIsNone", {std::string("\x1b[6;99999;99999t") + Da1Sixel}, true, false, true, 0, 0, "",
     TerminalGraphics::Text},
    {"SixelRegistersAndLargestImage", {std::string(CellSize) + "\x1b[?1;0;1024S\x1b[?2;0;1000;1000S" + Da1Sixel}, true,
     false, true, 10, 20, "", TerminalGraphics::Sixel},
};
// The name becomes part of the test's name, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, Replies, ::testing::ValuesIn(ReplyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TerminalReplies, SixelsRegistersAndLargestImageAreRead) {
  pc::TerminalReplies replies;
  // The last reply carries status 3, a failure, and must not replace the 1024 registers with its
  // 0. Here width comes before height, unlike in the cell size reply.
  replies.Feed("\x1b[?1;0;1024S\x1b[?2;0;1000;800S\x1b[?1;3;0S");
  EXPECT_EQ(replies.Abilities().SixelRegisters, 1024);
  EXPECT_EQ(replies.Abilities().SixelMaxWidth, 1000);
  EXPECT_EQ(replies.Abilities().SixelMaxHeight, 800);
  EXPECT_EQ(replies.Typed(), "");
}

TEST(ChooseGraphics, InsideAMultiplexerOnlyItsOwnSixel) {
  pc::TerminalAbilities a;
  // Everything is granted, so only the multiplexer flag can turn the choice away from kitty. Once
  // sixel is gone too, the choice is text and not kitty.
  a.Answered = a.Kitty = a.Sixel = true;
  a.CellWidth = 10;
  a.CellHeight = 20;
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Auto, a, true), TerminalGraphics::Sixel);
  a.Sixel = false;
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Auto, a, true), TerminalGraphics::Text);
}

TEST(InsideMultiplexer, TmuxScreenAndTheirTerms) {
  EXPECT_TRUE(pc::InsideMultiplexer("/tmp/tmux-0/default,1,0", nullptr, "xterm"));
  EXPECT_TRUE(pc::InsideMultiplexer(nullptr, "1234.pts-0.host", "xterm"));
  EXPECT_TRUE(pc::InsideMultiplexer(nullptr, nullptr, "screen-256color"));
  EXPECT_TRUE(pc::InsideMultiplexer(nullptr, nullptr, "tmux-256color"));
  // Empty strings count as unset, and xterm-kitty is no multiplexer's name.
  EXPECT_FALSE(pc::InsideMultiplexer("", "", "xterm-kitty"));
  EXPECT_FALSE(pc::InsideMultiplexer(nullptr, nullptr, nullptr));
}

// ---- the query on a real pseudo-terminal

class QueryPty : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 24;
    // 640 / 80 and 384 / 24 make a cell of 8 by 16, the size expected when no reply gives one.
    ws.ws_xpixel = 640;
    ws.ws_ypixel = 384;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    // Without raw mode the line discipline would hold input back until a newline and echo it to
    // the master, where it would mix with the query. Non-blocking reads keep an empty slave from
    // hanging the test.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    // Only a real child is waited for: with the initial -1, waitpid would mean any child.
    if (helper_ > 0) ::waitpid(helper_, nullptr, 0);
    ::close(master_);
    ::close(slave_);
  }
  // The terminal's side: after the query has come, each piece after a pause.
  void AnswerWith(std::vector<std::string> pieces) {
    helper_ = ::fork();
    // The child leaves through _exit on each path, so it never returns into the test runner or
    // flushes the buffers it inherited.
    if (helper_ == 0) {
      char buffer[256];
      std::string seen;
      // The query may arrive in pieces, so the bytes are gathered until the DA1 request has been
      // seen.
      while (seen.find("\x1b[c") == std::string::npos) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) ::_exit(1);
        seen.append(buffer, std::size_t(n));
      }
      for (const std::string& piece : pieces) {
        ::usleep(20000);
        if (::write(master_, piece.data(), piece.size()) != ssize_t(piece.size())) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  int master_ = -1, slave_ = -1;
  pid_t helper_ = -1;
};

TEST_F(QueryPty, ASilentTerminalIsTextAfterTheTimeoutWithTheKeysTypedKept) {
  // Written before the query starts, so the key is already waiting when the replies are first
  // read.
  ASSERT_EQ(::write(master_, "x", 1), 1);
  pc::TerminalReplies replies;
  const pc::TerminalAbilities a = pc::QueryTerminal(slave_, pc::TerminalQueryTimeoutNs, replies);
  EXPECT_FALSE(a.Answered);
  EXPECT_EQ(replies.Typed(), "x");
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Auto, a, false), TerminalGraphics::Text);
  // The cell size from the terminal's size in pixels.
  EXPECT_EQ(a.CellWidth, 8);
  EXPECT_EQ(a.CellHeight, 16);
  // What was sent is the query, whole.
  char buffer[256];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  // A failed read gives -1, which would turn into a huge length without the max.
  EXPECT_EQ(std::string(buffer, std::size_t(std::max<ssize_t>(0, n))), pc::TerminalQuery);
}

TEST_F(QueryPty, AReplyInTwoWritesIsReadWholeAndTheKeysBetweenKept) {
  // The cut falls inside a number: "1" and "8;9t" join to a height of 18 and a width of 9. The
  // window's own size would give 8 by 16, so the checks also show that the reply takes precedence.
  AnswerWith({std::string(KittyOk) + "\x1b[6;1", std::string("8;9t") + "k" + Da1Sixel});
  pc::TerminalReplies replies;
  // Two seconds in nanoseconds, far above the helper's two pauses of 20 ms.
  const pc::TerminalAbilities a = pc::QueryTerminal(slave_, 2'000'000'000, replies);
  EXPECT_TRUE(a.Answered);
  EXPECT_TRUE(a.Kitty);
  EXPECT_TRUE(a.Sixel);
  EXPECT_EQ(a.CellWidth, 9);
  EXPECT_EQ(a.CellHeight, 18);
  EXPECT_EQ(replies.Typed(), "k");
  EXPECT_EQ(pc::ChooseGraphics(TerminalChoice::Auto, a, false), TerminalGraphics::Kitty);
}

}  // namespace
