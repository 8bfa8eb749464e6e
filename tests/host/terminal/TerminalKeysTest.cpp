// What each key of a terminal sends, in the forms terminals use, and the PC
// key it types.
#include <gtest/gtest.h>

#include "host/terminal/TerminalKeys.h"

namespace {

using pc::TerminalKey;
using pc::TerminalKeyDecoder;

// Feeds bytes to a TerminalKeyDecoder and compares the keys it appends to a list. The decoder
// keeps an unfinished sequence from one Feed to the next, and Expire gives up on it once its time
// is over. Time is a plain number of nanoseconds passed in by the caller, so nothing here sleeps.
// A table covers the sequences one by one; the tests after it cover timeouts, sequences cut across
// reads and sequences too long to hold.
constexpr int64_t Ms = 1'000'000;

// A key without a character: the character is 0 and the scan code alone tells which key it is.
TerminalKey Ext(uint8_t scan) { return {TerminalKey::Key, 0, scan}; }
TerminalKey Chr(uint8_t c, uint8_t scan) { return {TerminalKey::Key, c, scan}; }
// Carries the same scan code as the plain key, so only the kind keeps Alt-Up apart from Up in a
// comparison.
TerminalKey Pan(uint8_t scan) { return {TerminalKey::Pan, 0, scan}; }

std::vector<TerminalKey> Decode(std::string_view bytes) {
  TerminalKeyDecoder d;
  std::vector<TerminalKey> keys;
  d.Feed(bytes, 0, keys);
  // Run at exactly the timeout, so that bytes still held come out as keys. Without it the second
  // Esc of "Esc Esc" could stay in the decoder and be missing from the list.
  d.Expire(TerminalKeyDecoder::EscTimeoutNs, keys);
  return keys;
}

struct Case {
  const char* What;
  // Made from string literals, so the view stays valid, but its length ends at the first zero
  // byte: a case cannot contain one as it stands.
  std::string_view Bytes;
  std::vector<TerminalKey> Keys;
};

// A character that arrives as UTF-8 is turned into its code page 437 byte with scan code 0, as no
// single key is known for it: U+00E9 becomes 0x82. One without a glyph there, such as the euro
// sign, gives no key at all.
TEST(TerminalKeys, EveryFormOfEveryKey) {
  // The second parameter of a sequence is 1 plus the modifiers: Shift 1, Alt 2, Ctrl 4, Meta 8. So
  // 5 is Ctrl, 4 is Shift and Alt, 7 is Ctrl and Alt, and 9 is Meta. Alt or Meta turns the cursor
  // block into panning, even with Ctrl held, whereas the function keys ignore it. Ctrl alone
  // matters only for Left and Right, which have scan codes of their own.
  const Case cases[] = {
      {"xterm Up", "\x1b[A", {Ext(0x48)}},
      {"xterm Down", "\x1b[B", {Ext(0x50)}},
      {"xterm Right", "\x1b[C", {Ext(0x4D)}},
      {"xterm Left", "\x1b[D", {Ext(0x4B)}},
      {"application Up", "\x1bOA", {Ext(0x48)}},
      {"application Left", "\x1bOD", {Ext(0x4B)}},
      {"xterm Home", "\x1b[H", {Ext(0x47)}},
      {"xterm End", "\x1b[F", {Ext(0x4F)}},
      {"application Home", "\x1bOH", {Ext(0x47)}},
      {"application End", "\x1bOF", {Ext(0x4F)}},
      {"VT220 Home", "\x1b[1~", {Ext(0x47)}},
      {"VT220 End", "\x1b[4~", {Ext(0x4F)}},
      {"rxvt Home", "\x1b[7~", {Ext(0x47)}},
      {"rxvt End", "\x1b[8~", {Ext(0x4F)}},
      {"PgUp", "\x1b[5~", {Ext(0x49)}},
      {"PgDn", "\x1b[6~", {Ext(0x51)}},
      {"Insert", "\x1b[2~", {Ext(0x52)}},
      {"Delete", "\x1b[3~", {Ext(0x53)}},
      {"xterm F1", "\x1bOP", {Ext(0x3B)}},
      {"xterm F2", "\x1bOQ", {Ext(0x3C)}},
      {"xterm F3", "\x1bOR", {Ext(0x3D)}},
      {"xterm F4", "\x1bOS", {Ext(0x3E)}},
      {"VT220 F1", "\x1b[11~", {Ext(0x3B)}},
      {"VT220 F2", "\x1b[12~", {Ext(0x3C)}},
      {"VT220 F3", "\x1b[13~", {Ext(0x3D)}},
      {"VT220 F4", "\x1b[14~", {Ext(0x3E)}},
      {"F5", "\x1b[15~", {Ext(0x3F)}},
      {"F6", "\x1b[17~", {Ext(0x40)}},
      {"F7", "\x1b[18~", {Ext(0x41)}},
      {"F8", "\x1b[19~", {Ext(0x42)}},
      {"F9", "\x1b[20~", {Ext(0x43)}},
      {"F10", "\x1b[21~", {Ext(0x44)}},
      {"Linux F1", "\x1b[[A", {Ext(0x3B)}},
      {"Linux F2", "\x1b[[B", {Ext(0x3C)}},
      {"Linux F3", "\x1b[[C", {Ext(0x3D)}},
      {"Linux F4", "\x1b[[D", {Ext(0x3E)}},
      {"Linux F5", "\x1b[[E", {Ext(0x3F)}},
      {"Ctrl-Up counts as Up", "\x1b[1;5A", {Ext(0x48)}},
      {"Ctrl-Left has its own scan code", "\x1b[1;5D", {Ext(0x73)}},
      {"Ctrl-Right has its own scan code", "\x1b[1;5C", {Ext(0x74)}},
      {"Shift-F1 counts as F1", "\x1b[1;2P", {Ext(0x3B)}},
      {"Ctrl-PgDn counts as PgDn", "\x1b[6;5~", {Ext(0x51)}},
      {"Enter", "\r", {Chr(0x0D, 0x1C)}},
      {"Ctrl-Enter", "\n", {Chr(0x0A, 0x1C)}},
      {"keypad Enter", "\x1bOM", {Chr(0x0D, 0x1C)}},
      {"Tab", "\t", {Chr(0x09, 0x0F)}},
      {"Backspace", "\x7f", {Chr(0x08, 0x0E)}},
      {"plus and minus", "+-", {Chr('+', 0x0D), Chr('-', 0x0C)}},
      {"keypad plus and minus", "\x1bOk\x1bOm", {Chr('+', 0x4E), Chr('-', 0x4A)}},
      {"letters", "aG", {Chr('a', 0x1E), Chr('G', 0x22)}},
      {"digits and marks", "1;/", {Chr('1', 0x02), Chr(';', 0x27), Chr('/', 0x35)}},
      {"space", " ", {Chr(' ', 0x39)}},
      {"Ctrl-A", "\x01", {Chr(0x01, 0x1E)}},
      {"Ctrl-C asks to quit", "\x03", {{TerminalKey::Quit, 0, 0}}},
      {"Ctrl-Z suspends", "\x1a", {{TerminalKey::Suspend, 0, 0}}},
      {"UTF-8 of a code page 437 letter", "\xc3\xa9", {Chr(0x82, 0)}},
      {"UTF-8 of a box corner", "\xe2\x95\x94", {Chr(0xC9, 0)}},
      {"UTF-8 with no code page 437 glyph", "\xe2\x82\xac", {}},
      {"pasted text loses its brackets", "\x1b[200~hi\x1b[201~", {Chr('h', 0x23), Chr('i', 0x17)}},
      {"reports are dropped", "\x1b[?1;2c\x1b[12;40R\x1b[I", {}},
      {"Esc then a key", "\x1bx", {Chr(0x1B, 0x01), Chr('x', 0x2D)}},
      {"Esc Esc", "\x1b\x1b", {Chr(0x1B, 0x01), Chr(0x1B, 0x01)}},
      {"keys in one read", "\x1b[A\x1b[Bq", {Ext(0x48), Ext(0x50), Chr('q', 0x10)}},
      // Alt and the cursor block are the front end's own.
      {"xterm Alt-Up pans", "\x1b[1;3A", {Pan(0x48)}},
      {"xterm Alt-Down pans", "\x1b[1;3B", {Pan(0x50)}},
      {"xterm Alt-PgUp pans", "\x1b[5;3~", {Pan(0x49)}},
      {"xterm Alt-PgDn pans", "\x1b[6;3~", {Pan(0x51)}},
      {"Shift-Alt-Home pans", "\x1b[1;4H", {Pan(0x47)}},
      {"Meta-End pans", "\x1b[1;9F", {Pan(0x4F)}},
      {"Ctrl-Alt-Left pans", "\x1b[1;7D", {Pan(0x4B)}},
      {"Alt as ESC before Up pans", "\x1b\x1b[A", {Pan(0x48)}},
      {"Alt as ESC before application Down pans", "\x1b\x1bOB", {Pan(0x50)}},
      {"Alt as ESC before PgDn pans", "\x1b\x1b[6~", {Pan(0x51)}},
      {"Alt-F1 is F1", "\x1b[1;3P", {Ext(0x3B)}},
      {"Alt as ESC before F5 is Esc and F5", "\x1b\x1b[15~", {Chr(0x1B, 0x01), Ext(0x3F)}},
      {"Esc Esc and a letter", "\x1b\x1bx", {Chr(0x1B, 0x01), Chr(0x1B, 0x01), Chr('x', 0x2D)}},
  };
  // Decode makes a new decoder for each case, so bytes held by one cannot spill into the next.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.Bytes), c.Keys) << c.What;
}

TEST(TerminalKeys, LoneEscWaitsForItsTimeout) {
  TerminalKeyDecoder d;
  std::vector<TerminalKey> keys;
  d.Feed("\x1b", 100 * Ms, keys);
  EXPECT_TRUE(keys.empty());
  // The deadline counts from the time given to Feed, not from zero.
  EXPECT_EQ(d.Deadline(), 100 * Ms + TerminalKeyDecoder::EscTimeoutNs);
  // Nothing at 149 ms and the key at 150 ms: with the Esc read at 100 ms this fixes the timeout at
  // 50 ms, the deadline itself included.
  d.Expire(149 * Ms, keys);
  EXPECT_TRUE(keys.empty());
  d.Expire(150 * Ms, keys);
  EXPECT_EQ(keys, std::vector<TerminalKey>{Chr(0x1B, 0x01)});
  // The largest value means that nothing is held, so there is no moment to wake up for.
  EXPECT_EQ(d.Deadline(), std::numeric_limits<int64_t>::max());
}

TEST(TerminalKeys, SequenceSplitAcrossReadsIsOneKey) {
  TerminalKeyDecoder d;
  std::vector<TerminalKey> keys;
  d.Feed("\x1b", 0, keys);
  // The pieces join to ESC [ 1 5 ~, which is F5. Had the digits been released early, they would
  // have been typed as the keys 1 and 5.
  d.Feed("[1", 10 * Ms, keys);
  d.Feed("5", 20 * Ms, keys);
  EXPECT_TRUE(keys.empty());
  d.Feed("~", 30 * Ms, keys);
  EXPECT_EQ(keys, std::vector<TerminalKey>{Ext(0x3F)});
}

TEST(TerminalKeys, UnfinishedSequenceAfterTimeoutIsEscAndItsKeys) {
  TerminalKeyDecoder d;
  std::vector<TerminalKey> keys;
  d.Feed("\x1b[", 0, keys);
  d.Expire(TerminalKeyDecoder::EscTimeoutNs, keys);
  // No byte is lost on giving up: the ESC becomes the Esc key and the bracket the key that types
  // it.
  EXPECT_EQ(keys, (std::vector<TerminalKey>{Chr(0x1B, 0x01), Chr('[', 0x1A)}));
}

TEST(TerminalKeys, EndlessSequenceIsDroppedNotHeld) {
  TerminalKeyDecoder d;
  std::vector<TerminalKey> keys;
  d.Feed("\x1b[" + std::string(100, '1'), 0, keys);
  // The ~ ends the sequence being dropped, so the decoder has to remember between reads that it is
  // dropping; otherwise a ~ would be typed before the x.
  d.Feed("~x", 0, keys);
  EXPECT_EQ(keys, std::vector<TerminalKey>{Chr('x', 0x2D)});
}

// A sequence past the decoder's limit is dropped whole, its final byte
// included, whether it came in one read or in many.
TEST(TerminalKeys, EndlessSequenceIsTheSameHoweverTheReadsCutIt) {
  // Each string ends in a proper final byte, ~ or P, followed by an a that must come through to
  // show that normal decoding is back.
  const std::string csi = "\x1b[" + std::string(40, ';') + "1~a";
  const std::string ss3 = "\x1bO" + std::string(40, '5') + "Pa";
  for (const std::string& bytes : {csi, ss3}) {
    // The strings are 45 and 44 bytes long, so these sizes give one read, one read per byte, nine
    // reads, and two reads with the cut at byte 31.
    for (const std::size_t piece : {bytes.size(), std::size_t(1), std::size_t(5), std::size_t(31)}) {
      SCOPED_TRACE(std::string(bytes[1] == '[' ? "CSI" : "SS3") + " in pieces of " + std::to_string(piece));
      TerminalKeyDecoder d;
      std::vector<TerminalKey> keys;
      // substr stops at the end of the string, so the last piece may be shorter.
      for (std::size_t at = 0; at < bytes.size(); at += piece) d.Feed(bytes.substr(at, piece), 0, keys);
      // Anything still held would come out here as extra keys and fail the comparison.
      d.Expire(TerminalKeyDecoder::EscTimeoutNs, keys);
      EXPECT_EQ(keys, std::vector<TerminalKey>{Chr('a', 0x1E)});
    }
  }
}

}  // namespace
